/*
 * Runs the riser chain: a swept high-pass, two shelves, drive, band-passed noise, a tempo-synced
 * stutter gate, the delay, the pre-delayed reverb, the pitch shifter, stereo width, output gain
 * and a soft clip. Preset macros, evaluated at the smoothed INTENSITY, drive every stage. Setters
 * only store values and smoother targets. process splits the host block into chunks; processChunk
 * decides activity and tails, calls updateTargets once per chunk, then runs runChain, runReverb
 * and runOutputStage on the audio in place. An activity gate crossfades the result against a dry
 * copy; while idle, the state is cleared once and the audio passes untouched.
 */
#include "engine/RiserEngine.h"

#include "engine/ChunkLanes.h"
#include "engine/DspGuards.h"
#include "engine/FastMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// Each channel gets its own seed, so the two noise sequences differ, and resetState restores both
// seeds.
constexpr std::uint32_t leftSeed = 0x9e3779b9u;
constexpr std::uint32_t rightSeed = 0x7f4a7c15u;

// The xorshift step: a nonzero state never becomes zero, so the sequence never stalls.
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
    // The word is read as signed, so the noise is centred on 0 before scaling.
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

    // Flushing lets a decaying envelope settle at 0 rather than linger at tiny values.
    return flushBelowFloor (next);
}
} // namespace

//==============================================================================
RiserEngine::RiserEngine() = default;

// Sizes every unit and smoother for the rate and channel count, then clears all state. It
// allocates, so it must run before process.
void RiserEngine::prepare (double newSampleRate, int newNumChannels)
{
    // At a rate of 0 or a few hundred hertz the reverberator would get zero-length lines.
    sampleRate = sanitiseSampleRate (newSampleRate);
    numChannels = std::clamp (newNumChannels, 1, 2);

    // Smoothing times: 20 ms for intensity, 30 ms for the preset morph, 20 ms for the activity
    // gate, 50 ms for the transport gate, and 10 ms for every other parameter.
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
    // The transport gate starts at its settled value, so preparing mid-playback does not fade the
    // noise in.
    transportGate.setCurrentAndTargetValue (transportRunning ? 1.0f : 0.0f);

    highPass.sampleRate = sampleRate;
    highPass.setCutoff (20.0f, 0.707f);

    // Shelf prewarp g = tan (pi f / rate), with f held below 0.49 x rate so tan stays finite. 250
    // Hz at 48 kHz gives about 0.01636.
    shelves.lowG0 = static_cast<float> (std::tan (juce::MathConstants<double>::pi * std::min (250.0, 0.49 * sampleRate) / sampleRate));
    shelves.highG0 = static_cast<float> (std::tan (juce::MathConstants<double>::pi * std::min (6000.0, 0.49 * sampleRate) / sampleRate));
    shelves.setGains (0.0f, 0.0f);

    noiseFilter.sampleRate = sampleRate;
    noiseFilter.setSweep (0.0f);

    // One-pole coefficient for a 1.5 ms time constant: at 48 kHz, 1 - e^(-1/72) is about 0.0138.
    stutterCoefficient = 1.0f - std::exp (-1.0f / (0.0015f * static_cast<float> (sampleRate)));

    delay.prepare (sampleRate, numChannels);
    reverb.prepare (sampleRate, numChannels);
    pitchShifter.prepare (sampleRate, numChannels);

    widthLowCut.compute (widthLowBandHz, 0.70710677f, sampleRate);
    // The tail hold is 100 ms: 4800 samples at 48 kHz.
    tailHoldSamples = static_cast<int> (0.1 * sampleRate);

    intensitySmoother.setCurrentAndTargetValue (intensity);
    // Any half-finished preset morph is settled, so preparing never resumes a crossfade.
    previousParams = currentParams;
    previousAtZero = currentAtZero;
    presetMorph.setCurrentAndTargetValue (1.0f);

    prepared = true;
    resetState(); // clears every filter state, the seeds and the envelope

    // If the effect is already active, targets are evaluated and smoothers jump to them, so the
    // first block does not glide from defaults.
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
    // While idle nothing is audible, so the new preset is taken at once without a morph.
    if (isIdle())
    {
        currentParams = newParams;
        previousParams = newParams;
        currentAtZero = previousAtZero = evaluateAtZero (newParams);
        presetMorph.setCurrentAndTargetValue (1.0f);
        return;
    }

    // The block that was mostly audible is the one to fade out; one barely faded in is dropped.
    if (presetMorph.getCurrentValue() >= 0.5f)
    {
        previousParams = currentParams;
        previousAtZero = currentAtZero;
    }

    currentParams = newParams;
    currentAtZero = evaluateAtZero (newParams);
    // The morph restarts from 0 toward 1 over the 30 ms set in prepare.
    presetMorph.setCurrentAndTargetValue (0.0f);
    presetMorph.setTargetValue (1.0f);
}

void RiserEngine::setIntensity (float newIntensity) noexcept
{
    // A non-finite intensity becomes 0 rather than reaching the smoothers.
    intensity = std::isfinite (newIntensity) ? limit (newIntensity, 0.0f, 1.0f) : 0.0f;
    intensitySmoother.setTargetValue (intensity);
}

void RiserEngine::setAmounts (const EffectAmounts& newAmounts) noexcept
{
    // Each amount is held within [0, 1.5]; a non-finite amount falls back to 1, which leaves its
    // macro unscaled.
    for (size_t i = 0; i < amounts.size(); ++i)
        amounts[i] = std::isfinite (newAmounts[i]) ? limit (newAmounts[i], 0.0f, 1.5f) : 1.0f;
}

void RiserEngine::setTempo (double newBpm) noexcept
{
    // Invalid tempos keep the previous bpm.
    if (std::isfinite (newBpm) && newBpm > 0.0)
        bpm = std::clamp (newBpm, 30.0, 300.0);
}

void RiserEngine::setPlayPosition (double ppq, bool isPlaying) noexcept
{
    // The position follows the host only while playing; otherwise processChunk keeps advancing it
    // on its own.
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
    // Idle means the gate has settled at or below 0, not merely that it is heading there.
    return ! activityGate.isSmoothing() && activityGate.getCurrentValue() <= 0.0f;
}

float RiserEngine::softClip (float x) noexcept
{
    // Branch-free, so that a chunk's worth vectorises; a NaN comes out as 0.
    const float magnitude = std::abs (x);
    // The output is continuous at the knee, since tanh (0) gives exactly the knee there, and its
    // magnitude stays below knee + range.
    const float bent = softClipKnee + softClipRange * fastmath::tanh ((magnitude - softClipKnee) / softClipRange);
    return flushBelowFloor (fastmath::select (magnitude <= softClipKnee, x, std::copysign (bent, x)));
}

//==============================================================================
RiserEngine::CurveValues RiserEngine::evaluateAtZero (const PresetParams& params) noexcept
{
    // The values at INTENSITY 0 are computed once per preset, so updateTargets does not map them
    // every chunk.
    CurveValues values {};

    for (size_t t = 0; t < values.size(); ++t)
        values[t] = params.macros[t].map (0.0f);

    return values;
}

// Computes every smoother target and the delay time from the presets at smoothed intensity I,
// blended by the preset morph. It runs once per chunk and from snapToTargets.
void RiserEngine::updateTargets (float smoothedIntensity, float morph) noexcept
{
    const float I = smoothedIntensity;

    // Once the morph has arrived only the current block counts (b for a + (b - a) x 1, which
    // differs from it by float rounding at most), and the values at INTENSITY 0 are kept.
    const bool blending = morph < 1.0f;
    const auto morphBlend = [morph] (float a, float b) { return a + (b - a) * morph; };

    // Gives the macro value at x, blended from the previous preset to the current one while the
    // morph runs.
    const auto evaluateMacro = [&] (MacroTarget target, float x)
    {
        const float b = currentParams[target].map (x);
        return blending ? morphBlend (previousParams[target].map (x), b) : b;
    };

    const auto atZero = [&] (MacroTarget target)
    {
        const auto t = static_cast<size_t> (target);
        return blending ? morphBlend (previousAtZero[t], currentAtZero[t]) : currentAtZero[t];
    };

    // The effect amount scales the distance from the INTENSITY-0 value: amount 0 pins the
    // parameter at its resting value, and 1.5 goes half as far again past the macro.
    const auto scaledMacro = [&] (MacroTarget target, EffectId effect)
    {
        const float at0 = atZero (target);
        const float atI = evaluateMacro (target, I);
        return at0 + (atI - at0) * amounts[static_cast<size_t> (effect)];
    };

    const auto amountOf = [this] (EffectId effect) { return amounts[static_cast<size_t> (effect)]; };

    // The filter amount scales the sweep in octaves, not in hertz.
    const float cutoffBase = std::max (10.0f, atZero (MacroTarget::hpCutoff));
    const float cutoffTop = std::max (10.0f, evaluateMacro (MacroTarget::hpCutoff, I));
    // The sweep is interpolated geometrically. Base 100 Hz, top 1600 Hz and amount 0.5 give 100 x
    // 16^0.5 = 400 Hz, two of the four octaves.
    const float cutoff = cutoffBase * std::pow (cutoffTop / cutoffBase, amountOf (EffectId::filter));
    cutoffSmoother.setTargetValue (limit (cutoff, 10.0f, static_cast<float> (0.45 * sampleRate)));

    resonanceSmoother.setTargetValue (limit (scaledMacro (MacroTarget::hpResonance, EffectId::filter), 0.5f, 5.0f));
    // The boolean slope setting blends as 0 or 1 across the morph, so the change is smoothed
    // rather than switched.
    slopeSmoother.setTargetValue (morphBlend (previousParams.hpSlope24 ? 1.0f : 0.0f, currentParams.hpSlope24 ? 1.0f : 0.0f));
    lowShelfSmoother.setTargetValue (limit (scaledMacro (MacroTarget::lowShelfGain, EffectId::eq), -24.0f, 24.0f, 0.0f));
    highShelfSmoother.setTargetValue (limit (scaledMacro (MacroTarget::highShelfGain, EffectId::eq), -24.0f, 24.0f, 0.0f));
    driveSmoother.setTargetValue (limit (scaledMacro (MacroTarget::driveAmount, EffectId::drive), 0.0f, 1.5f));
    noiseLevelSmoother.setTargetValue (limit (scaledMacro (MacroTarget::noiseLevel, EffectId::noise), 0.0f, 0.75f));
    stutterDepthSmoother.setTargetValue (limit (scaledMacro (MacroTarget::stutterDepth, EffectId::stutter), 0.0f, 1.0f));

    // Rounded halves away from zero; NaN and anything below 0.5 give the slowest rate.
    const float rate = std::round (evaluateMacro (MacroTarget::stutterRate, I));
    // Examples: 2.4 rounds to index 2, 2.5 to 3, and 7 is capped at 3. NaN fails both comparisons
    // and gives 0.
    stutterRateIndex = rate >= 3.0f ? 3 : (rate > 0.0f ? static_cast<int> (rate) : 0);

    pitchSmoother.setTargetValue (limit (scaledMacro (MacroTarget::pitchSemis, EffectId::pitch), -12.0f, 12.0f, 0.0f));
    delayMixSmoother.setTargetValue (limit (scaledMacro (MacroTarget::delayMix, EffectId::delay), 0.0f, 1.0f));
    pingPongSmoother.setTargetValue (limit (morphBlend (previousParams.pingPong, currentParams.pingPong), 0.0f, 1.0f));
    reverbMixSmoother.setTargetValue (limit (scaledMacro (MacroTarget::reverbMix, EffectId::reverb), 0.0f, 1.0f));
    reverbDampingSmoother.setTargetValue (limit (morphBlend (previousParams.reverbDamping, currentParams.reverbDamping), 0.0f, 1.0f));

    // While the tails ring, the repeats and the room stay as they were when INTENSITY fell away.
    if (! (tailsHolding && tailsRing))
    {
        // Outside a tail hold, feedback follows its macro. During a hold, it and the room size
        // keep their last targets.
        delayFeedbackSmoother.setTargetValue (limit (scaledMacro (MacroTarget::delayFeedback, EffectId::delay), 0.0f, 0.9f));
        // Unlike the reverb mix, the room size is not scaled by the reverb amount.
        reverbSizeSmoother.setTargetValue (limit (evaluateMacro (MacroTarget::reverbSize, I), 0.0f, 1.0f));
    }

    widthSmoother.setTargetValue (limit (scaledMacro (MacroTarget::stereoWidth, EffectId::width), 0.0f, 2.5f, 1.0f));

    if (volumeRide)
    {
        const float gainDb = limit (evaluateMacro (MacroTarget::outputGain, I), -12.0f, 6.0f, 0.0f);
        // Decibels to linear gain: -6 dB gives about 0.501.
        outputGainSmoother.setTargetValue (std::pow (10.0f, gainDb / 20.0f));
    }
    else
    {
        outputGainSmoother.setTargetValue (1.0f);
    }

    const double syncedTime = getSyncedDelayTime (currentParams.delayDivision, bpm, delay.sampleRate);
    // The time is capped five samples short of the line length, so the interpolated reads stay
    // inside the line.
    delay.setDelayTime (static_cast<float> (std::min (static_cast<double> (delay.getLength() - 5), syncedTime)));
}

void RiserEngine::snapToTargets() noexcept
{
    // Clearing the hold first lets updateTargets set the feedback and size targets, which a hold
    // would otherwise freeze.
    silentSamples = 0;
    tailsHolding = false;
    updateTargets (intensitySmoother.getCurrentValue(), presetMorph.getCurrentValue());
    snapSmoothers();
}

// Jumps every smoother to its target, forces fresh coefficients and hands the reverb its snapped
// room values.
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
    // Only the channels the engine was prepared for are processed; any further host channels are
    // left as they are.
    const int n = std::min (numChannelsToProcess, numChannels);

    if (! prepared || n <= 0 || numSamples <= 0 || channels == nullptr || channels[0] == nullptr)
        return;

    float* const left = channels[0];
    float* const right = n > 1 ? channels[1] : nullptr;

    // Chunks keep each pass within the fixed-size dry copies and per-sample arrays.
    for (int offset = 0; offset < numSamples; offset += maxChunkSize)
        processChunk (left + offset, right != nullptr ? right + offset : nullptr,
                      std::min (maxChunkSize, numSamples - offset));
}

void RiserEngine::processChunk (float* left, float* right, int numSamples) noexcept
{
    const int n = numSamples;
    const double beatsPerSample = bpm / 60.0 / sampleRate;
    // Activity is read before the gate target changes, so this chunk's decisions use the previous
    // state.
    const bool wasActive = ! isIdle();
    float gateTarget = 0.0f;

    if (intensity >= activityThreshold)
    {
        // Coming out of idle, the targets and smoothers jump, so the effect starts at its settings
        // instead of gliding toward them.
        if (! wasActive)
            snapToTargets();

        silentSamples = 0;
        tailsHolding = false;
        gateTarget = 1.0f;
    }
    else
    {
        // The first quiet chunk after activity starts the tail hold and its silence count.
        if (wasActive && ! tailsHolding)
        {
            tailsHolding = true;
            silentSamples = 0;
        }

        // The gate stays open while tails ring, until tailHoldSamples of consecutive silence have
        // passed; without ringing tails it closes at once.
        gateTarget = tailsRing && wasActive && silentSamples < tailHoldSamples ? 1.0f : 0.0f;
    }

    activityGate.setTargetValue (gateTarget);

    // While idle, the smoothers and the beat position still advance by the chunk length, so the
    // stutter stays in time when the effect wakes.
    if (isIdle())
    {
        intensitySmoother.skip (n);
        presetMorph.skip (n);
        transportGate.skip (n);
        beatPosition += n * beatsPerSample;

        // stateIsReset makes the clear happen once per idle stretch rather than every chunk.
        if (! stateIsReset)
            resetState();

        return;
    }

    stateIsReset = false;
    // skip returns the value at the end of the chunk, and that value sets the targets for the
    // whole chunk.
    const float I = intensitySmoother.skip (n);
    const float m = presetMorph.skip (n);
    updateTargets (I, m);
    noiseFilter.setSweep (I);

    float dryLeft[maxChunkSize];
    float dryRight[maxChunkSize];
    // The dry copies feed the activity-gate crossfade at the end of runOutputStage.
    std::copy (left, left + n, dryLeft);

    if (right != nullptr)
        std::copy (right, right + n, dryRight);

    runChain (left, right, n, beatsPerSample);
    runReverb (left, right, n);
    runOutputStage (left, right, n, dryLeft, dryRight);

    // Tails: count the samples during which delay and reverb stay silent.
    const float peak = std::max (reverb.peak, delay.peak);
    // The peaks are zeroed every chunk, so each chunk's silence is judged on its own wet output.
    reverb.peak = 0.0f;
    delay.peak = 0.0f;

    // A chunk whose wet peak reaches the threshold restarts the silence count.
    if (tailsHolding && tailsRing)
        silentSamples = peak < tailSilenceThreshold ? silentSamples + n : 0;
}

//==============================================================================
/** Everything pass 1 needs per sample of a chunk, read and computed ahead of the audio. */
struct RiserEngine::ChunkControls
{
    Lane slope, noiseGain, stutter, mix, feedback, pingPong;
    HighPassLanes highPass;
    ShelfLanes shelves;
    DriveLanes drive;
};

// Reads every smoother for the chunk, turns cutoff, resonance, shelf gains and drive into
// per-sample coefficients, and builds the stutter envelope while advancing the beat position.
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

    // The noise fades with the transport gate, so stopping playback removes it over 50 ms.
    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        controls.noiseGain[j] *= transport[j];

    // The cached values are passed in so follow can compare against them; snapSmoothers sets them
    // to NaN so the next comparison always fails.
    controls.highPass.follow (cutoff, q, n, highPass, cachedCutoff, cachedResonance);
    controls.shelves.follow (lowDb, highDb, n, shelves, cachedLowShelfDb, cachedHighShelfDb);

    // The drive values are stored for the next chunk to continue from.
    const auto driveNow = controls.drive.follow (drive, n, { drivePreGain, driveMakeup, driveMix }, cachedDrive);
    drivePreGain = driveNow.preGain;
    driveMakeup = driveNow.makeup;
    driveMix = driveNow.mix;

    // The stutter gate: the first 55 % of each period open, the rest ducked by the depth.
    const double period = stutterDivisions[static_cast<size_t> (std::clamp (stutterRateIndex, 0, 3))];
    float envelope = stutterEnvelope;
    double position = beatPosition;
    bool gateOpen = juce::exactlyEqual (envelope, 1.0f);

    // The fast path needs the envelope at exactly 1 and zero depth on every sample of the chunk.
    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        gateOpen = gateOpen && depth[j] <= 0.0f;

    // No depth and an open gate: the envelope stays at exactly 1, only the position moves on.
    if (gateOpen)
    {
        std::fill (controls.stutter.begin(), controls.stutter.begin() + n, 1.0f);

        // Adding once per sample, rather than n x beatsPerSample in one step, rounds the same way
        // as the stepped loop below, so both paths keep the same beatPosition.
        for (int j = 0; j < n; ++j)
            position += beatsPerSample;

        beatPosition = position;
        return;
    }

    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
    {
        float target = 1.0f;

        // Example with the 55 % gate point: at a period of 0.25 beats and position 10.15, 10.15 /
        // 0.25 = 40.6 wraps to 0.6, so the target ducks to 1 - depth.
        if (depth[j] > 0.0f && wrapPhase (position / period) >= stutterGatePoint)
            target = limit (1.0f - depth[j], 0.0f, 1.0f);

        envelope = nextStutterEnvelope (envelope, target, stutterCoefficient);
        controls.stutter[j] = envelope;
        position += beatsPerSample;
    }

    stutterEnvelope = envelope;
    beatPosition = position;
}

// Pass 1: filters, noise generation, drive, noise mix and stutter, then the delay, all on the
// chunk in place.
void RiserEngine::runChain (float* left, float* right, int n, double beatsPerSample) noexcept
{
    ChunkControls controls;
    readControls (controls, n, beatsPerSample);

    const auto size = static_cast<size_t> (n);
    const auto& highPassLanes = controls.highPass;
    const auto& shelfLanes = controls.shelves;
    const SvfCoefficients noiseCoefficients = noiseFilter.coefficients;

    // The states live in locals through the loops: the audio pointers could alias the engine's
    // members. In stereo both channels go through each filter step together.
    const size_t channels = right != nullptr ? 2 : 1;
    // The noise bands are kept per channel until after the drive, because the noise is added after
    // it.
    std::array<Lane, 2> bands;

    if (channels == 2)
    {
        FilterChain<StereoSvfState> filters { { highPassStates[0], highPassStates[1] }, { highPassStates[2], highPassStates[3] },
                                              { shelfStates[0], shelfStates[1] }, { shelfStates[2], shelfStates[3] } };
        StereoSvfState noiseState { noiseFilterStates[0], noiseFilterStates[1] };
        auto seedL = noiseSeeds[0], seedR = noiseSeeds[1];

        for (size_t j = 0; j < size; ++j)
        {
            // Each FloatPair operation steps the left and right filter states together.
            const auto y = filters.process (FloatPair (left[j], right[j]), j, highPassLanes, shelfLanes, controls.slope[j]);
            left[j] = y.left();
            right[j] = y.right();

            // Band-passed noise; the generator and its filter run whatever the level.
            const FloatPair white (noiseSample (seedL), noiseSample (seedR));
            const auto band = noiseState.process (white, noiseCoefficients).bp;
            bands[0][j] = band.left();
            bands[1][j] = band.right();
        }

        highPassStates = { filters.hp1.left(), filters.hp1.right(), filters.hp2.left(), filters.hp2.right() };
        shelfStates = { filters.lowShelf.left(), filters.lowShelf.right(), filters.highShelf.left(), filters.highShelf.right() };
        noiseFilterStates = { noiseState.left(), noiseState.right() };
        noiseSeeds = { seedL, seedR };
    }
    else
    {
        // Mono uses indices 0 and 2, the left-channel entries of each filter pair.
        FilterChain<SvfState> filters { highPassStates[0], highPassStates[2], shelfStates[0], shelfStates[2] };
        SvfState noiseState = noiseFilterStates[0];
        auto seed = noiseSeeds[0];

        for (size_t j = 0; j < size; ++j)
        {
            left[j] = filters.process (left[j], j, highPassLanes, shelfLanes, controls.slope[j]);
            bands[0][j] = noiseState.process (noiseSample (seed), noiseCoefficients).bp;
        }

        highPassStates[0] = filters.hp1;
        highPassStates[2] = filters.hp2;
        shelfStates[0] = filters.lowShelf;
        shelfStates[2] = filters.highShelf;
        noiseFilterStates[0] = noiseState;
        noiseSeeds[0] = seed;
    }

    for (size_t c = 0; c < channels; ++c)
    {
        float* const x = c == 0 ? left : right;

        if (controls.drive.active)
        {
            const auto& drive = controls.drive;

            for (size_t j = 0; j < size; ++j)
            {
                // With step 0 every sample reads entry 0 of the drive arrays; with step 1, each
                // sample reads its own entry.
                const size_t i = j * drive.step;
                x[j] = x[j] + (fastmath::tanh (x[j] * drive.preGain[i]) * drive.makeup[i] - x[j]) * drive.mix[i];
            }
        }

        for (size_t j = 0; j < size; ++j)
        {
            const float gain = controls.noiseGain[j];
            // The noise is scaled by the filter's k as well as its level, and the stutter then
            // ducks signal and noise together.
            x[j] = (x[j] + fastmath::select (gain > 0.0f, noiseCoefficients.k * bands[c][j] * gain, 0.0f)) * controls.stutter[j];
        }
    }

    Lane dryGains;

    // The dry signal is reduced as the delay mix rises.
    for (size_t j = 0; j < size; ++j)
        dryGains[j] = 1.0f - dryReduction * controls.mix[j];

    delay.process (left, right, controls.mix.data(), controls.feedback.data(), controls.pingPong.data(), dryGains.data(), n);
}

void RiserEngine::runReverb (float* left, float* right, int n) noexcept
{
    Lane sendGains, dryGains;
    readSmoother (reverbMixSmoother, sendGains, n);

    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        dryGains[j] = 1.0f - dryReduction * sendGains[j];

    // The reverb parameters change once per chunk, from the smoothers' end-of-chunk values.
    const float damping = reverbDampingSmoother.skip (n);
    const float size = reverbSizeSmoother.skip (n);
    reverb.setParameters (size, damping);
    reverb.process (left, right, n, sendGains.data(), dryGains.data());
}

// Pass 3: pitch shift, stereo width, output gain, soft clip and the activity-gate crossfade
// against the dry input.
void RiserEngine::runOutputStage (float* left, float* right, int n, const float* dryLeft, const float* dryRight) noexcept
{
    Lane pitch, width, gain, gate;
    readSmoother (pitchSmoother, pitch, n);
    readSmoother (widthSmoother, width, n);
    readSmoother (outputGainSmoother, gain, n);
    readSmoother (activityGate, gate, n);

    pitchShifter.process (left, right, pitch.data(), n);

    if (right != nullptr)
    {
        // The side above 150 Hz scales with the width; its low band fades out from 1 to 1.25.
        const SvfCoefficients lowCut = widthLowCut;
        SvfState lowCutState = widthLowCutState;

        for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        {
            const float mid = 0.5f * (left[j] + right[j]);
            const float side = 0.5f * (left[j] - right[j]);
            const float low = lowCutState.process (side, lowCut).lp;
            // t reaches 1 at width 1.25, so at width 1.125 the low side keeps half its level.
            // Below width 1, t is 0 and only the upper side narrows.
            const float t = limit (widthFadeFactor * (width[j] - 1.0f), 0.0f, 1.0f);
            const float widened = (1.0f - t) * low + (side - low) * width[j];
            left[j] = mid + widened;
            right[j] = mid - widened;
        }

        widthLowCutState = lowCutState;
    }

    // Output gain and soft clip, then the crossfade against the untouched input while the gate moves.
    // The gate ramps monotonically: at 1 on both ends of the chunk, it is at 1 throughout.
    const bool gateMoving = gate[0] < 1.0f || gate[static_cast<size_t> (n - 1)] < 1.0f;

    const auto finish = [n, &gain, &gate, gateMoving] (float* x, const float* dry)
    {
        const auto size = static_cast<size_t> (n);
        float loudest = 0.0f;

        for (size_t j = 0; j < size; ++j)
        {
            x[j] *= gain[j];
            // The loudest sample decides whether the tanh clip is needed at all.
            loudest = fastmath::select (std::abs (x[j]) > loudest, std::abs (x[j]), loudest);
        }

        // Below the knee the clip changes nothing but the denormal floor: no tanh needed.
        if (loudest > softClipKnee)
            for (size_t j = 0; j < size; ++j)
                x[j] = softClip (x[j]);
        else
            for (size_t j = 0; j < size; ++j)
                x[j] = flushBelowFloor (x[j]);

        // While the gate moves, each sample blends from the dry copy toward the processed one by
        // the gate value. Samples at gate 1 keep the processed value bit-exact.
        if (gateMoving)
            for (size_t j = 0; j < size; ++j)
                x[j] = fastmath::select (gate[j] < 1.0f, dry[j] + (x[j] - dry[j]) * gate[j], x[j]);
    };

    finish (left, dryLeft);

    if (right != nullptr)
        finish (right, dryRight);
}

// Clears every filter state, the envelope and the three units so the next activation starts from
// silence.
void RiserEngine::resetState() noexcept
{
    highPassStates.fill (SvfState {});
    shelfStates.fill (SvfState {});
    noiseFilterStates.fill (SvfState {});
    widthLowCutState = SvfState {};
    // Restoring the seeds makes the noise after each reset repeat the same sequence.
    noiseSeeds = { leftSeed, rightSeed };
    stutterEnvelope = 1.0f;
    delay.reset();
    reverb.reset();
    pitchShifter.reset();
    tailsHolding = false;
    // The flag stops processChunk from clearing the state again until audio runs.
    stateIsReset = true;
    silentSamples = 0;
}
