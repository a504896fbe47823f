#pragma once

#include "engine/SvfFilters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** juce::Reverb fed through a 20 ms pre-delay and a 400 Hz high-pass, run in blocks of at most
    32 samples. The send gain acts before the pre-delay, the dry gain at once.
*/
struct PreDelayReverb
{
    /** Longest block handed to the reverberator at once: the length of the scratch arrays. */
    static constexpr int maxBlockSize = 32;

    juce::Reverb reverb;                              ///< the reverberator
    int numChannels = 2;                              ///< 1 or 2
    std::array<std::vector<float>, 2> preDelayBuffers; ///< pre-delay lines, power-of-two length
    int preDelaySamples = 1;                          ///< pre-delay length in samples
    int mask = 0;                                     ///< line length - 1
    int writeIndex = 0;                               ///< next slot of the pre-delay lines
    SvfCoefficients inputHighPass;                    ///< 400 Hz, q 0.70710677
    std::array<SvfState, 2> inputHighPassStates;      ///< left, right
    std::array<float, maxBlockSize> scratchLeft {};   ///< the send, then the wet output
    std::array<float, maxBlockSize> scratchRight {};  ///< the send, then the wet output
    float peak = 0.0f;                                ///< largest wet magnitude since the engine zeroed it

    /** Sizes the pre-delay lines and prepares the reverberator; allocates. */
    void prepare (double sampleRate, int newNumChannels);

    /** Clears the reverberator, the pre-delay lines and the high-pass states. */
    void reset() noexcept;

    /** Room size and damping, each limited to [0, 1] (NaN counts as 0); wet level 0.5, no dry. */
    void setParameters (float roomSize, float damping) noexcept;

    /** Adds the reverb to the audio in place: left[i] = dryGains[i] x left[i] + wet, the wet
        fed by sendGains[i] x left[i] 20 ms earlier. right may be null; stereo when it is not and
        the unit was prepared for two channels. Any block length is taken, in pieces of at most
        32 samples.
    */
    void process (float* left, float* right, int numSamples, const float* sendGains, const float* dryGains) noexcept;

private:
    void processPiece (float* left, float* right, int numSamples, const float* sendGains, const float* dryGains) noexcept;
};
