#pragma once

#include <array>
#include <vector>

/** A two-tap delay-line pitch shifter: two read taps half a 40 ms window apart sweep through
    the line, each faded out by a raised cosine as it wraps.
*/
struct PitchShifter
{
    int numChannels = 2;                       ///< 1 or 2
    std::array<std::vector<float>, 2> buffers; ///< one line per channel, power-of-two length
    int mask = 0;                              ///< line length - 1
    int writeIndex = 0;                        ///< slot of the current sample
    float windowSamples = 1764.0f;             ///< window length in samples
    float phase = 0.0f;                        ///< 0 <= phase < 1, position in the window

    /** Sizes the lines for a 40 ms window; allocates. */
    void prepare (double sampleRate, int newNumChannels);

    /** Clears the lines and the phase. */
    void reset() noexcept;

    /** Shifts one sample (the right one only when prepared for two channels) by a number of
        semitones. At 0 the samples pass bit-identical (they are still written into the lines);
        the wet share rises smoothly to full at half a semitone. NaN counts as 0, and the shift
        is held within +-120 semitones so that the ratio stays finite.
    */
    void processSample (float& left, float& right, float semitones) noexcept;
};
