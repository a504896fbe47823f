#include "engine/RiserEngine.h"

#include "engine/FastMath.h"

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

using Lane = std::array<float, RiserEngine::maxChunkSize>;

/** Steps a smoother once per sample of the chunk; a settled one just fills its target in. */
template <typename Smoother>
void readSmoother (Smoother& smoother, Lane& lane, int n) noexcept
{
    if (! smoother.isSmoothing())
    {
        std::fill (lane.begin(), lane.begin() + n, smoother.getTargetValue());
        return;
    }

    for (int j = 0; j < n; ++j)
        lane[static_cast<size_t> (j)] = smoother.getNextValue();
}

/** The coefficients of one filter for each sample of a chunk. While they do not move, the
    first slot serves every sample (step 0), which keeps the audio loops free of branches.
*/
struct SvfLanes
{
    size_t step = 0;
    Lane k, a1, a2, a3; // no initialiser: written before they are read, and cleared for nothing

    SvfCoefficients at (size_t j) const noexcept
    {
        const size_t i = j * step;
        return { 0.0f, k[i], a1[i], a2[i], a3[i] };
    }

    void hold (const SvfCoefficients& c) noexcept
    {
        step = 0;
        k[0] = c.k;
        a1[0] = c.a1;
        a2[0] = c.a2;
        a3[0] = c.a3;
    }

    /** Fills slot j from a prewarped gain and a damping. */
    void set (size_t j, float g, float damping) noexcept
    {
        k[j] = damping;
        a1[j] = 1.0f / ((g + damping) * g + 1.0f);
        a2[j] = a1[j] * g;
        a3[j] = a2[j] * g;
    }

    SvfCoefficients last (size_t j, float g) const noexcept { return { g, k[j], a1[j], a2[j], a3[j] }; }
};

/** The shelves for each sample of a chunk: both filters and the five output mixes. */
struct ShelfLanes
{
    SvfLanes low, high;
    Lane lowM1, lowM2, highM0, highM1, highM2;

    void hold (const ShelfEq& eq) noexcept
    {
        low.hold (eq.low);
        high.hold (eq.high);
        lowM1[0] = eq.lowM1;
        lowM2[0] = eq.lowM2;
        highM0[0] = eq.highM0;
        highM1[0] = eq.highM1;
        highM2[0] = eq.highM2;
    }
};

/** The drive stage's pre-gain, makeup and mix for each sample of a chunk (step as above). */
struct DriveLanes
{
    size_t step = 0;
    bool active = false;
    Lane preGain, makeup, mix;
};

constexpr float sqrtTwo = 1.4142135f;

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
    // Branch-free, so that a chunk's worth vectorises; a NaN comes out as 0.
    const float magnitude = std::abs (x);
    const float bent = softClipKnee + softClipRange * fastmath::tanh ((magnitude - softClipKnee) / softClipRange);
    return flushBelowFloor (fastmath::select (magnitude <= softClipKnee, x, std::copysign (bent, x)));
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

    float dryLeft[maxChunkSize];
    float dryRight[maxChunkSize];
    std::copy (left, left + n, dryLeft);

    if (right != nullptr)
        std::copy (right, right + n, dryRight);

    runChain (left, right, n, beatsPerSample);
    runReverb (left, right, n);
    runOutputStage (left, right, n, dryLeft, dryRight);

    // Tails: count the samples during which delay and reverb stay silent.
    const float peak = std::max (reverb.peak, delay.peak);
    reverb.peak = 0.0f;
    delay.peak = 0.0f;

    if (tailsHolding && tailsRing)
        silentSamples = peak < tailSilenceThreshold ? silentSamples + n : 0;
}

//==============================================================================
/** Everything pass 1 needs per sample of a chunk, read and computed ahead of the audio. */
struct RiserEngine::ChunkControls
{
    Lane slope, noiseGain, stutter, mix, feedback, pingPong;
    SvfLanes stage1, stage2;
    ShelfLanes shelves;
    DriveLanes drive;
};

void RiserEngine::readControls (ChunkControls& controls, int n, double beatsPerSample) noexcept
{
    Lane cutoff, q, lowDb, highDb, drive, transport, depth;
    readSmoother (cutoffSmoother, cutoff, n);
    readSmoother (resonanceSmoother, q, n);
    readSmoother (lowShelfSmoother, lowDb, n);
    readSmoother (highShelfSmoother, highDb, n);
    readSmoother (driveSmoother, drive, n);
    readSmoother (slopeSmoother, controls.slope, n);
    readSmoother (noiseLevelSmoother, controls.noiseGain, n);
    readSmoother (transportGate, transport, n);
    readSmoother (stutterDepthSmoother, depth, n);
    readSmoother (delayMixSmoother, controls.mix, n);
    readSmoother (delayFeedbackSmoother, controls.feedback, n);
    readSmoother (pingPongSmoother, controls.pingPong, n);

    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        controls.noiseGain[j] *= transport[j];

    updateHighPass (cutoff, q, n, controls);
    updateShelves (lowDb, highDb, n, controls);
    updateDrive (drive, n, controls);

    // The stutter gate: the first 55 % of each period open, the rest ducked by the depth.
    const double period = stutterDivisions[static_cast<size_t> (std::clamp (stutterRateIndex, 0, 3))];

    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
    {
        float target = 1.0f;

        if (depth[j] > 0.0f && wrapPhase (beatPosition / period) >= stutterGatePoint)
            target = std::clamp (1.0f - depth[j], 0.0f, 1.0f);

        stutterEnvelope = nextStutterEnvelope (stutterEnvelope, target, stutterCoefficient);
        controls.stutter[j] = stutterEnvelope;
        beatPosition += beatsPerSample;
    }
}

// A ramp is monotonic: when its first and last values match a key, so does every value between.
// Otherwise each sample gets its own coefficients, computed in loops that vectorise.
void RiserEngine::updateHighPass (const Lane& cutoff, const Lane& q, int n, ChunkControls& controls) noexcept
{
    const auto last = static_cast<size_t> (n - 1);

    if (juce::exactlyEqual (cutoff[0], cachedCutoff) && juce::exactlyEqual (cutoff[last], cachedCutoff)
        && juce::exactlyEqual (q[0], cachedResonance) && juce::exactlyEqual (q[last], cachedResonance))
    {
        controls.stage1.hold (highPass.stage1);
        controls.stage2.hold (highPass.stage2);
        return;
    }

    const auto rate = static_cast<float> (sampleRate);
    const auto highest = static_cast<float> (0.49 * sampleRate);
    const auto piOverRate = static_cast<float> (juce::MathConstants<double>::pi / sampleRate);
    Lane gains;

    for (size_t j = 0; j <= last; ++j)
    {
        const float f = fastmath::select (cutoff[j] > highest, highest, fastmath::select (cutoff[j] >= 5.0f, cutoff[j], 5.0f));
        const float g = fastmath::tanOfFrequency (f, piOverRate, 0.5f * rate);
        gains[j] = g;
        controls.stage1.set (j, g, 1.0f / fastmath::select (q[j] > 0.05f, q[j], 0.05f));
        controls.stage2.set (j, g, sqrtTwo);
    }

    controls.stage1.step = controls.stage2.step = 1;
    highPass.stage1 = controls.stage1.last (last, gains[last]);
    highPass.stage2 = controls.stage2.last (last, gains[last]);
    cachedCutoff = cutoff[last];
    cachedResonance = q[last];
}

void RiserEngine::updateShelves (const Lane& lowDb, const Lane& highDb, int n, ChunkControls& controls) noexcept
{
    auto& lanes = controls.shelves;
    const auto last = static_cast<size_t> (n - 1);

    if (juce::exactlyEqual (lowDb[0], cachedLowShelfDb) && juce::exactlyEqual (lowDb[last], cachedLowShelfDb)
        && juce::exactlyEqual (highDb[0], cachedHighShelfDb) && juce::exactlyEqual (highDb[last], cachedHighShelfDb))
    {
        lanes.hold (shelves);
        return;
    }

    // 10^(dB / 40) and its square root, as powers of e.
    constexpr float lnPerDb = 2.30258509f / 40.0f;
    const float lowG0 = shelves.lowG0;
    const float highG0 = shelves.highG0;
    Lane lowGains, highGains;

    for (size_t j = 0; j <= last; ++j)
    {
        const float a = fastmath::exp (lowDb[j] * lnPerDb);
        lowGains[j] = lowG0 / fastmath::exp (lowDb[j] * (0.5f * lnPerDb));
        lanes.low.set (j, lowGains[j], sqrtTwo);
        lanes.lowM1[j] = (a - 1.0f) * sqrtTwo;
        lanes.lowM2[j] = a * a - 1.0f;
    }

    for (size_t j = 0; j <= last; ++j)
    {
        const float b = fastmath::exp (highDb[j] * lnPerDb);
        highGains[j] = highG0 * fastmath::exp (highDb[j] * (0.5f * lnPerDb));
        lanes.high.set (j, highGains[j], sqrtTwo);
        lanes.highM0[j] = b * b;
        lanes.highM1[j] = (1.0f - b) * sqrtTwo * b;
        lanes.highM2[j] = 1.0f - b * b;
    }

    lanes.low.step = lanes.high.step = 1;
    shelves.low = lanes.low.last (last, lowGains[last]);
    shelves.high = lanes.high.last (last, highGains[last]);
    shelves.lowM1 = lanes.lowM1[last];
    shelves.lowM2 = lanes.lowM2[last];
    shelves.highM0 = lanes.highM0[last];
    shelves.highM1 = lanes.highM1[last];
    shelves.highM2 = lanes.highM2[last];
    cachedLowShelfDb = lowDb[last];
    cachedHighShelfDb = highDb[last];
}

void RiserEngine::updateDrive (const Lane& drive, int n, ChunkControls& controls) noexcept
{
    auto& lanes = controls.drive;
    const auto last = static_cast<size_t> (n - 1);

    if (juce::exactlyEqual (drive[0], cachedDrive) && juce::exactlyEqual (drive[last], cachedDrive))
    {
        lanes.step = 0;
        lanes.preGain[0] = drivePreGain;
        lanes.makeup[0] = driveMakeup;
        lanes.mix[0] = driveMix;
        lanes.active = driveMix > 0.0f;
        return;
    }

    constexpr float lnGainPerUnit = driveRangeDb / 20.0f * 2.30258509f; // 10^(18 d / 20) = e^(d x this)

    for (size_t j = 0; j <= last; ++j)
    {
        const float d = fastmath::limit (drive[j], 0.0f, 1.5f);
        lanes.preGain[j] = fastmath::exp (d * lnGainPerUnit);
        lanes.mix[j] = fastmath::limit (1.5f * d, 0.0f, 1.0f);
        lanes.makeup[j] = 0.5f / fastmath::tanh (0.5f * lanes.preGain[j]);
    }

    drivePreGain = lanes.preGain[last];
    driveMakeup = lanes.makeup[last];
    driveMix = lanes.mix[last];
    cachedDrive = drive[last];
    lanes.step = 1;
    lanes.active = true;
}

void RiserEngine::runChain (float* left, float* right, int n, double beatsPerSample) noexcept
{
    ChunkControls controls;
    readControls (controls, n, beatsPerSample);

    const auto& shelfLanes = controls.shelves;
    const size_t shelfStep = shelfLanes.low.step;
    const float noiseDamping = noiseFilter.coefficients.k;

    for (size_t c = 0; c < (right != nullptr ? 2u : 1u); ++c)
    {
        float* const x = c == 0 ? left : right;

        // High-pass blended between 12 and 24 dB per octave, then the two shelves.
        for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        {
            const float h1 = highPassStates[c].process (x[j], controls.stage1.at (j)).hp;
            const float h2 = highPassStates[c + 2].process (h1, controls.stage2.at (j)).hp;
            const float y = h1 + (h2 - h1) * controls.slope[j];

            const auto lows = shelfStates[c].process (y, shelfLanes.low.at (j));
            const size_t i = j * shelfStep;
            const float y1 = y + shelfLanes.lowM1[i] * lows.bp + shelfLanes.lowM2[i] * lows.lp;
            const auto highs = shelfStates[c + 2].process (y1, shelfLanes.high.at (j));
            x[j] = shelfLanes.highM0[i] * y1 + shelfLanes.highM1[i] * highs.bp + shelfLanes.highM2[i] * highs.lp;
        }

        if (controls.drive.active)
        {
            const auto& drive = controls.drive;

            for (size_t j = 0; j < static_cast<size_t> (n); ++j)
            {
                const size_t i = j * drive.step;
                x[j] = x[j] + (fastmath::tanh (x[j] * drive.preGain[i]) * drive.makeup[i] - x[j]) * drive.mix[i];
            }
        }

        // Band-passed noise; the generator and its filter run whatever the level.
        for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        {
            const float band = noiseFilterStates[c].process (noiseSample (noiseSeeds[c]), noiseFilter.coefficients).bp;
            const float noise = controls.noiseGain[j] > 0.0f ? noiseDamping * band * controls.noiseGain[j] : 0.0f;
            x[j] = (x[j] + noise) * controls.stutter[j];
        }
    }

    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
    {
        float r = right != nullptr ? right[j] : 0.0f;
        delay.processSample (left[j], r, controls.mix[j], controls.feedback[j], controls.pingPong[j],
                             1.0f - dryReduction * controls.mix[j]);

        if (right != nullptr)
            right[j] = r;
    }
}

void RiserEngine::runReverb (float* left, float* right, int n) noexcept
{
    Lane sendGains, dryGains;
    readSmoother (reverbMixSmoother, sendGains, n);

    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        dryGains[j] = 1.0f - dryReduction * sendGains[j];

    const float damping = reverbDampingSmoother.skip (n);
    const float size = reverbSizeSmoother.skip (n);
    reverb.setParameters (size, damping);
    reverb.process (left, right, n, sendGains.data(), dryGains.data());
}

void RiserEngine::runOutputStage (float* left, float* right, int n, const float* dryLeft, const float* dryRight) noexcept
{
    Lane pitch, width, gain, gate;
    readSmoother (pitchSmoother, pitch, n);
    readSmoother (widthSmoother, width, n);
    readSmoother (outputGainSmoother, gain, n);
    readSmoother (activityGate, gate, n);

    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
    {
        if (right == nullptr)
        {
            float silence = 0.0f;
            pitchShifter.processSample (left[j], silence, pitch[j]);
            continue;
        }

        float L = left[j];
        float R = right[j];
        pitchShifter.processSample (L, R, pitch[j]);

        // The side above 150 Hz scales with the width; its low band fades out from 1 to 1.25.
        const float mid = 0.5f * (L + R);
        const float side = 0.5f * (L - R);
        const float low = widthLowCutState.process (side, widthLowCut).lp;
        const float t = std::clamp (widthFadeFactor * (width[j] - 1.0f), 0.0f, 1.0f);
        const float widened = (1.0f - t) * low + (side - low) * width[j];
        left[j] = mid + widened;
        right[j] = mid - widened;
    }

    // Output gain and soft clip, then the crossfade against the untouched input while the gate moves.
    const auto finish = [n, &gain, &gate] (float* x, const float* dry)
    {
        for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        {
            const float y = softClip (gain[j] * x[j]);
            x[j] = fastmath::select (gate[j] < 1.0f, dry[j] + (y - dry[j]) * gate[j], y);
        }
    };

    finish (left, dryLeft);

    if (right != nullptr)
        finish (right, dryRight);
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
