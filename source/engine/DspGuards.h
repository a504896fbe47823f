#pragma once

#include "engine/FastMath.h"

#include <cmath>
#include <limits>

/** Magnitude below which filter states, delay-line writes and wet outputs are stored as 0, so
    that decaying signals never reach the denormal range.
*/
inline constexpr float denormalFloor = 1.0e-15f;

/** x, or 0 when its magnitude is below denormalFloor. Written so that a NaN also lands on 0:
    one bad sample then cannot live on in a state or a delay line.
*/
inline float flushBelowFloor (float x) noexcept
{
    return std::abs (x) >= denormalFloor ? x : 0.0f;
}

/** x limited to [low, high]; should low exceed high, high wins. NaN gives low: a bad control
    value lands on a safe end of its range instead of reaching a filter, a delay line or the
    reverb. Branch-free, so that a loop over a chunk vectorises.
*/
inline float limit (float x, float low, float high) noexcept
{
    const float raised = fastmath::select (x > low, x, low);
    return fastmath::select (raised < high, raised, high);
}

/** limit (x, low, high), except that NaN gives ifNaN: for values whose safe default lies
    inside their range (0 dB, unity width, no pitch shift).
*/
inline float limit (float x, float low, float high, float ifNaN) noexcept
{
    return fastmath::select (std::isnan (x), ifNaN, limit (x, low, high));
}

/** The sample rate a unit works at: one that is not finite or below 1000 Hz counts as 44100 Hz,
    and rates above 1 MHz are held there (beyond that juce::Reverb's integer tunings overflow and
    the delay lines would outgrow an int index).
*/
inline double sanitiseSampleRate (double sampleRate) noexcept
{
    if (! (std::isfinite (sampleRate) && sampleRate >= 1000.0))
        return 44100.0;

    return sampleRate < 1.0e6 ? sampleRate : 1.0e6;
}

/** x - floor (x): the position within a cycle, in [0, 1). A tiny negative x, for which the
    difference rounds up to exactly 1, gives 0, and so do NaN and the infinities.

    The floor comes from rounding the magnitude by adding and taking away 2^(mantissa bits), from
    which on every value is whole: no library call in the per-sample loops.
*/
template <typename Float>
inline Float wrapPhase (Float x) noexcept
{
    static_assert (std::numeric_limits<Float>::is_iec559);
    constexpr auto wholeFrom = static_cast<Float> (1ull << (std::numeric_limits<Float>::digits - 1));

    const Float magnitude = std::abs (x);
    const Float rounded = magnitude < wholeFrom ? (magnitude + wholeFrom) - wholeFrom : magnitude;
    const Float nearest = std::copysign (rounded, x);
    const Float floored = nearest > x ? nearest - Float (1) : nearest;
    const Float wrapped = x - floored;
    return wrapped < Float (1) ? wrapped : Float (0);
}
