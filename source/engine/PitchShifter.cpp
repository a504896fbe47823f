#include "engine/PitchShifter.h"

#include "engine/DspGuards.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
/** x - floor (x) kept below 1: for a tiny negative x the difference rounds to exactly 1. */
float wrapPhase (float x) noexcept
{
    const float wrapped = x - std::floor (x);
    return wrapped < 1.0f ? wrapped : 0.0f;
}
} // namespace

void PitchShifter::prepare (double sampleRate, int newNumChannels)
{
    const double rate = sanitiseSampleRate (sampleRate);
    numChannels = juce::jlimit (1, 2, newNumChannels);
    windowSamples = static_cast<float> (std::max (64.0, 0.04 * rate));

    // The taps reach at most the window plus two samples back.
    const int length = juce::nextPowerOfTwo (static_cast<int> (windowSamples) + 8);

    for (auto& line : buffers)
        line.assign (static_cast<size_t> (length), 0.0f);

    mask = length - 1;
    reset();
}

void PitchShifter::reset() noexcept
{
    for (auto& line : buffers)
        std::fill (line.begin(), line.end(), 0.0f);

    writeIndex = 0;
    phase = 0.0f;
}

void PitchShifter::processSample (float& left, float& right, float semitones) noexcept
{
    if (buffers[0].empty())
        return;

    const bool stereo = numChannels > 1;
    const auto slot = static_cast<size_t> (writeIndex);
    buffers[0][slot] = flushBelowFloor (left);

    if (stereo)
        buffers[1][slot] = flushBelowFloor (right);

    const float shift = std::isnan (semitones) ? 0.0f : juce::jlimit (-120.0f, 120.0f, semitones);
    const float ratio = std::exp2 (shift / 12.0f);
    phase = wrapPhase (phase + (1.0f - ratio) / windowSamples);

    const float t = std::min (2.0f * std::abs (shift), 1.0f);
    const float wet = (3.0f - 2.0f * t) * t * t;

    if (wet > 0.0f)
    {
        const float delayA = phase * windowSamples + 1.0f;
        const float delayB = wrapPhase (phase + 0.5f) * windowSamples + 1.0f;
        const float weightA = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * phase);
        const float weightB = 1.0f - weightA;

        const auto readBack = [this] (const std::vector<float>& line, float d) noexcept
        {
            const auto i = static_cast<int> (d);
            const float a = line[static_cast<size_t> ((writeIndex - i) & mask)];
            const float b = line[static_cast<size_t> ((writeIndex - i - 1) & mask)];
            return a + (d - static_cast<float> (i)) * (b - a);
        };

        const float shiftedL = readBack (buffers[0], delayA) * weightA + readBack (buffers[0], delayB) * weightB;
        left += (shiftedL - left) * wet;

        if (stereo)
        {
            const float shiftedR = readBack (buffers[1], delayA) * weightA + readBack (buffers[1], delayB) * weightB;
            right += (shiftedR - right) * wet;
        }
    }

    writeIndex = (writeIndex + 1) & mask;
}
