/*
 * Feeds juce::Reverb with a send that first passes a 20 ms pre-delay line and a 400 Hz high-pass,
 * then adds the wet output to the dry-scaled audio. process cuts a block into pieces no longer
 * than the scratch arrays. Each piece goes through three steps: the pre-delay and filter fill the
 * scratch arrays, the reverberator processes them in place, and the result is mixed back into the
 * audio. prepare must run before process, which does nothing while the lines are empty.
 */
#include "engine/PreDelayReverb.h"

#include "engine/DspGuards.h"
#include "engine/FastMath.h"

#include <algorithm>
#include <cmath>

void PreDelayReverb::prepare (double sampleRate, int newNumChannels)
{
    const double rate = sanitiseSampleRate (sampleRate);
    numChannels = juce::jlimit (1, 2, newNumChannels);

    reverb.setSampleRate (rate);

    // At 48 kHz the pre-delay is 960 samples and the line length is nextPowerOfTwo (961) = 1024,
    // so the mask is 1023.
    preDelaySamples = std::max (1, juce::roundToInt (rate * 20.0 / 1000.0));

    const int length = juce::nextPowerOfTwo (preDelaySamples + 1);

    for (auto& line : preDelayBuffers)
        line.assign (static_cast<size_t> (length), 0.0f);

    mask = length - 1;

    inputHighPass.compute (400.0f, 0.70710677f, rate);
    // Gives the reverberator its fixed levels and default room values before the first block.
    setParameters (0.6f, 0.4f);
    reset();
}

void PreDelayReverb::reset() noexcept
{
    reverb.reset();

    for (auto& line : preDelayBuffers)
        std::fill (line.begin(), line.end(), 0.0f);

    inputHighPassStates = {};
    peak = 0.0f;
    writeIndex = 0;
}

void PreDelayReverb::setParameters (float roomSize, float damping) noexcept
{
    juce::Reverb::Parameters parameters;
    parameters.roomSize = limit (roomSize, 0.0f, 1.0f);
    parameters.damping = limit (damping, 0.0f, 1.0f);
    // With the reverb's dry level at 0, the dry path is left entirely to the caller's dryGains,
    // and the reverb adds only its wet signal.
    parameters.wetLevel = 0.5f;
    parameters.dryLevel = 0.0f;
    parameters.width = 1.0f;
    parameters.freezeMode = 0.0f;
    reverb.setParameters (parameters);
}

void PreDelayReverb::process (float* left, float* right, int numSamples, const float* sendGains, const float* dryGains) noexcept
{
    if (left == nullptr || sendGains == nullptr || dryGains == nullptr || preDelayBuffers[0].empty())
        return;

    // The scratch arrays hold one piece; a longer block must not run past them.
    for (int offset = 0; offset < numSamples; offset += maxBlockSize)
        processPiece (left + offset, right != nullptr ? right + offset : nullptr,
                      std::min (maxBlockSize, numSamples - offset), sendGains + offset, dryGains + offset);
}

void PreDelayReverb::processPiece (float* left, float* right, int numSamples, const float* sendGains, const float* dryGains) noexcept
{
    const bool stereo = right != nullptr && numChannels > 1;
    const auto n = static_cast<size_t> (numSamples);
    // The coefficients are copied into a local, like the states below, so that writes through the
    // audio pointers cannot touch them mid-loop.
    const SvfCoefficients highPass = inputHighPass;

    // Through the pre-delay and the high-pass, the states in locals; in stereo both channels
    // step through the filter together.
    float* const lineL = preDelayBuffers[0].data();
    float* const lineR = preDelayBuffers[1].data();
    int index = writeIndex;

    if (stereo)
    {
        StereoSvfState state (inputHighPassStates[0], inputHighPassStates[1]);

        for (size_t i = 0; i < n; ++i)
        {
            // The slot is read before this sample's write. The line holds at least preDelaySamples
            // + 1 samples, so readSlot never equals index, and the value read was written
            // preDelaySamples samples earlier.
            const int readSlot = (index - preDelaySamples) & mask;
            const FloatPair delayed (lineL[readSlot], lineR[readSlot]);
            // The send gain applies as a sample enters the line, so a change of send is heard only
            // after the pre-delay.
            lineL[index] = flushBelowFloor (sendGains[i] * left[i]);
            lineR[index] = flushBelowFloor (sendGains[i] * right[i]);
            const FloatPair filtered = state.process (delayed, highPass).hp;
            scratchLeft[i] = filtered.left();
            scratchRight[i] = filtered.right();
            index = (index + 1) & mask;
        }

        // The filter states return to the members only after the loop.
        inputHighPassStates = { state.left(), state.right() };
    }
    else
    {
        SvfState state = inputHighPassStates[0];

        for (size_t i = 0; i < n; ++i)
        {
            const float delayed = lineL[(index - preDelaySamples) & mask];
            lineL[index] = flushBelowFloor (sendGains[i] * left[i]);
            scratchLeft[i] = state.process (delayed, highPass).hp;
            index = (index + 1) & mask;
        }

        inputHighPassStates[0] = state;
    }

    writeIndex = index;

    // The reverberator overwrites the scratch arrays in place with its wet output.
    if (stereo)
        reverb.processStereo (scratchLeft.data(), scratchRight.data(), numSamples);
    else
        reverb.processMono (scratchLeft.data(), numSamples);

    // The wet signal onto the dry one, keeping the loudest wet sample.
    const auto mixIn = [&] (float* audio, const std::array<float, maxBlockSize>& scratch)
    {
        // Starting from the stored peak lets the maximum span pieces and both channels until the
        // engine zeroes it.
        float loudest = peak;

        for (size_t i = 0; i < n; ++i)
        {
            const float wet = flushBelowFloor (scratch[i]);
            audio[i] = dryGains[i] * audio[i] + wet;
            // select keeps the loop branch-free where std::max would not.
            loudest = fastmath::select (std::abs (wet) > loudest, std::abs (wet), loudest);
        }

        peak = loudest;
    };

    mixIn (left, scratchLeft);

    if (stereo)
        mixIn (right, scratchRight);
}
