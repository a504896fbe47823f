/*
 * Implements the tempo-synced stereo delay. Two free functions turn a division index and a tempo
 * into a delay time. PingPongDelay keeps two circular lines of the same power-of-two length, and
 * processSample reads them, filters the repeats and refills them one sample at a time. prepare
 * must run first, because it sizes the lines and computes the feedback filters. reset clears only
 * counters and filter states, and readTap never reads further back than samplesWritten, so old
 * samples left in the lines after a reset are never heard.
 */
#include "engine/PingPongDelay.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

// Maps the division index to quarter-note beats. Index 3 and every unknown index both give 0.75,
// so an out-of-range index still yields a usable time.
double delayDivisionBeats (int division) noexcept
{
    switch (division)
    {
        case 0: return 0.25;
        case 1: return 1.0 / 3.0;
        case 2: return 0.5;
        case 3: return 0.75;
        case 4: return 1.0;
        case 5: return 1.5;
        case 6: return 2.0;
        default: return 0.75;
    }
}

double getSyncedDelayTime (int division, double bpm, double scale) noexcept
{
    // NaN is replaced by 120 before the clamp. Example: division 2 at 120 bpm with scale 48000
    // gives 60 / 120 x 0.5 x 48000 = 12000 samples.
    const double b = std::isnan (bpm) ? 120.0 : juce::jlimit (30.0, 300.0, bpm);
    return 60.0 / b * delayDivisionBeats (division) * scale;
}

//==============================================================================
void PingPongDelay::prepare (double newSampleRate, int newNumChannels)
{
    sampleRate = sanitiseSampleRate (newSampleRate);
    numChannels = juce::jlimit (1, 2, newNumChannels);

    // Four seconds hold two beats at 30 bpm, the longest synced time.
    const int length = juce::nextPowerOfTwo (static_cast<int> (std::ceil (4.0 * sampleRate)) + 12);

    // Both lines are allocated even for mono, so buffers[1] always has storage. At 48 kHz, ceil
    // (192000) + 12 = 192012 rounds up to 262144, so mask becomes 262143.
    for (auto& line : buffers)
        line.assign (static_cast<size_t> (length), 0.0f);

    // Because the length is a power of two, index & mask wraps any index into the line, including
    // the negative differences that readTap forms.
    mask = length - 1;

    // The 30 ms crossfade is stored as a per-sample increment: at 48 kHz, roundToInt (1440) gives
    // a fadeStep of 1/1440. The max keeps the divisor at least 1 at very low rates.
    fadeStep = 1.0f / static_cast<float> (std::max (1, juce::roundToInt (0.03 * sampleRate)));
    feedbackHighPass.compute (300.0f, 0.70710677f, sampleRate);
    feedbackLowPass.compute (8000.0f, 0.70710677f, sampleRate);

    // writeIndex is cleared here but not in reset(), which hides old content through
    // samplesWritten alone.
    writeIndex = 0;
    reset();
}

void PingPongDelay::reset() noexcept
{
    samplesWritten = 0;
    feedbackStates = {};
    crossfading = false;
    // The next setDelayTime jumps straight to its value instead of fading from a stale time.
    jumpPending = true;
    fadePosition = 0.0f;
    peak = 0.0f;
}

void PingPongDelay::setDelayTime (float samples) noexcept
{
    if (std::isnan (samples))
        return;

    if (jumpPending)
    {
        jumpPending = false;
        crossfading = false;
        currentDelay = samples;
        targetDelay = samples;
    }
    else if (! crossfading && std::abs (samples - currentDelay) > 0.5f)
    {
        // Changes of half a sample or less are ignored. A change that arrives during a running
        // crossfade is ignored as well; the first call after the fade ends starts the next one.
        targetDelay = samples;
        fadePosition = 0.0f;
        crossfading = true;
    }
}

float PingPongDelay::readTap (int channel, float delaySamples) const noexcept
{
    // Also keeps NaN and huge values away from the integer conversion.
    if (! (delaySamples >= 1.0f && delaySamples < static_cast<float> (samplesWritten) + 1.0f))
        return 0.0f;

    // Truncation gives the whole-sample part, and the fraction weights the next older sample.
    // Example: a delay of 100.25 reads slots writeIndex - 100 and writeIndex - 101 and returns a +
    // 0.25 (b - a).
    const auto i = static_cast<int> (delaySamples);
    const auto& line = buffers[channel > 0 ? 1 : 0];
    const float a = line[static_cast<size_t> ((writeIndex - i) & mask)];
    // The older neighbour may not have been written since reset; it then counts as silence.
    const float b = i + 1 > samplesWritten ? 0.0f : line[static_cast<size_t> ((writeIndex - i - 1) & mask)];

    return a + (delaySamples - static_cast<float> (i)) * (b - a);
}

void PingPongDelay::processSample (float& left, float& right, float mix, float feedback, float pingPong, float dryGain) noexcept
{
    if (buffers[0].empty())
        return;

    const bool stereo = numChannels > 1;
    // Taps are read before this sample is written, so a delay of 1 reaches the previous sample.
    float tapL = readTap (0, currentDelay);
    float tapR = stereo ? readTap (1, currentDelay) : 0.0f;

    if (crossfading)
    {
        // Linear crossfade from the tap at the current delay to the tap at the target delay.
        tapL += (readTap (0, targetDelay) - tapL) * fadePosition;

        if (stereo)
            tapR += (readTap (1, targetDelay) - tapR) * fadePosition;

        fadePosition += fadeStep;

        // At the end of the fade the target becomes current, and setDelayTime accepts a new change
        // again.
        if (fadePosition >= 1.0f)
        {
            currentDelay = targetDelay;
            fadePosition = 0.0f;
            crossfading = false;
        }
    }

    const auto slot = static_cast<size_t> (writeIndex);
    // Each repeat passes the 300 Hz high-pass and then the 8 kHz low-pass. States 0 and 2 belong
    // to the left channel, 1 and 3 to the right.
    const float fbL = feedbackStates[2].process (feedbackStates[0].process (tapL, feedbackHighPass).hp, feedbackLowPass).lp;

    if (stereo)
    {
        const float fbR = feedbackStates[3].process (feedbackStates[1].process (tapR, feedbackHighPass).hp, feedbackLowPass).lp;
        const float p = pingPong;
        // With pingPong p = 1, the left line takes the mono sum of the input plus the right
        // repeat, and the right line takes only the left repeat, so the echoes alternate sides.
        // With p = 0, each side feeds back into itself.
        const float toLeft = p * 0.5f * (left + right) * mix + (1.0f - p) * left * mix
                           + feedback * ((1.0f - p) * fbL + p * fbR);
        const float toRight = (1.0f - p) * right * mix + feedback * ((1.0f - p) * fbR + p * fbL);

        // Flushing stops the recirculating feedback from decaying into ever smaller values; a NaN
        // also becomes 0 here.
        buffers[0][slot] = flushBelowFloor (toLeft);
        buffers[1][slot] = flushBelowFloor (toRight);
        // The repeats are added at unity; dryGain scales only the dry part.
        left = left * dryGain + fbL;
        right = right * dryGain + fbR;
        // peak only grows here; the engine zeroes it after reading it.
        peak = std::max (peak, std::max (std::abs (fbL), std::abs (fbR)));
    }
    else
    {
        buffers[0][slot] = flushBelowFloor (left * mix + fbL * feedback);
        left = left * dryGain + fbL;
        peak = std::max (peak, std::abs (fbL));
    }

    // samplesWritten stops at the line length (mask + 1), which is as far back as readTap ever
    // needs to check.
    writeIndex = (writeIndex + 1) & mask;

    if (samplesWritten <= mask)
        ++samplesWritten;
}
