#include "engine/RiserEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr std::uint32_t leftSeed = 0x9e3779b9u;
constexpr std::uint32_t rightSeed = 0x7f4a7c15u;

/** x limited to [lo, hi]; NaN lands on the fallback (by default the lower bound), so that one
    bad curve value cannot poison a filter, a delay line or the reverb.
*/
float limit (float x, float lo, float hi, float fallback) noexcept
{
    if (std::isnan (x))
        return fallback;

    return x < lo ? lo : (x > hi ? hi : x);
}

float limit (float x, float lo, float hi) noexcept
{
    return limit (x, lo, hi, lo);
}

std::uint32_t nextNoiseWord (std::uint32_t& seed) noexcept
{
    auto s = seed;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    seed = s;
    return s;
}

float noiseSample (std::uint32_t& seed) noexcept
{
    return static_cast<float> (static_cast<std::int32_t> (nextNoiseWord (seed))) * RiserEngine::noiseScale;
}

/** One step of the stutter's one-pole. In single precision the pole stalls a few 1e-6 short of
    its target (the step rounds away): a stalled envelope has arrived, and one within 1e-6 of unity
    is unity, so that an open gate multiplies by exactly 1.
*/
float nextStutterEnvelope (float envelope, float target, float coefficient) noexcept
{
    const float next = envelope + (target - envelope) * coefficient;

    if (juce::exactlyEqual (next, envelope))
        return flushBelowFloor (target);

    if (std::abs (next - 1.0f) <= 1.0e-6f)
        return 1.0f;

    return flushBelowFloor (next);
}

/** x - floor (x), kept below 1: for a tiny negative x the difference rounds up to exactly 1. */
double wrapPhase (double x) noexcept
{
    const double wrapped = x - std::floor (x);
    return wrapped < 1.0 ? wrapped : 0.0;
}
} // namespace

//==============================================================================
RiserEngine::RiserEngine() = default;

void RiserEngine::prepare (double newSampleRate, int newNumChannels)
{
    // At a rate of 0 or a few hundred hertz the reverberator would get zero-length lines.
    sampleRate = sanitiseSampleRate (newSampleRate);
    numChannels = std::clamp (newNumChannels, 1, 2);

    intensitySmoother.reset (sampleRate, 0.02);
    presetMorph.reset (sampleRate, 0.03);
    activityGate.reset (sampleRate, 0.02);
    transportGate.reset (sampleRate, 0.05);

    for (auto* smoother : { &resonanceSmoother, &slopeSmoother, &lowShelfSmoother, &highShelfSmoother,
                            &delayMixSmoother, &delayFeedbackSmoother, &pingPongSmoother, &reverbMixSmoother,
                            &reverbSizeSmoother, &reverbDampingSmoother, &widthSmoother, &outputGainSmoother,
                            &noiseLevelSmoother, &stutterDepthSmoother, &driveSmoother, &pitchSmoother })
        smoother->reset (sampleRate, 0.01);

    cutoffSmoother.reset (sampleRate, 0.01);
    transportGate.setCurrentAndTargetValue (transportRunning ? 1.0f : 0.0f);

    highPass.sampleRate = sampleRate;
    highPass.setCutoff (20.0f, 0.707f);

    shelves.lowG0 = static_cast<float> (std::tan (juce::MathConstants<double>::pi * std::min (250.0, 0.49 * sampleRate) / sampleRate));
    shelves.highG0 = static_cast<float> (std::tan (juce::MathConstants<double>::pi * std::min (6000.0, 0.49 * sampleRate) / sampleRate));
    shelves.setGains (0.0f, 0.0f);

    noiseFilter.sampleRate = sampleRate;
    noiseFilter.setSweep (0.0f);

    stutterCoefficient = 1.0f - std::exp (-1.0f / (0.0015f * static_cast<float> (sampleRate)));

    delay.prepare (sampleRate, numChannels);
    reverb.prepare (sampleRate, numChannels);
    pitchShifter.prepare (sampleRate, numChannels);

    widthLowCut.compute (widthLowBandHz, 0.70710677f, sampleRate);
    tailHoldSamples = static_cast<int> (0.1 * sampleRate);

    intensitySmoother.setCurrentAndTargetValue (intensity);
    previousParams = currentParams;
    presetMorph.setCurrentAndTargetValue (1.0f);

    prepared = true;
    resetState(); // clears every filter state, the seeds and the envelope

    if (intensity >= activityThreshold)
    {
        activityGate.setCurrentAndTargetValue (1.0f);
        snapToTargets();
    }
    else
    {
        activityGate.setCurrentAndTargetValue (0.0f);
    }
}

//==============================================================================
void RiserEngine::setPresetParams (const PresetParams& newParams) noexcept
{
    if (isIdle())
    {
        currentParams = newParams;
        previousParams = newParams;
        presetMorph.setCurrentAndTargetValue (1.0f);
        return;
    }

    // The block that was mostly audible is the one to fade out; one barely faded in is dropped.
    if (presetMorph.getCurrentValue() >= 0.5f)
        previousParams = currentParams;

    currentParams = newParams;
    presetMorph.setCurrentAndTargetValue (0.0f);
    presetMorph.setTargetValue (1.0f);
}

void RiserEngine::setIntensity (float newIntensity) noexcept
{
    intensity = std::isfinite (newIntensity) ? std::clamp (newIntensity, 0.0f, 1.0f) : 0.0f;
    intensitySmoother.setTargetValue (intensity);
}

void RiserEngine::setAmounts (const EffectAmounts& newAmounts) noexcept
{
    for (size_t i = 0; i < amounts.size(); ++i)
        amounts[i] = std::isfinite (newAmounts[i]) ? std::clamp (newAmounts[i], 0.0f, 1.5f) : 1.0f;
}

void RiserEngine::setTempo (double newBpm) noexcept
{
    if (std::isfinite (newBpm) && newBpm > 0.0)
        bpm = std::clamp (newBpm, 30.0, 300.0);
}

void RiserEngine::setPlayPosition (double ppq, bool isPlaying) noexcept
{
    if (isPlaying && std::isfinite (ppq))
        beatPosition = ppq;
}

void RiserEngine::setTransportRunning (bool running) noexcept
{
    transportRunning = running;
    transportGate.setTargetValue (running ? 1.0f : 0.0f);
}

bool RiserEngine::isIdle() const noexcept
{
    return ! activityGate.isSmoothing() && activityGate.getCurrentValue() <= 0.0f;
}

float RiserEngine::softClip (float x) noexcept
{
    const float magnitude = std::abs (x);

    if (magnitude <= softClipKnee)
        return flushBelowFloor (x);

    const float bent = softClipKnee + softClipRange * std::tanh ((magnitude - softClipKnee) / softClipRange);
    return std::copysign (bent, x);
}

//==============================================================================
void RiserEngine::updateTargets (float smoothedIntensity, float morph) noexcept
{
    const float I = smoothedIntensity;

    const auto morphBlend = [morph] (float a, float b) { return a + (b - a) * morph; };

    const auto evaluateMacro = [&] (MacroTarget target, float x)
    {
        return morphBlend (previousParams[target].map (x), currentParams[target].map (x));
    };

    const auto scaledMacro = [&] (MacroTarget target, EffectId effect)
    {
        const float at0 = evaluateMacro (target, 0.0f);
        const float atI = evaluateMacro (target, I);
        return at0 + (atI - at0) * amounts[static_cast<size_t> (effect)];
    };

    const auto amountOf = [this] (EffectId effect) { return amounts[static_cast<size_t> (effect)]; };

    // The filter amount scales the sweep in octaves, not in hertz.
    const float cutoffBase = std::max (10.0f, evaluateMacro (MacroTarget::hpCutoff, 0.0f));
    const float cutoffTop = std::max (10.0f, evaluateMacro (MacroTarget::hpCutoff, I));
    const float cutoff = cutoffBase * std::pow (cutoffTop / cutoffBase, amountOf (EffectId::filter));
    cutoffSmoother.setTargetValue (limit (cutoff, 10.0f, static_cast<float> (0.45 * sampleRate)));

    resonanceSmoother.setTargetValue (limit (scaledMacro (MacroTarget::hpResonance, EffectId::filter), 0.5f, 5.0f));
    slopeSmoother.setTargetValue (morphBlend (previousParams.hpSlope24 ? 1.0f : 0.0f, currentParams.hpSlope24 ? 1.0f : 0.0f));
    lowShelfSmoother.setTargetValue (limit (scaledMacro (MacroTarget::lowShelfGain, EffectId::eq), -24.0f, 24.0f, 0.0f));
    highShelfSmoother.setTargetValue (limit (scaledMacro (MacroTarget::highShelfGain, EffectId::eq), -24.0f, 24.0f, 0.0f));
    driveSmoother.setTargetValue (limit (scaledMacro (MacroTarget::driveAmount, EffectId::drive), 0.0f, 1.5f));
    noiseLevelSmoother.setTargetValue (limit (scaledMacro (MacroTarget::noiseLevel, EffectId::noise), 0.0f, 0.75f));
    stutterDepthSmoother.setTargetValue (limit (scaledMacro (MacroTarget::stutterDepth, EffectId::stutter), 0.0f, 1.0f));

    // Rounded halves away from zero; NaN and anything below 0.5 give the slowest rate.
    const float rate = std::round (evaluateMacro (MacroTarget::stutterRate, I));
    stutterRateIndex = rate >= 3.0f ? 3 : (rate > 0.0f ? static_cast<int> (rate) : 0);

    pitchSmoother.setTargetValue (limit (scaledMacro (MacroTarget::pitchSemis, EffectId::pitch), -12.0f, 12.0f, 0.0f));
    delayMixSmoother.setTargetValue (limit (scaledMacro (MacroTarget::delayMix, EffectId::delay), 0.0f, 1.0f));
    pingPongSmoother.setTargetValue (limit (morphBlend (previousParams.pingPong, currentParams.pingPong), 0.0f, 1.0f));
    reverbMixSmoother.setTargetValue (limit (scaledMacro (MacroTarget::reverbMix, EffectId::reverb), 0.0f, 1.0f));
    reverbDampingSmoother.setTargetValue (limit (morphBlend (previousParams.reverbDamping, currentParams.reverbDamping), 0.0f, 1.0f));

    // While the tails ring, the repeats and the room stay as they were when INTENSITY fell away.
    if (! (tailsHolding && tailsRing))
    {
        delayFeedbackSmoother.setTargetValue (limit (scaledMacro (MacroTarget::delayFeedback, EffectId::delay), 0.0f, 0.9f));
        reverbSizeSmoother.setTargetValue (limit (evaluateMacro (MacroTarget::reverbSize, I), 0.0f, 1.0f));
    }

    widthSmoother.setTargetValue (limit (scaledMacro (MacroTarget::stereoWidth, EffectId::width), 0.0f, 2.5f, 1.0f));

    if (volumeRide)
    {
        const float gainDb = limit (evaluateMacro (MacroTarget::outputGain, I), -12.0f, 6.0f, 0.0f);
        outputGainSmoother.setTargetValue (std::pow (10.0f, gainDb / 20.0f));
    }
    else
    {
        outputGainSmoother.setTargetValue (1.0f);
    }

    const double syncedTime = getSyncedDelayTime (currentParams.delayDivision, bpm, delay.sampleRate);
    delay.setDelayTime (static_cast<float> (std::min (static_cast<double> (delay.getLength() - 5), syncedTime)));
}

void RiserEngine::snapToTargets() noexcept
{
    silentSamples = 0;
    tailsHolding = false;
    updateTargets (intensitySmoother.getCurrentValue(), presetMorph.getCurrentValue());
    snapSmoothers();
}

void RiserEngine::snapSmoothers() noexcept
{
    cutoffSmoother.setCurrentAndTargetValue (cutoffSmoother.getTargetValue());

    for (auto* smoother : { &resonanceSmoother, &slopeSmoother, &lowShelfSmoother, &highShelfSmoother,
                            &delayMixSmoother, &delayFeedbackSmoother, &pingPongSmoother, &reverbMixSmoother,
                            &reverbSizeSmoother, &reverbDampingSmoother, &widthSmoother, &outputGainSmoother,
                            &noiseLevelSmoother, &stutterDepthSmoother, &driveSmoother, &pitchSmoother })
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());

    // NaN never compares equal: every coefficient set is recomputed on the next sample.
    const float recompute = std::numeric_limits<float>::quiet_NaN();
    cachedCutoff = cachedResonance = cachedLowShelfDb = cachedHighShelfDb = cachedDrive = recompute;

    reverb.setParameters (reverbSizeSmoother.getTargetValue(), reverbDampingSmoother.getTargetValue());
}

//==============================================================================
void RiserEngine::process (float* const* channels, int numChannelsToProcess, int numSamples) noexcept
{
    const int n = std::min (numChannelsToProcess, numChannels);

    if (! prepared || n <= 0 || numSamples <= 0 || channels == nullptr || channels[0] == nullptr)
        return;

    float* const left = channels[0];
    float* const right = n > 1 ? channels[1] : nullptr;

    for (int offset = 0; offset < numSamples; offset += maxChunkSize)
        processChunk (left + offset, right != nullptr ? right + offset : nullptr,
                      std::min (maxChunkSize, numSamples - offset));
}

void RiserEngine::processChunk (float* left, float* right, int numSamples) noexcept
{
    const int n = numSamples;
    const double beatsPerSample = bpm / 60.0 / sampleRate;
    const bool wasActive = ! isIdle();
    float gateTarget = 0.0f;

    if (intensity >= activityThreshold)
    {
        if (! wasActive)
            snapToTargets();

        silentSamples = 0;
        tailsHolding = false;
        gateTarget = 1.0f;
    }
    else
    {
        if (wasActive && ! tailsHolding)
        {
            tailsHolding = true;
            silentSamples = 0;
        }

        gateTarget = tailsRing && wasActive && silentSamples < tailHoldSamples ? 1.0f : 0.0f;
    }

    activityGate.setTargetValue (gateTarget);

    if (isIdle())
    {
        intensitySmoother.skip (n);
        presetMorph.skip (n);
        transportGate.skip (n);
        beatPosition += n * beatsPerSample;

        if (! stateIsReset)
            resetState();

        return;
    }

    stateIsReset = false;
    const float I = intensitySmoother.skip (n);
    const float m = presetMorph.skip (n);
    updateTargets (I, m);
    noiseFilter.setSweep (I);

    const bool stereo = right != nullptr;
    float dryLeft[maxChunkSize];
    float dryRight[maxChunkSize];
    std::copy (left, left + n, dryLeft);

    if (stereo)
        std::copy (right, right + n, dryRight);

    // Pass 1: filters, drive, noise, stutter and delay, sample by sample.
    for (int j = 0; j < n; ++j)
    {
        const float cutoff = cutoffSmoother.getNextValue();
        const float q = resonanceSmoother.getNextValue();

        if (! juce::exactlyEqual (cutoff, cachedCutoff) || ! juce::exactlyEqual (q, cachedResonance))
        {
            highPass.setCutoff (cutoff, q);
            cachedCutoff = cutoff;
            cachedResonance = q;
        }

        const float lowDb = lowShelfSmoother.getNextValue();
        const float highDb = highShelfSmoother.getNextValue();

        if (! juce::exactlyEqual (lowDb, cachedLowShelfDb) || ! juce::exactlyEqual (highDb, cachedHighShelfDb))
        {
            shelves.setGains (lowDb, highDb);
            cachedLowShelfDb = lowDb;
            cachedHighShelfDb = highDb;
        }

        const float drive = driveSmoother.getNextValue();

        if (! juce::exactlyEqual (drive, cachedDrive))
        {
            const float d = std::clamp (drive, 0.0f, 1.5f);
            drivePreGain = std::pow (10.0f, driveRangeDb * d / 20.0f);
            driveMix = std::clamp (1.5f * d, 0.0f, 1.0f);
            driveMakeup = 0.5f / std::tanh (0.5f * drivePreGain);
            cachedDrive = drive;
        }

        const float slope = slopeSmoother.getNextValue();
        const float noiseGain = noiseLevelSmoother.getNextValue() * transportGate.getNextValue();

        const float depth = stutterDepthSmoother.getNextValue();
        float stutterTarget = 1.0f;

        if (depth > 0.0f)
        {
            const double period = stutterDivisions[static_cast<size_t> (std::clamp (stutterRateIndex, 0, 3))];

            if (wrapPhase (beatPosition / period) >= stutterGatePoint)
                stutterTarget = std::clamp (1.0f - depth, 0.0f, 1.0f);
        }

        stutterEnvelope = nextStutterEnvelope (stutterEnvelope, stutterTarget, stutterCoefficient);

        const float mix = delayMixSmoother.getNextValue();
        const float feedback = delayFeedbackSmoother.getNextValue();
        const float pingPong = pingPongSmoother.getNextValue();

        beatPosition += beatsPerSample;

        const auto channelChain = [&] (float x, int channel)
        {
            const auto ch = static_cast<size_t> (channel);
            const float h1 = highPassStates[ch].process (x, highPass.stage1).hp;
            const float h2 = highPassStates[ch + 2].process (h1, highPass.stage2).hp;
            float y = h1 + (h2 - h1) * slope;

            const auto lowShelf = shelfStates[ch].process (y, shelves.low);
            y = y + shelves.lowM1 * lowShelf.bp + shelves.lowM2 * lowShelf.lp;
            const auto highShelf = shelfStates[ch + 2].process (y, shelves.high);
            y = shelves.highM0 * y + shelves.highM1 * highShelf.bp + shelves.highM2 * highShelf.lp;

            if (driveMix > 0.0f)
                y = y + (std::tanh (y * drivePreGain) * driveMakeup - y) * driveMix;

            const float white = noiseSample (noiseSeeds[ch]);
            const float band = noiseFilterStates[ch].process (white, noiseFilter.coefficients).bp;
            const float noise = noiseGain > 0.0f ? noiseFilter.coefficients.k * band * noiseGain : 0.0f;

            return (y + noise) * stutterEnvelope;
        };

        float L = channelChain (left[j], 0);
        float R = stereo ? channelChain (right[j], 1) : 0.0f;

        delay.processSample (L, R, mix, feedback, pingPong, 1.0f - dryReduction * mix);
        left[j] = L;

        if (stereo)
            right[j] = R;
    }

    // Pass 2: the reverb, block-wise.
    float sendGains[maxChunkSize];
    float dryGains[maxChunkSize];

    for (int j = 0; j < n; ++j)
    {
        const float send = reverbMixSmoother.getNextValue();
        sendGains[j] = send;
        dryGains[j] = 1.0f - dryReduction * send;
    }

    const float damping = reverbDampingSmoother.skip (n);
    const float size = reverbSizeSmoother.skip (n);
    reverb.setParameters (size, damping);
    reverb.process (left, right, n, sendGains, dryGains);

    // Pass 3: pitch, width, output gain, soft clip and the crossfade against the dry input.
    for (int j = 0; j < n; ++j)
    {
        float L = left[j];
        float R = stereo ? right[j] : 0.0f;

        pitchShifter.processSample (L, R, pitchSmoother.getNextValue());

        const float w = widthSmoother.getNextValue();

        if (stereo)
        {
            const float mid = 0.5f * (L + R);
            const float side = 0.5f * (L - R);
            const float low = widthLowCutState.process (side, widthLowCut).lp;
            const float t = std::clamp (widthFadeFactor * (w - 1.0f), 0.0f, 1.0f);
            const float widened = (1.0f - t) * low + (side - low) * w;
            L = mid + widened;
            R = mid - widened;
        }

        const float g = outputGainSmoother.getNextValue();
        L = softClip (g * L);
        R = softClip (g * R);

        const float a = activityGate.getNextValue();

        if (a < 1.0f)
        {
            L = dryLeft[j] + (L - dryLeft[j]) * a;

            if (stereo)
                R = dryRight[j] + (R - dryRight[j]) * a;
        }

        left[j] = L;

        if (stereo)
            right[j] = R;
    }

    // Tails: count the samples during which delay and reverb stay silent.
    const float peak = std::max (reverb.peak, delay.peak);
    reverb.peak = 0.0f;
    delay.peak = 0.0f;

    if (tailsHolding && tailsRing)
        silentSamples = peak < tailSilenceThreshold ? silentSamples + n : 0;
}

void RiserEngine::resetState() noexcept
{
    highPassStates.fill (SvfState {});
    shelfStates.fill (SvfState {});
    noiseFilterStates.fill (SvfState {});
    widthLowCutState = SvfState {};
    noiseSeeds = { leftSeed, rightSeed };
    stutterEnvelope = 1.0f;
    delay.reset();
    reverb.reset();
    pitchShifter.reset();
    tailsHolding = false;
    stateIsReset = true;
    silentSamples = 0;
}
