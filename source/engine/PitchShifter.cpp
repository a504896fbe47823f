/*
 * Shifts pitch by reading each delay line at two taps that drift through a window at a rate set by
 * the pitch ratio. Raised-cosine weights crossfade the two taps, and each tap's weight is 0 at the
 * moment it jumps. prepare sizes the lines and must come before any processing. process splits a
 * block into pieces of at most maxPieceSize. processPiece first fills local arrays with the
 * per-sample step, wet share and weights, then writes and reads the lines sample by sample. The
 * phase and the write index carry over between pieces.
 */
#include "engine/PitchShifter.h"

#include "engine/DspGuards.h"
#include "engine/FastMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>

void PitchShifter::prepare (double sampleRate, int newNumChannels)
{
    const double rate = sanitiseSampleRate (sampleRate);
    numChannels = juce::jlimit (1, 2, newNumChannels);
    // The window is 40 ms but never shorter than 64 samples: 1764 samples at 44.1 kHz.
    windowSamples = static_cast<float> (std::max (64.0, 0.04 * rate));

    // The taps reach at most the window plus two samples back.
    const int length = juce::nextPowerOfTwo (static_cast<int> (windowSamples) + 8);

    // Example at 44.1 kHz: 1764 + 8 = 1772 rounds up to 2048, so the mask is 2047.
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
    // A piece of one sample, so a single sample takes the same path as a block.
    processPiece (&left, &right, &semitones, 1);
}

void PitchShifter::process (float* left, float* right, const float* semitones, int numSamples) noexcept
{
    // right may be null for mono; left and semitones may not.
    if (left == nullptr || semitones == nullptr)
        return;

    // Splitting keeps each piece within the fixed-size local arrays in processPiece.
    for (int offset = 0; offset < numSamples; offset += maxPieceSize)
        processPiece (left + offset, right != nullptr ? right + offset : nullptr, semitones + offset,
                      std::min (maxPieceSize, numSamples - offset));
}

void PitchShifter::processPiece (float* left, float* right, const float* semitones, int numSamples) noexcept
{
    if (buffers[0].empty())
        return;

    const auto n = static_cast<size_t> (numSamples);
    const bool stereo = numChannels > 1;
    float* const lineL = buffers[0].data();
    float* const lineR = buffers[1].data();
    const int lineMask = mask;
    int index = writeIndex;

    // No shift anywhere in the block: the samples only go into the lines, and the phase stays.
    bool unshifted = true;

    // fpclassify reports FP_ZERO for both +0 and -0. NaN is not FP_ZERO, so a NaN anywhere sends
    // the piece down the shifting path.
    for (size_t j = 0; j < n; ++j)
        unshifted = unshifted && std::fpclassify (semitones[j]) == FP_ZERO;

    if (unshifted)
    {
        for (size_t j = 0; j < n; ++j)
        {
            // Unshifted samples are still written, so the lines hold recent history when shifting
            // starts.
            lineL[index] = flushBelowFloor (left[j]);

            // In stereo with a null right pointer, the right line is fed silence.
            if (stereo)
                lineR[index] = right != nullptr ? flushBelowFloor (right[j]) : 0.0f;

            index = (index + 1) & lineMask;
        }

        writeIndex = index;
        return;
    }

    std::array<float, maxPieceSize> phaseStep, wet, weightA, phases;

    // Per sample: the read taps' drift through the window and the wet share.
    for (size_t j = 0; j < n; ++j)
    {
        // The ratio is 2^(shift / 12), computed as e^(shift ln 2 / 12). At +12 semitones the ratio
        // is 2, so the phase falls by 1/window per sample. The tap delay then shrinks by one
        // sample per sample, which means the read point advances two samples for every one
        // written.
        const float shift = limit (semitones[j], -120.0f, 120.0f, 0.0f);
        const float ratio = fastmath::exp (shift * (0.693147181f / 12.0f)); // 2^(shift / 12)
        phaseStep[j] = (1.0f - ratio) / windowSamples;

        // wet follows a smoothstep over |shift| from 0 to 0.5. At 0.25 semitones, t = 0.5 and wet
        // = (3 - 1) x 0.25 = 0.5. From half a semitone upward, wet is 1.
        const float t = std::min (2.0f * std::abs (shift), 1.0f);
        wet[j] = (3.0f - 2.0f * t) * t * t;
    }

    float position = phase;

    for (size_t j = 0; j < n; ++j)
    {
        // Each step depends on the previous one, so the phase is accumulated in order and wrapped
        // at every step. The last value carries into the next piece.
        position = wrapPhase (position + phaseStep[j]);
        phases[j] = position;
    }

    phase = position;

    // weightA is 0 at phase 0, where tap A's delay wraps between about 1 and window + 1, and 1 at
    // phase 0.5. Tap B, half a window away, gets the complement, so B carries the full weight
    // whenever A jumps.
    for (size_t j = 0; j < n; ++j)
        weightA[j] = 0.5f - 0.5f * fastmath::cosTwoPi (phases[j]);

    // Writes and reads sample by sample: a tap may reach back into this very block.
    const float window = windowSamples;

    // The interpolation matches a delay tap but has no bounds check. Delays stay below window + 1,
    // so i + 1 is at most window + 1, and the line holds at least window + 8 samples.
    const auto readBack = [&index, lineMask] (const float* line, float d) noexcept
    {
        const auto i = static_cast<int> (d);
        const float a = line[(index - i) & lineMask];
        const float b = line[(index - i - 1) & lineMask];
        return a + (d - static_cast<float> (i)) * (b - a);
    };

    for (size_t j = 0; j < n; ++j)
    {
        // The current sample is written first, and the + 1 in each delay keeps both taps at least
        // one sample behind it.
        lineL[index] = flushBelowFloor (left[j]);

        if (stereo)
            lineR[index] = right != nullptr ? flushBelowFloor (right[j]) : 0.0f;

        // With wet 0 the input sample is left bit-identical.
        if (wet[j] > 0.0f)
        {
            const float delayA = phases[j] * window + 1.0f;
            const float delayB = wrapPhase (phases[j] + 0.5f) * window + 1.0f;
            const float weightB = 1.0f - weightA[j];

            const float shiftedL = readBack (lineL, delayA) * weightA[j] + readBack (lineL, delayB) * weightB;
            // The output moves from the dry sample toward the shifted one by the wet share.
            left[j] += (shiftedL - left[j]) * wet[j];

            if (stereo && right != nullptr)
            {
                const float shiftedR = readBack (lineR, delayA) * weightA[j] + readBack (lineR, delayB) * weightB;
                right[j] += (shiftedR - right[j]) * wet[j];
            }
        }

        index = (index + 1) & lineMask;
    }

    writeIndex = index;
}
