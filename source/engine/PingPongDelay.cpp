#include "engine/PingPongDelay.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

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
    const double b = std::isnan (bpm) ? 120.0 : juce::jlimit (30.0, 300.0, bpm);
    return 60.0 / b * delayDivisionBeats (division) * scale;
}

namespace
{
/** The sample d back on a line, linearly interpolated; 0 for anything not written since reset. */
float readLine (const float* line, int lineMask, int writeIndex, int samplesWritten, float d) noexcept
{
    // Also keeps NaN and huge values away from the integer conversion.
    if (! (d >= 1.0f && d < static_cast<float> (samplesWritten) + 1.0f))
        return 0.0f;

    const auto i = static_cast<int> (d);
    const float a = line[(writeIndex - i) & lineMask];
    const float b = i + 1 > samplesWritten ? 0.0f : line[(writeIndex - i - 1) & lineMask];
    return a + (d - static_cast<float> (i)) * (b - a);
}
} // namespace

//==============================================================================
void PingPongDelay::prepare (double newSampleRate, int newNumChannels)
{
    sampleRate = sanitiseSampleRate (newSampleRate);
    numChannels = juce::jlimit (1, 2, newNumChannels);

    // Four seconds hold two beats at 30 bpm, the longest synced time.
    const int length = juce::nextPowerOfTwo (static_cast<int> (std::ceil (4.0 * sampleRate)) + 12);

    for (auto& line : buffers)
        line.assign (static_cast<size_t> (length), 0.0f);

    mask = length - 1;

    fadeStep = 1.0f / static_cast<float> (std::max (1, juce::roundToInt (0.03 * sampleRate)));
    feedbackHighPass.compute (300.0f, 0.70710677f, sampleRate);
    feedbackLowPass.compute (8000.0f, 0.70710677f, sampleRate);

    writeIndex = 0;
    reset();
}

void PingPongDelay::reset() noexcept
{
    samplesWritten = 0;
    feedbackStates = {};
    crossfading = false;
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
        targetDelay = samples;
        fadePosition = 0.0f;
        crossfading = true;
    }
}

float PingPongDelay::readTap (int channel, float delaySamples) const noexcept
{
    return readLine (buffers[channel > 0 ? 1 : 0].data(), mask, writeIndex, samplesWritten, delaySamples);
}

void PingPongDelay::processSample (float& left, float& right, float mix, float feedback, float pingPong, float dryGain) noexcept
{
    process (&left, &right, &mix, &feedback, &pingPong, &dryGain, 1);
}

void PingPongDelay::process (float* left, float* right, const float* mix, const float* feedback, const float* pingPong,
                             const float* dryGain, int numSamples) noexcept
{
    if (buffers[0].empty() || left == nullptr)
        return;

    // Locals, so that the state stays in registers: the audio pointers could alias the members.
    float* const lineL = buffers[0].data();
    float* const lineR = buffers[1].data();
    const int lineMask = mask;
    int index = writeIndex;
    int written = samplesWritten;
    float delayNow = currentDelay;
    float fade = fadePosition;
    bool fading = crossfading;
    const SvfCoefficients highPass = feedbackHighPass;
    const SvfCoefficients lowPass = feedbackLowPass;
    float largest = peak;

    const auto tap = [&] (const float* line, float d) noexcept { return readLine (line, lineMask, index, written, d); };

    // The taps of one line at the current time, crossfaded towards the target time while a change runs.
    const auto readTaps = [&] (const float* line) noexcept
    {
        const float now = tap (line, delayNow);
        return fading ? now + (tap (line, targetDelay) - now) * fade : now;
    };

    const auto advance = [&] () noexcept
    {
        if (fading)
        {
            fade += fadeStep;

            if (fade >= 1.0f)
            {
                delayNow = targetDelay;
                fade = 0.0f;
                fading = false;
            }
        }

        index = (index + 1) & lineMask;

        if (written <= lineMask)
            ++written;
    };

    if (numChannels > 1)
    {
        // Both channels' feedback filters step together.
        StereoSvfState highPassState (feedbackStates[0], feedbackStates[1]);
        StereoSvfState lowPassState (feedbackStates[2], feedbackStates[3]);

        for (size_t j = 0; j < static_cast<size_t> (numSamples); ++j)
        {
            const FloatPair taps (readTaps (lineL), readTaps (lineR));
            const FloatPair repeats = lowPassState.process (highPassState.process (taps, highPass).hp, lowPass).lp;
            const float fbL = repeats.left();
            const float fbR = repeats.right();

            const float inL = left[j];
            const float inR = right != nullptr ? right[j] : 0.0f;
            const float p = pingPong[j];
            const float toLeft = p * 0.5f * (inL + inR) * mix[j] + (1.0f - p) * inL * mix[j]
                               + feedback[j] * ((1.0f - p) * fbL + p * fbR);
            const float toRight = (1.0f - p) * inR * mix[j] + feedback[j] * ((1.0f - p) * fbR + p * fbL);

            lineL[index] = flushBelowFloor (toLeft);
            lineR[index] = flushBelowFloor (toRight);
            left[j] = inL * dryGain[j] + fbL;

            if (right != nullptr)
                right[j] = inR * dryGain[j] + fbR;

            largest = std::max (largest, std::max (std::abs (fbL), std::abs (fbR)));
            advance();
        }

        feedbackStates = { highPassState.left(), highPassState.right(), lowPassState.left(), lowPassState.right() };
    }
    else
    {
        SvfState highPassState = feedbackStates[0];
        SvfState lowPassState = feedbackStates[2];

        for (size_t j = 0; j < static_cast<size_t> (numSamples); ++j)
        {
            const float fbL = lowPassState.process (highPassState.process (readTaps (lineL), highPass).hp, lowPass).lp;
            const float inL = left[j];
            lineL[index] = flushBelowFloor (inL * mix[j] + fbL * feedback[j]);
            left[j] = inL * dryGain[j] + fbL;
            largest = std::max (largest, std::abs (fbL));
            advance();
        }

        feedbackStates[0] = highPassState;
        feedbackStates[2] = lowPassState;
    }

    writeIndex = index;
    samplesWritten = written;
    currentDelay = delayNow;
    fadePosition = fade;
    crossfading = fading;
    peak = largest;
}
