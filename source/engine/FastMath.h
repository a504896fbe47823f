#pragma once

#include <bit>
#include <cstdint>

/** Branch-free single-precision exp, tanh and tan that the compiler can vectorise, for the
    engine's per-sample coefficient updates and shapers. Each stays within a few units in the last
    place of the correctly rounded result over the ranges the engine uses (see their tests), so a
    loop over a chunk gives what the scalar library calls give, up to float rounding.
*/
namespace fastmath
{
/** condition ? a : b, written with bit masks: compilers keep a ternary between two computed
    values as a branch (either side might raise a floating-point flag), which stops vectorising.
*/
inline float select (bool condition, float a, float b) noexcept
{
    const auto mask = -static_cast<std::int32_t> (condition);
    return std::bit_cast<float> ((std::bit_cast<std::int32_t> (a) & mask) | (std::bit_cast<std::int32_t> (b) & ~mask));
}

/** e^x for x in [-87, 88] (outside, the nearest end of that range); within 2 ulp. */
inline float exp (float x) noexcept
{
    constexpr float log2e = 1.44269504f;
    constexpr float ln2High = 0.693145752f; // ln 2 split so that n x ln2High is exact
    constexpr float ln2Low = 1.42860677e-6f;
    constexpr float roundingShift = 12582912.0f; // 1.5 x 2^23: adding it rounds to an integer

    x = select (x > -87.0f, x, -87.0f); // NaN too
    x = select (x < 88.0f, x, 88.0f);

    const float shifted = x * log2e + roundingShift;
    const float n = shifted - roundingShift;
    const float r = (x - n * ln2High) - n * ln2Low; // |r| <= ln 2 / 2

    // Taylor series of e^r to the 7th power: below 1e-8 relative on |r| <= 0.347.
    float p = 1.0f / 5040.0f;
    p = p * r + 1.0f / 720.0f;
    p = p * r + 1.0f / 120.0f;
    p = p * r + 1.0f / 24.0f;
    p = p * r + 1.0f / 6.0f;
    p = p * r + 0.5f;
    p = p * r + 1.0f;
    p = p * r + 1.0f;

    const auto exponent = std::bit_cast<std::int32_t> (shifted) - std::bit_cast<std::int32_t> (roundingShift);
    return p * std::bit_cast<float> ((exponent + 127) << 23);
}

/** tanh x for any x (NaN gives NaN); within 3 ulp. */
inline float tanh (float x) noexcept
{
    const float a = std::bit_cast<float> (std::bit_cast<std::int32_t> (x) & 0x7fffffff);

    // Near 0 the odd Taylor series to x^13 (below 1e-8 relative for |x| < 0.4)...
    const float a2 = a * a;
    float p = 21844.0f / 6081075.0f;
    p = p * a2 - 1382.0f / 155925.0f;
    p = p * a2 + 62.0f / 2835.0f;
    p = p * a2 - 17.0f / 315.0f;
    p = p * a2 + 2.0f / 15.0f;
    p = p * a2 - 1.0f / 3.0f;
    const float nearZero = a + a * a2 * p;

    // ...beyond, 1 - 2 / (e^2|x| + 1), which reaches exactly 1 for large |x|.
    const float limited = select (a < 40.0f, a, 40.0f);
    const float farOut = 1.0f - 2.0f / (fastmath::exp (2.0f * limited) + 1.0f);

    // The sign of x goes back on; 0, -0 and NaN pass through as they came.
    const float magnitude = select (a < 0.4f, nearZero, farOut);
    const float signedMagnitude = std::bit_cast<float> (std::bit_cast<std::int32_t> (magnitude)
                                                        | (std::bit_cast<std::int32_t> (x) & std::int32_t (0x80000000u)));
    return select (a > 0.0f, signedMagnitude, x);
}

/** cos u from u^2 for |u| <= pi / 2: its Taylor series to u^12, below 1e-9. */
inline float cosNearZero (float u2) noexcept
{
    float c = 1.0f / 479001600.0f;
    c = c * u2 - 1.0f / 3628800.0f;
    c = c * u2 + 1.0f / 40320.0f;
    c = c * u2 - 1.0f / 720.0f;
    c = c * u2 + 1.0f / 24.0f;
    c = c * u2 - 0.5f;
    return 1.0f + u2 * c;
}

/** cos (2 pi x) for any finite x below 2^22 in magnitude; within 2e-7 of the exact value. */
inline float cosTwoPi (float x) noexcept
{
    constexpr float roundingShift = 12582912.0f;
    const float nearest = (x + roundingShift) - roundingShift;
    const float q = std::bit_cast<float> (std::bit_cast<std::int32_t> (x - nearest) & 0x7fffffff); // in [0, 0.5]

    // Folded onto [0, 1/4], where cos stays positive: cos (2 pi q) = -cos (2 pi (1/2 - q)).
    const bool folded = q > 0.25f;
    const float u = 6.28318531f * select (folded, 0.5f - q, q);
    const float u2 = u * u;

    const float cosine = cosNearZero (u2);

    return select (folded, -cosine, cosine);
}

/** tan (pi x frequency / sampleRate) for frequency in (0, sampleRate / 2), given
    piOverSampleRate = pi / sampleRate and halfSampleRate = sampleRate / 2; within 4 ulp.

    Above a quarter of the sample rate it works on the distance to the Nyquist frequency, which
    is exact there, so that the steep end of the tangent keeps full precision.
*/
inline float tanOfFrequency (float frequency, float piOverSampleRate, float halfSampleRate) noexcept
{
    const float toNyquist = halfSampleRate - frequency;
    const bool upper = toNyquist < frequency;
    const float u = select (upper, toNyquist, frequency) * piOverSampleRate; // in [0, pi / 4]
    const float u2 = u * u;

    // Taylor series of sin to u^11: below 1e-10 on [0, pi / 4].
    float s = -1.0f / 39916800.0f;
    s = s * u2 + 1.0f / 362880.0f;
    s = s * u2 - 1.0f / 5040.0f;
    s = s * u2 + 1.0f / 120.0f;
    s = s * u2 - 1.0f / 6.0f;
    const float sine = u + u * u2 * s;

    const float cosine = cosNearZero (u2);

    return select (upper, cosine / sine, sine / cosine);
}
} // namespace fastmath
