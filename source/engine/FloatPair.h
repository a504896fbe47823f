#pragma once

#include "engine/DspGuards.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #define TOVALIX_FLOAT_PAIR_SSE 1
 #include <emmintrin.h>
#else
 #define TOVALIX_FLOAT_PAIR_SSE 0
#endif

/** A left and a right sample that go through the same arithmetic together: in the two low lanes
    of an SSE register where there is one, else as two floats. Each lane gets exactly the single
    precision operations that a float would, so a pair and two floats give the same bits.
*/
struct FloatPair
{
#if TOVALIX_FLOAT_PAIR_SSE
    __m128 v;

    FloatPair (__m128 value) noexcept : v (value) {}
    explicit FloatPair (float both) noexcept : v (_mm_set1_ps (both)) {}
    FloatPair (float l, float r) noexcept : v (_mm_setr_ps (l, r, 0.0f, 0.0f)) {}

    float left() const noexcept  { return _mm_cvtss_f32 (v); }
    float right() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    friend FloatPair operator+ (FloatPair a, FloatPair b) noexcept { return _mm_add_ps (a.v, b.v); }
    friend FloatPair operator- (FloatPair a, FloatPair b) noexcept { return _mm_sub_ps (a.v, b.v); }
    friend FloatPair operator* (FloatPair a, FloatPair b) noexcept { return _mm_mul_ps (a.v, b.v); }

    /** flushBelowFloor on each lane: below the floor in magnitude, or NaN, becomes 0. */
    friend FloatPair flushBelowFloor (FloatPair x) noexcept
    {
        const __m128 magnitude = _mm_and_ps (x.v, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));
        return _mm_and_ps (x.v, _mm_cmpge_ps (magnitude, _mm_set1_ps (denormalFloor)));
    }
#else
    float l, r;

    explicit FloatPair (float both) noexcept : l (both), r (both) {}
    FloatPair (float left, float right) noexcept : l (left), r (right) {}

    float left() const noexcept  { return l; }
    float right() const noexcept { return r; }

    friend FloatPair operator+ (FloatPair a, FloatPair b) noexcept { return { a.l + b.l, a.r + b.r }; }
    friend FloatPair operator- (FloatPair a, FloatPair b) noexcept { return { a.l - b.l, a.r - b.r }; }
    friend FloatPair operator* (FloatPair a, FloatPair b) noexcept { return { a.l * b.l, a.r * b.r }; }

    friend FloatPair flushBelowFloor (FloatPair x) noexcept { return { ::flushBelowFloor (x.l), ::flushBelowFloor (x.r) }; }
#endif
};
