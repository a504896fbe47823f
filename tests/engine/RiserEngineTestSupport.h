/*
 * Gives engine tests access to RiserEngine's inner state, along with helpers to build presets,
 * feed audio through the engine and measure the result. RiserEngineProbe reads every smoother's
 * target or current value into one Controls record, and it forwards single fields and
 * updateTargets. The riser_test helpers build flat or straight MacroCurves and whole presets, and
 * they fill buffers with seeded noise or sines. They also drive process() block by block over a
 * range, and they take a sinusoid's complex amplitude so it can be compared with the analytic
 * bilinear low-pass response.
 */
#pragma once

#include "engine/RiserEngine.h"

#include "BilinearResponses.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>

/** Read access to the engine's inner state, for its tests. */
struct RiserEngineProbe
{
    /** The values the smoothers are heading for (or, with current, where they stand). */
    struct Controls
    {
        // Field order must match the positional braced list in read(), because Controls is an
        // aggregate and nearly every field is a float; swapping two declarations would silently
        // mix up values instead of failing to compile.
        float cutoff, resonance, slope, lowShelfDb, highShelfDb, drive, noiseLevel, stutterDepth;
        int stutterRateIndex;
        float pitch, delayMix, pingPong, reverbMix, reverbDamping, delayFeedback, reverbSize, width, outputGain;

        /** The seventeen smoothed values, without the rate index. */
        std::array<float, 17> smoothed() const
        {
            // Leaves out stutterRateIndex, so pitch follows stutterDepth directly: eight values
            // before the gap plus nine after make the seventeen.
            return { cutoff, resonance, slope, lowShelfDb, highShelfDb, drive, noiseLevel, stutterDepth, pitch,
                     delayMix, pingPong, reverbMix, reverbDamping, delayFeedback, reverbSize, width, outputGain };
        }
    };

    // Each smoother's target value; stutterRateIndex is copied straight from the engine, since
    // read() treats it as a plain field rather than a smoother.
    static Controls targets (const RiserEngine& e)
    {
        return read (e, [] (const auto& smoother) { return smoother.getTargetValue(); });
    }

    // Same layout as targets(), but each entry is where the smoother stands now.
    static Controls current (const RiserEngine& e)
    {
        return read (e, [] (const auto& smoother) { return smoother.getCurrentValue(); });
    }

    // Lets a test call the engine's updateTargets directly with a chosen intensity and morph.
    static void updateTargets (RiserEngine& e, float intensity, float morph) { e.updateTargets (intensity, morph); }

    static double sampleRate (const RiserEngine& e) { return e.sampleRate; }
    static int numChannels (const RiserEngine& e) { return e.numChannels; }
    static double bpm (const RiserEngine& e) { return e.bpm; }
    static double beatPosition (const RiserEngine& e) { return e.beatPosition; }
    static float intensity (const RiserEngine& e) { return e.intensity; }
    static float smoothedIntensity (const RiserEngine& e) { return e.intensitySmoother.getCurrentValue(); }
    static const EffectAmounts& amounts (const RiserEngine& e) { return e.amounts; }
    static const PresetParams& previousParams (const RiserEngine& e) { return e.previousParams; }
    static const PresetParams& currentParams (const RiserEngine& e) { return e.currentParams; }
    static float morph (const RiserEngine& e) { return e.presetMorph.getCurrentValue(); }
    static bool morphing (const RiserEngine& e) { return e.presetMorph.isSmoothing(); }
    static float gate (const RiserEngine& e) { return e.activityGate.getCurrentValue(); }
    static float transportGate (const RiserEngine& e) { return e.transportGate.getCurrentValue(); }
    static float stutterEnvelope (const RiserEngine& e) { return e.stutterEnvelope; }
    static float stutterCoefficient (const RiserEngine& e) { return e.stutterCoefficient; }
    static bool tailsHolding (const RiserEngine& e) { return e.tailsHolding; }
    static int silentSamples (const RiserEngine& e) { return e.silentSamples; }
    static int tailHoldSamples (const RiserEngine& e) { return e.tailHoldSamples; }
    static float drivePreGain (const RiserEngine& e) { return e.drivePreGain; }
    static float driveMakeup (const RiserEngine& e) { return e.driveMakeup; }
    static float driveMix (const RiserEngine& e) { return e.driveMix; }
    // Reads currentDelay from the engine's delay member.
    static float delayTime (const RiserEngine& e) { return e.delay.currentDelay; }

private:
    // One positional list serves both targets() and current(); value is any callable that takes a
    // smoother and returns the number to store, and it is applied to each of the seventeen
    // smoothers.
    template <typename Read>
    static Controls read (const RiserEngine& e, Read value)
    {
        return { value (e.cutoffSmoother), value (e.resonanceSmoother), value (e.slopeSmoother),
                 value (e.lowShelfSmoother), value (e.highShelfSmoother), value (e.driveSmoother),
                 value (e.noiseLevelSmoother), value (e.stutterDepthSmoother), e.stutterRateIndex,
                 value (e.pitchSmoother), value (e.delayMixSmoother), value (e.pingPongSmoother),
                 value (e.reverbMixSmoother), value (e.reverbDampingSmoother), value (e.delayFeedbackSmoother),
                 value (e.reverbSizeSmoother), value (e.widthSmoother), value (e.outputGainSmoother) };
    }
};

namespace riser_test
{
/** A curve that gives the same value at every INTENSITY. */
inline MacroCurve flat (float value)
{
    // Min and max are both value, so the linear shape has nothing to interpolate between.
    return { value, value, CurveShape::linear, 0.0f, 1.0f, 0.0f };
}

/** A straight curve from min at INTENSITY 0 to max at 1. */
inline MacroCurve line (float min, float max)
{
    return { min, max, CurveShape::linear, 0.0f, 1.0f, 0.0f };
}

/** A block that leaves audio as close to untouched as the chain allows: 10 Hz high-pass, flat
    shelves, no drive, noise, stutter, delay, reverb or pitch, width 1, 0 dB.
*/
inline PresetParams neutralPreset()
{
    PresetParams p = PresetParams::makeDefault();
    p[MacroTarget::hpCutoff] = flat (10.0f);
    // 1/√2, the Butterworth Q, so the high-pass adds no resonant peak.
    p[MacroTarget::hpResonance] = flat (0.70710677f);
    p[MacroTarget::lowShelfGain] = flat (0.0f);
    p[MacroTarget::highShelfGain] = flat (0.0f);
    p[MacroTarget::delayMix] = flat (0.0f);
    p[MacroTarget::delayFeedback] = flat (0.0f);
    p[MacroTarget::reverbMix] = flat (0.0f);
    p[MacroTarget::reverbSize] = flat (0.5f);
    p[MacroTarget::stereoWidth] = flat (1.0f);
    p[MacroTarget::outputGain] = flat (0.0f);
    p[MacroTarget::noiseLevel] = flat (0.0f);
    p[MacroTarget::stutterDepth] = flat (0.0f);
    p[MacroTarget::stutterRate] = flat (0.0f);
    p[MacroTarget::driveAmount] = flat (0.0f);
    p[MacroTarget::pitchSemis] = flat (0.0f);
    // pingPong is a plain float in PresetParams, not a MacroCurve.
    p.pingPong = 0.0f;
    return p;
}

/** Factory preset 11, "Warehouse Siren": the Classic Lift curves with eight of its own, every
    kind of effect the bank has in one preset.
*/
inline PresetParams warehouseSiren()
{
    PresetParams p = PresetParams::makeDefault();
    // Starts from the default preset, so every target not set here keeps its default curve.
    p[MacroTarget::hpCutoff] = { 20.0f, 1800.0f, CurveShape::exponential, 0.0f, 1.0f, 0.0f };
    p[MacroTarget::hpResonance] = { 0.7f, 2.6f, CurveShape::exponential, 0.0f, 1.0f, 2.0f };
    p[MacroTarget::delayMix] = { 0.0f, 0.2f, CurveShape::linear, 0.2f, 1.0f, 0.0f };
    p[MacroTarget::reverbMix] = { 0.0f, 0.5f, CurveShape::linear, 0.1f, 1.0f, 0.0f };
    p[MacroTarget::reverbSize] = { 0.7f, 0.92f, CurveShape::linear, 0.0f, 1.0f, 0.0f };
    p[MacroTarget::noiseLevel] = { 0.0f, 0.25f, CurveShape::exponential, 0.1f, 1.0f, 2.5f };
    p[MacroTarget::driveAmount] = { 0.0f, 0.5f, CurveShape::linear, 0.0f, 1.0f, 0.0f };
    p[MacroTarget::pitchSemis] = { 0.0f, 3.0f, CurveShape::exponential, 0.6f, 1.0f, 2.0f };
    p.hpSlope24 = true;
    // The enum is cast because delayDivision is stored as an int.
    p.delayDivision = static_cast<int> (DelayDivision::eighth);
    p.pingPong = 0.3f;
    p.reverbDamping = 0.5f;
    return p;
}

// Every EffectAmounts entry set to value, after value-initialising the rest of the struct.
inline EffectAmounts allAmounts (float value)
{
    EffectAmounts a {};
    a.fill (value);
    return a;
}

/** Audio in, audio out: a buffer the engine processes in place in blocks of a chosen size. */
struct Signal
{
    juce::AudioBuffer<float> buffer;

    // JUCE's AudioBuffer constructor leaves the samples uninitialised, so the buffer is cleared to
    // give silence by default.
    Signal (int numChannels, int numSamples) : buffer (numChannels, numSamples) { buffer.clear(); }

    int size() const { return buffer.getNumSamples(); }
    float* channel (int c) { return buffer.getWritePointer (c); }
    const float* channel (int c) const { return buffer.getReadPointer (c); }

    // Uniform noise in [-amplitude, amplitude), repeatable for a given seed; channels draw from
    // one generator in turn, so channel 1 differs from channel 0. Returns *this so fills can be
    // chained.
    Signal& noise (float amplitude, juce::int64 seed = 1234)
    {
        juce::Random random (seed);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < size(); ++i)
                buffer.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

        return *this;
    }

    // Writes only channel c, with zero phase at sample 0; for example, 1000 Hz at 48000 Hz gives a
    // 48-sample period.
    Signal& sine (int c, float amplitude, double frequency, double sampleRate)
    {
        for (int i = 0; i < size(); ++i)
            buffer.setSample (c, i, amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate)));

        return *this;
    }
};

/** Runs the engine over samples [start, end) of a signal in blocks of blockSize. */
inline void run (RiserEngine& engine, Signal& signal, int blockSize, int start = 0, int end = -1)
{
    // A negative end means "to the end of the signal".
    if (end < 0)
        end = signal.size();

    const int channels = signal.buffer.getNumChannels();

    // The last block is shortened to fit: a size of 1000 in blocks of 256 runs 256, 256, 256 and
    // then 232.
    for (int offset = start; offset < end; offset += blockSize)
    {
        // Both channel pointers advance by offset; a mono signal passes nullptr as the second
        // pointer.
        float* pointers[2] = { signal.channel (0) + offset, channels > 1 ? signal.channel (1) + offset : nullptr };
        engine.process (pointers, channels, std::min (blockSize, end - offset));
    }
}

/** Complex amplitude of a sinusoid of a given frequency over samples [start, start + length). */
inline std::complex<double> phasor (const float* x, int start, int length, double frequency, double sampleRate)
{
    // Starts at zero, since std::complex value-initialises.
    std::complex<double> sum;

    // Phase is measured from absolute sample index i, not from start, so results from different
    // windows of the same signal share one phase reference.
    for (int i = start; i < start + length; ++i)
        sum += static_cast<double> (x[i]) * std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency * i / sampleRate);

    // Dividing by length averages the sum, and doubling restores the half that a real sinusoid
    // puts at the negative frequency: a 0.5-amplitude sine over whole cycles gives magnitude 0.5.
    return 2.0 * sum / static_cast<double> (length);
}

/** The analytic response of the prewarped bilinear-transform second-order low-pass. */
inline std::complex<double> analogLowPassResponse (double cutoff, double q, double frequency, double sampleRate)
{
    // Maps frequency through prewarped with the cutoff and rate, then evaluates lowPass2 there
    // with q.
    return tovalix::test::lowPass2 (tovalix::test::prewarped (frequency, cutoff, sampleRate), q);
}

inline bool isNormalOrZero (float x)
{
    // Subnormals, infinities and NaN all fail, so a test can catch denormal or runaway output.
    const int kind = std::fpclassify (x);
    return kind == FP_NORMAL || kind == FP_ZERO;
}
} // namespace riser_test
