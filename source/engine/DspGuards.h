#pragma once

#include <cmath>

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

/** The sample rate a unit is prepared with: one that is not finite or below 1000 Hz counts as
    44100 Hz, and rates above 1 MHz are held there (beyond that juce::Reverb's integer tunings
    overflow and the delay lines would outgrow an int index).
*/
inline double sanitiseSampleRate (double sampleRate) noexcept
{
    if (! (std::isfinite (sampleRate) && sampleRate >= 1000.0))
        return 44100.0;

    return sampleRate < 1.0e6 ? sampleRate : 1.0e6;
}
