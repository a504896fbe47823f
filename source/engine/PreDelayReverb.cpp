#include "engine/PreDelayReverb.h"

#include <algorithm>
#include <cmath>

namespace
{
/** x limited to [0, 1]; NaN counts as 0. */
float limitUnit (float x) noexcept
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}
} // namespace

void PreDelayReverb::prepare (double sampleRate, int newNumChannels)
{
    const double rate = sanitiseSampleRate (sampleRate);
    numChannels = juce::jlimit (1, 2, newNumChannels);

    reverb.setSampleRate (rate);

    preDelaySamples = std::max (1, juce::roundToInt (rate * 20.0 / 1000.0));

    const int length = juce::nextPowerOfTwo (preDelaySamples + 1);

    for (auto& line : preDelayBuffers)
        line.assign (static_cast<size_t> (length), 0.0f);

    mask = length - 1;

    inputHighPass.compute (400.0f, 0.70710677f, rate);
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
    parameters.roomSize = limitUnit (roomSize);
    parameters.damping = limitUnit (damping);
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
    auto& lineL = preDelayBuffers[0];
    auto& lineR = preDelayBuffers[1];

    for (size_t i = 0; i < n; ++i)
    {
        const auto readSlot = static_cast<size_t> ((writeIndex - preDelaySamples) & mask);
        const auto writeSlot = static_cast<size_t> (writeIndex);

        const float delayedL = lineL[readSlot];
        lineL[writeSlot] = flushBelowFloor (sendGains[i] * left[i]);
        scratchLeft[i] = inputHighPassStates[0].process (delayedL, inputHighPass).hp;

        if (stereo)
        {
            const float delayedR = lineR[readSlot];
            lineR[writeSlot] = flushBelowFloor (sendGains[i] * right[i]);
            scratchRight[i] = inputHighPassStates[1].process (delayedR, inputHighPass).hp;
        }

        writeIndex = (writeIndex + 1) & mask;
    }

    if (stereo)
        reverb.processStereo (scratchLeft.data(), scratchRight.data(), numSamples);
    else
        reverb.processMono (scratchLeft.data(), numSamples);

    for (size_t i = 0; i < n; ++i)
    {
        const float wetL = flushBelowFloor (scratchLeft[i]);
        left[i] = dryGains[i] * left[i] + wetL;
        peak = std::max (peak, std::abs (wetL));

        if (stereo)
        {
            const float wetR = flushBelowFloor (scratchRight[i]);
            right[i] = dryGains[i] * right[i] + wetR;
            peak = std::max (peak, std::abs (wetR));
        }
    }
}
