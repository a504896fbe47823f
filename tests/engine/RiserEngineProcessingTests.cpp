// The engine's audio: the idle gate, the tails hold, the chain's stages and its safety.
#include "RiserEngineTestSupport.h"
#include "helpers/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace riser_test;

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float clipCeiling = 0.96605086f;

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

/** Index of the first sample of channel c where two signals differ bit-wise, or -1. */
int firstDifference (const Signal& a, const Signal& b, int c, int from = 0)
{
    for (int i = from; i < a.size(); ++i)
        if (! sameBits (a.channel (c)[i], b.channel (c)[i]))
            return i;

    return -1;
}

/** Index of the last sample of channel c where two signals differ bit-wise, or -1. */
int lastDifference (const Signal& a, const Signal& b, int c)
{
    for (int i = a.size(); --i >= 0;)
        if (! sameBits (a.channel (c)[i], b.channel (c)[i]))
            return i;

    return -1;
}

double rms (const float* x, int start, int end)
{
    double sum = 0.0;

    for (int i = start; i < end; ++i)
        sum += static_cast<double> (x[i]) * x[i];

    return std::sqrt (sum / (end - start));
}

/** Prepares an engine that starts fully active (gate at 1) on a block. */
void prepareActive (RiserEngine& engine, const PresetParams& params, int numChannels, double sampleRate = 44100.0,
                    float intensity = 1.0f, const EffectAmounts& amounts = makeDefaultAmounts())
{
    engine.setPresetParams (params);
    engine.setAmounts (amounts);
    engine.setIntensity (intensity);
    engine.prepare (sampleRate, numChannels);
}

//==============================================================================
TEST (RiserEngineIdle, IntensityZeroLeavesAudioBitIdenticalForAnyBlockSize)
{
    for (int channels : { 1, 2 })
    {
        for (int blockSize : { 1, 7, 31, 33, 100, 513 })
        {
            RiserEngine engine;
            engine.setPresetParams (warehouseSiren());
            engine.tailsRing = true;
            engine.prepare (44100.0, channels);

            Signal input (channels, 4000);
            input.noise (0.8f);
            Signal output = input;
            run (engine, output, blockSize);

            for (int c = 0; c < channels; ++c)
                EXPECT_EQ (firstDifference (input, output, c), -1) << channels << " channels, blocks of " << blockSize;
        }
    }
}

TEST (RiserEngineIdle, ProcessBeforePrepareLeavesAudioUntouched)
{
    RiserEngine engine;
    engine.setIntensity (1.0f);

    Signal input (2, 300);
    input.noise (0.5f);
    Signal output = input;
    run (engine, output, 300);

    EXPECT_EQ (firstDifference (input, output, 0), -1);
    EXPECT_EQ (firstDifference (input, output, 1), -1);
}

TEST (RiserEngineIdle, EmptyOrMissingBuffersAndExtraChannelsAreIgnored)
{
    RiserEngine engine;
    prepareActive (engine, PresetParams::makeDefault(), 1);

    engine.process (nullptr, 2, 64);
    float* missing[2] = { nullptr, nullptr };
    engine.process (missing, 2, 64);

    Signal input (2, 256);
    input.noise (0.5f);
    Signal output = input;
    float* pointers[2] = { output.channel (0), output.channel (1) };
    engine.process (pointers, 2, 0);
    engine.process (pointers, 0, 256);
    EXPECT_EQ (firstDifference (input, output, 0), -1);

    // Prepared for one channel: the second is left alone.
    engine.process (pointers, 2, 256);
    EXPECT_NE (firstDifference (input, output, 0), -1);
    EXPECT_EQ (firstDifference (input, output, 1), -1);
}

TEST (RiserEngineIdle, JustBelowTheThresholdStaysIdleAndAtItTheGateRisesOver20Milliseconds)
{
    RiserEngine engine;
    engine.setPresetParams (PresetParams::makeDefault());
    engine.prepare (44100.0, 2);

    Signal input (2, 2000);
    input.noise (0.5f);
    Signal output = input;

    engine.setIntensity (0.0009f);
    run (engine, output, 64, 0, 1000);
    EXPECT_TRUE (engine.isIdle());
    EXPECT_EQ (lastDifference (input, output, 0), -1);

    // One sample at a time, so that the gate can be read after each.
    engine.setIntensity (0.001f);

    for (int i = 1000; i < 1000 + 882; ++i)
    {
        ASSERT_LT (RiserEngineProbe::gate (engine), 1.0f) << "after " << i - 1000 << " samples";
        run (engine, output, 1, i, i + 1);
    }

    EXPECT_EQ (RiserEngineProbe::gate (engine), 1.0f);
    EXPECT_EQ (firstDifference (input, output, 0), 1000);
}

//==============================================================================
/** A stereo engine that ran a second of noise at full INTENSITY and then had it dropped to 0
    at a chunk boundary: records where the output returns to the untouched input.
*/
struct DropScenario
{
    RiserEngine engine;
    Signal input;
    Signal output;
    static constexpr int dropAt = 44800; // a multiple of 32

    DropScenario (const PresetParams& params, bool tailsRing, double sampleRate, int length)
        : input (2, length), output (2, length)
    {
        input.noise (0.5f);
        output = input;
        engine.tailsRing = tailsRing;
        prepareActive (engine, params, 2, sampleRate);
        run (engine, output, 512, 0, dropAt);
        engine.setIntensity (0.0f);
    }
};

TEST (RiserEngineGate, WithoutTailsTheOutputFadesToTheInputOver20Milliseconds)
{
    DropScenario s (PresetParams::makeDefault(), false, 44100.0, 48000);
    run (s.engine, s.output, 32, DropScenario::dropAt, s.input.size());

    // The 882nd sample of the fade is the first with the gate at 0.
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (lastDifference (s.input, s.output, c), DropScenario::dropAt + 880) << "channel " << c;
        EXPECT_EQ (firstDifference (s.input, s.output, c, DropScenario::dropAt + 881), -1);
    }

    EXPECT_TRUE (s.engine.isIdle());
    EXPECT_FALSE (RiserEngineProbe::tailsHolding (s.engine));
}

TEST (RiserEngineGate, TailsHoldUntilTheirOutputStayedSilentForATenthOfASecondThenFade)
{
    struct Case { double sampleRate; int heldSamples; int fadeSamples; };

    // 0.1 s of silence counted in whole chunks of 32: 4410 -> 4416 samples, 4800 -> 4800.
    for (const auto& c : { Case { 44100.0, 4416, 882 }, Case { 48000.0, 4800, 960 } })
    {
        // No delay or reverb send: the tails are silent from the start of the hold.
        DropScenario s (neutralPreset(), true, c.sampleRate, 60000);
        const int fadeStart = DropScenario::dropAt + c.heldSamples;

        run (s.engine, s.output, 32, DropScenario::dropAt, fadeStart);
        EXPECT_TRUE (RiserEngineProbe::tailsHolding (s.engine));
        EXPECT_EQ (RiserEngineProbe::gate (s.engine), 1.0f) << c.sampleRate;

        run (s.engine, s.output, 32, fadeStart, s.input.size());
        EXPECT_EQ (lastDifference (s.input, s.output, 0), fadeStart + c.fadeSamples - 2) << c.sampleRate;
        EXPECT_TRUE (s.engine.isIdle());
    }
}

TEST (RiserEngineGate, ALoudChunkDuringTheHoldRestartsTheCount)
{
    // The delay keeps a send at INTENSITY 0 and repeats once, 0.05 s later (1/16 at 300 bpm).
    PresetParams p = neutralPreset();
    p[MacroTarget::delayMix] = flat (0.5f);
    p.delayDivision = static_cast<int> (DelayDivision::sixteenth);
    const int echoDelay = 2205;

    auto holdLength = [&] (int loudChunkAt)
    {
        RiserEngine engine;
        engine.tailsRing = true;
        engine.setTempo (300.0);
        prepareActive (engine, p, 2);

        Signal signal (2, 20000);
        signal.noise (0.5f);
        run (engine, signal, 32, 0, 3200);
        engine.setIntensity (0.0f);

        Signal quiet (2, 32);
        Signal loud (2, 32);
        loud.noise (0.5f, 99);
        int previousCount = 0;

        for (int chunk = 0; chunk < 1000; ++chunk)
        {
            Signal block = chunk == loudChunkAt ? loud : quiet;
            run (engine, block, 32);

            const int count = RiserEngineProbe::silentSamples (engine);

            // Once the loud chunk's echo arrives, the count starts again from 0.
            if (loudChunkAt >= 0 && chunk * 32 >= loudChunkAt * 32 + echoDelay && chunk * 32 < loudChunkAt * 32 + echoDelay + 64)
            {
                EXPECT_EQ (count, 0) << "chunk " << chunk;
            }
            else if (count != 0 && previousCount < RiserEngineProbe::tailHoldSamples (engine))
            {
                EXPECT_EQ (count, previousCount + 32) << "chunk " << chunk;
            }

            previousCount = count;

            if (engine.isIdle())
                return chunk;
        }

        return -1;
    };

    const int withoutLoudChunk = holdLength (-1);
    ASSERT_GT (withoutLoudChunk, 0);

    // A loud chunk half-way through the count: the engine then holds for another full count.
    const int loudChunkAt = withoutLoudChunk - 120;
    const int withLoudChunk = holdLength (loudChunkAt);
    EXPECT_GE (withLoudChunk * 32, loudChunkAt * 32 + echoDelay + 4410 + 882);
}

TEST (RiserEngineGate, WhileTheTailsRingFeedbackAndRoomSizeStayWhereTheyWere)
{
    RiserEngine engine;
    engine.tailsRing = true;
    prepareActive (engine, PresetParams::makeDefault(), 2);

    Signal signal (2, 8000);
    signal.noise (0.5f);
    run (engine, signal, 256, 0, 2048);
    engine.setIntensity (0.0f);
    run (engine, signal, 256, 2048, 8000);

    const auto t = RiserEngineProbe::targets (engine);
    ASSERT_TRUE (RiserEngineProbe::tailsHolding (engine));
    EXPECT_EQ (t.delayMix, 0.0f);
    EXPECT_EQ (t.reverbMix, 0.0f);
    EXPECT_FLOAT_EQ (t.delayFeedback, 0.55f);
    EXPECT_FLOAT_EQ (t.reverbSize, 0.95f);
    EXPECT_FLOAT_EQ (t.cutoff, 20.0f);
}

//==============================================================================
TEST (RiserEngineChain, SoftClipKeepsTheKneeAndBendsTowardsMinus0Point3Dbfs)
{
    struct Case { float in; float out; float tolerance; };
    const Case cases[] = {
        { 0.5f, 0.5f, 0.0f },         { 0.86944574f, 0.86944574f, 0.0f }, { 1.0f, 0.95392f, 1.0e-5f },
        { 2.0f, 0.96605f, 1.0e-5f },  { -1.0f, -0.95392f, 1.0e-5f },     { -0.3f, -0.3f, 0.0f },
        { 1.0e6f, clipCeiling, 1.0e-7f }, { 1.0e-16f, 0.0f, 0.0f },       { -1.0e-20f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const float y = RiserEngine::softClip (c.in);

        if (c.tolerance > 0.0f)
            EXPECT_NEAR (y, c.out, c.tolerance) << "softClip (" << c.in << ")";
        else
            EXPECT_EQ (y, c.out) << "softClip (" << c.in << ")";

        EXPECT_LE (std::abs (y), clipCeiling);
    }

    // Slope 1 on both sides of the knee.
    const float step = 1.0e-3f;
    EXPECT_NEAR (RiserEngine::softClip (0.86944574f + step) - 0.86944574f, step, 1.0e-4f);
}

TEST (RiserEngineChain, DriveStageConstants)
{
    struct Case { float drive; float preGain; float mix; float makeup; };
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0f, 0.5f / std::tanh (0.5f) },
        { 0.5f, 2.8183829f, 0.75f, 0.5635f }, // 9 dB
        { 1.0f, 7.9432823f, 1.0f, 0.5f / std::tanh (0.5f * 7.9432823f) },
        { 1.5f, 22.387211f, 1.0f, 0.5f }, // 27 dB
    };

    for (const auto& c : cases)
    {
        PresetParams p = neutralPreset();
        p[MacroTarget::driveAmount] = flat (c.drive);
        RiserEngine engine;
        prepareActive (engine, p, 2);
        Signal signal (2, 32);
        run (engine, signal, 32);

        EXPECT_NEAR (RiserEngineProbe::drivePreGain (engine), c.preGain, c.preGain * 1.0e-5f) << "drive " << c.drive;
        EXPECT_FLOAT_EQ (RiserEngineProbe::driveMix (engine), c.mix) << "drive " << c.drive;
        EXPECT_NEAR (RiserEngineProbe::driveMakeup (engine), c.makeup, 1.0e-4f) << "drive " << c.drive;
    }
}

TEST (RiserEngineChain, FullDriveBringsHalfScaleOutAtHalfScale)
{
    PresetParams p = neutralPreset();
    p[MacroTarget::driveAmount] = flat (1.5f);
    RiserEngine engine;
    prepareActive (engine, p, 1);

    Signal signal (1, 44100);
    signal.sine (0, 0.5f, 441.0, 44100.0);
    run (engine, signal, 512);

    // tanh (22.39 x) x 0.5: a sine of 0.5 comes out as a near-square wave of 0.5.
    const float* y = signal.channel (0);
    const float peak = *std::max_element (y + 22050, y + 44100);
    EXPECT_NEAR (peak, 0.5f, 0.005f);
}

TEST (RiserEngineChain, StutterDucksTheLast45PercentOfEachPeriodWithA1Point5MillisecondEdge)
{
    PresetParams p = neutralPreset();
    p[MacroTarget::stutterDepth] = flat (1.0f);
    p[MacroTarget::stutterRate] = flat (1.0f); // an eighth: 0.25 s at 120 bpm
    RiserEngine engine;
    engine.setTempo (120.0);
    engine.setPlayPosition (0.0, true);
    prepareActive (engine, p, 1);

    Signal signal (1, 2 * 11025);
    signal.sine (0, 0.5f, 1000.0, 44100.0);
    std::vector<float> envelope;

    for (int i = 0; i < signal.size(); ++i)
    {
        run (engine, signal, 1, i, i + 1);
        envelope.push_back (RiserEngineProbe::stutterEnvelope (engine));
    }

    // 55 % of 11025 samples is 6063.75: sample 6064 is the first of the ducked part.
    const double timeConstant = 0.0015 * 44100.0;

    for (int i = 0; i < 6064; ++i)
        ASSERT_EQ (envelope[static_cast<size_t> (i)], 1.0f) << "sample " << i;

    for (int k = 1; k < 400; ++k)
        ASSERT_NEAR (envelope[static_cast<size_t> (6063 + k)], std::exp (-k / timeConstant), 2.0e-5) << "ducked for " << k;

    // Long ducked: exactly 0, never subnormal; the next period rises along the same pole.
    EXPECT_EQ (envelope[11024], 0.0f);

    for (int k = 1; k < 400; ++k)
        ASSERT_NEAR (envelope[static_cast<size_t> (11024 + k)], 1.0 - std::exp (-k / timeConstant), 2.0e-5) << "open for " << k;

    // The rise ends on exactly 1.
    EXPECT_EQ (envelope[11025 + 2000], 1.0f);

    const float* y = signal.channel (0);
    EXPECT_NEAR (rms (y, 11025 + 2000, 11025 + 6000), 0.5 / std::sqrt (2.0), 0.01);
    EXPECT_LT (rms (y, 11025 + 6600, 2 * 11025), 1.0e-3);
}

TEST (RiserEngineChain, WidthScalesTheSideAbove150HertzAndFadesItsLowBandFromWidth1To1Point25)
{
    struct Case { float width; double frequency; };
    const Case cases[] = { { 1.0f, 60.0 }, { 1.0f, 2000.0 }, { 0.5f, 60.0 }, { 0.5f, 2000.0 }, { 1.25f, 60.0 },
                           { 1.1f, 100.0 }, { 2.0f, 60.0 }, { 2.0f, 2000.0 }, { 2.5f, 300.0 } };

    for (const auto& c : cases)
    {
        PresetParams p = neutralPreset();
        p[MacroTarget::stereoWidth] = flat (c.width);
        RiserEngine engine;
        prepareActive (engine, p, 2);

        // The left channel alone: equal mid and side before the width stage.
        Signal signal (2, 88200);
        signal.sine (0, 0.3f, c.frequency, 44100.0);
        run (engine, signal, 256);

        std::vector<float> mid, side;

        for (int i = 0; i < signal.size(); ++i)
        {
            mid.push_back (0.5f * (signal.channel (0)[i] + signal.channel (1)[i]));
            side.push_back (0.5f * (signal.channel (0)[i] - signal.channel (1)[i]));
        }

        const int start = 44100;
        const int length = 44100; // a whole number of periods for every frequency above
        const auto measured = phasor (side.data(), start, length, c.frequency, 44100.0)
                            / phasor (mid.data(), start, length, c.frequency, 44100.0);

        const double t = std::clamp (4.0 * (c.width - 1.0), 0.0, 1.0);
        const auto low = analogLowPassResponse (150.0, 0.70710677, c.frequency, 44100.0);
        const auto expected = (1.0 - t) * low + static_cast<double> (c.width) * (1.0 - low);

        EXPECT_NEAR (std::abs (measured - expected), 0.0, 1.0e-3) << "width " << c.width << " at " << c.frequency << " Hz";
    }
}

TEST (RiserEngineChain, MonoSkipsTheWidthStage)
{
    auto render = [] (float width)
    {
        PresetParams p = neutralPreset();
        p[MacroTarget::stereoWidth] = flat (width);
        RiserEngine engine;
        prepareActive (engine, p, 1);
        Signal signal (1, 4096);
        signal.noise (0.5f);
        run (engine, signal, 128);
        return signal;
    };

    const Signal unchanged = render (1.0f);
    const Signal wide = render (2.5f);
    EXPECT_EQ (firstDifference (unchanged, wide, 0), -1);
}

TEST (RiserEngineChain, EchoArrivesAfterTheTempoSyncedDelay)
{
    // 1/8D at 120 bpm and 48 kHz: 0.375 s, 18000 samples.
    PresetParams p = neutralPreset();
    p[MacroTarget::delayMix] = flat (1.0f);
    p.delayDivision = static_cast<int> (DelayDivision::eighthDotted);
    RiserEngine engine;
    prepareActive (engine, p, 1, 48000.0);

    Signal signal (1, 24000);
    signal.channel (0)[0] = 0.5f;
    run (engine, signal, 480);

    const float* y = signal.channel (0);
    const auto loudest = std::max_element (y + 1000, y + 24000, [] (float a, float b) { return std::abs (a) < std::abs (b); });
    const int echoAt = static_cast<int> (loudest - y);
    EXPECT_GE (echoAt, 18000);
    EXPECT_LE (echoAt, 18010); // the repeat's 300 Hz..8 kHz band filter smears it by a few samples
    EXPECT_LT (rms (y, 6000, 17990), 1.0e-4);
}

TEST (RiserEngineChain, StoppedTransportFadesTheNoiseOutOver50Milliseconds)
{
    PresetParams p = neutralPreset();
    p[MacroTarget::noiseLevel] = flat (0.5f);
    RiserEngine engine;
    prepareActive (engine, p, 2);

    const int stopAt = 4410;
    const int fade = 2205;
    Signal signal (2, 20000);
    run (engine, signal, 64, 0, stopAt);
    EXPECT_GT (rms (signal.channel (0), 0, stopAt), 0.05);

    engine.setTransportRunning (false);
    run (engine, signal, 64, stopAt, signal.size());

    for (int c = 0; c < 2; ++c)
    {
        const float* y = signal.channel (c);
        const double early = rms (y, stopAt, stopAt + fade / 10);
        const double late = rms (y, stopAt + fade * 9 / 10, stopAt + fade - 1);
        EXPECT_GT (early, 5.0 * late) << "channel " << c;
        EXPECT_GT (late, 0.0);
        EXPECT_NE (y[stopAt + fade - 2], 0.0f);

        for (int i = stopAt + fade - 1; i < signal.size(); ++i)
            ASSERT_EQ (y[i], 0.0f) << "channel " << c << " sample " << i;
    }

    // The rest of the chain carries on: a tone still passes at its level.
    Signal tone (2, 8820);
    tone.sine (0, 0.5f, 1000.0, 44100.0).sine (1, 0.5f, 1000.0, 44100.0);
    run (engine, tone, 64);
    EXPECT_NEAR (std::abs (phasor (tone.channel (0), 4410, 4410, 1000.0, 44100.0)), 0.5, 0.005);

    // Restarting opens it again.
    engine.setTransportRunning (true);
    Signal restarted (2, 8820);
    run (engine, restarted, 64);
    EXPECT_GT (rms (restarted.channel (0), 4410, 8820), 0.05);
}

//==============================================================================
TEST (RiserEngineSafety, APresetMorphMidStreamMovesNoFasterThanTheRampsAllow)
{
    // Two blocks far apart in gain, filter, shelves, drive, width, delay time and reverb; no
    // noise or stutter, whose own steps would hide a jump.
    PresetParams from = neutralPreset();
    from[MacroTarget::outputGain] = flat (-12.0f);
    from[MacroTarget::hpCutoff] = flat (20.0f);
    from[MacroTarget::stereoWidth] = flat (0.5f);
    from[MacroTarget::delayMix] = flat (0.3f);
    from[MacroTarget::delayFeedback] = flat (0.3f);

    PresetParams to = from;
    to[MacroTarget::outputGain] = flat (6.0f);
    to[MacroTarget::hpCutoff] = flat (150.0f);
    to[MacroTarget::hpResonance] = flat (2.0f);
    to[MacroTarget::lowShelfGain] = flat (6.0f);
    to[MacroTarget::highShelfGain] = flat (-6.0f);
    to[MacroTarget::driveAmount] = flat (0.3f);
    to[MacroTarget::stereoWidth] = flat (2.0f);
    to[MacroTarget::reverbMix] = flat (0.3f);
    to.delayDivision = static_cast<int> (DelayDivision::quarter);
    to.hpSlope24 = false;
    to.pingPong = 1.0f;

    const int switchAt = 22050;
    const int length = 44100;

    auto largestStep = [] (const Signal& s, int start, int end)
    {
        float largest = 0.0f;

        for (int c = 0; c < 2; ++c)
            for (int i = start + 1; i < end; ++i)
                largest = std::max (largest, std::abs (s.channel (c)[i] - s.channel (c)[i - 1]));

        return largest;
    };

    auto steady = [&] (const PresetParams& params)
    {
        RiserEngine engine;
        prepareActive (engine, params, 2);
        Signal s (2, length);
        s.sine (0, 0.4f, 110.0, 44100.0).sine (1, 0.3f, 165.0, 44100.0);
        run (engine, s, 512);
        return largestStep (s, switchAt, length);
    };

    RiserEngine engine;
    prepareActive (engine, from, 2);
    Signal s (2, length);
    s.sine (0, 0.4f, 110.0, 44100.0).sine (1, 0.3f, 165.0, 44100.0);
    run (engine, s, 512, 0, switchAt + 100);
    engine.setPresetParams (to);
    run (engine, s, 512, switchAt + 100, length);

    const float bound = 1.2f * std::max (steady (from), steady (to));
    EXPECT_LT (largestStep (s, switchAt, switchAt + 4410), bound);
}

TEST (RiserEngineSafety, LoudNoiseAtFullIntensityStaysUnderTheSoftClip)
{
    PresetParams extreme = neutralPreset();
    extreme[MacroTarget::hpCutoff] = line (20.0f, 20000.0f);
    extreme[MacroTarget::hpResonance] = line (0.5f, 5.0f);
    extreme[MacroTarget::lowShelfGain] = line (0.0f, 24.0f);
    extreme[MacroTarget::highShelfGain] = line (0.0f, 24.0f);
    extreme[MacroTarget::delayMix] = line (0.0f, 1.0f);
    extreme[MacroTarget::delayFeedback] = line (0.0f, 0.9f);
    extreme[MacroTarget::reverbMix] = line (0.0f, 1.0f);
    extreme[MacroTarget::reverbSize] = line (0.0f, 1.0f);
    extreme[MacroTarget::stereoWidth] = line (1.0f, 2.5f);
    extreme[MacroTarget::outputGain] = line (0.0f, 6.0f);
    extreme[MacroTarget::noiseLevel] = line (0.0f, 0.75f);
    extreme[MacroTarget::stutterDepth] = line (0.0f, 1.0f);
    extreme[MacroTarget::stutterRate] = line (0.0f, 3.0f);
    extreme[MacroTarget::driveAmount] = line (0.0f, 1.5f);
    extreme[MacroTarget::pitchSemis] = line (0.0f, 12.0f);
    extreme.pingPong = 1.0f;

    PresetParams downward = extreme;
    downward[MacroTarget::lowShelfGain] = line (0.0f, -24.0f);
    downward[MacroTarget::stereoWidth] = line (1.0f, 0.0f);
    downward[MacroTarget::pitchSemis] = line (0.0f, -12.0f);
    downward.hpSlope24 = false;

    for (const auto& params : { warehouseSiren(), extreme, downward })
    {
        for (int channels : { 1, 2 })
        {
            RiserEngine engine;
            engine.tailsRing = true;
            prepareActive (engine, params, channels, 44100.0, 1.0f, allAmounts (1.5f));

            Signal signal (channels, 3 * 44100);
            signal.noise (10.0f);
            run (engine, signal, 500);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < signal.size(); ++i)
                    ASSERT_LE (std::abs (signal.channel (c)[i]), clipCeiling) << channels << " channels, sample " << i;
        }
    }
}

TEST (RiserEngineSafety, HostileControlsNeverReachTheOutput)
{
    PresetParams poisoned = warehouseSiren();
    poisoned[MacroTarget::hpCutoff] = flat (nan);
    poisoned[MacroTarget::lowShelfGain] = flat (inf);
    poisoned[MacroTarget::highShelfGain] = flat (-inf);
    poisoned[MacroTarget::delayFeedback] = flat (nan);
    poisoned[MacroTarget::reverbSize] = flat (nan);
    poisoned[MacroTarget::pitchSemis] = line (-3.0e38f, 3.0e38f);
    poisoned[MacroTarget::stereoWidth] = flat (inf);
    poisoned[MacroTarget::driveAmount] = { 0.0f, 1.0f, CurveShape::exponential, 0.0f, 1.0f, 1.0e30f };
    poisoned[MacroTarget::stutterDepth] = flat (1.0f);
    poisoned[MacroTarget::stutterRate] = flat (3.0f);
    poisoned.pingPong = nan;
    poisoned.reverbDamping = inf;

    RiserEngine engine;
    engine.tailsRing = true;
    prepareActive (engine, warehouseSiren(), 2, 44100.0, 1.0f, allAmounts (1.5f));

    Signal signal (2, 20 * 4096);
    signal.noise (1.0f);
    signal.channel (0)[5000] = 1.0e30f;
    const Signal input = signal;

    struct Step { int block; std::function<void (RiserEngine&)> apply; };
    const Step steps[] = {
        { 1, [] (RiserEngine& e) { e.setIntensity (nan); } },
        { 2, [] (RiserEngine& e) { e.setIntensity (0.8f); e.setAmounts ({ nan, inf, -inf, nan, inf, -inf, nan, inf, -inf }); } },
        { 3, [] (RiserEngine& e) { e.setTempo (std::nan ("")); e.setPlayPosition (HUGE_VAL, true); } },
        { 4, [&] (RiserEngine& e) { e.setPresetParams (poisoned); } },
        { 6, [] (RiserEngine& e) { e.setPlayPosition (-1.0e-300, true); e.setTempo (1.0e300); } },
        { 8, [] (RiserEngine& e) { e.setIntensity (inf); } },
        { 9, [] (RiserEngine& e) { e.setIntensity (1.0f); e.setPlayPosition (1.0e18, true); } },
        { 12, [] (RiserEngine& e) { e.setPresetParams (warehouseSiren()); e.setAmounts (allAmounts (1.5f)); } },
    };

    for (int block = 0; block < 20; ++block)
    {
        for (const auto& step : steps)
            if (step.block == block)
                step.apply (engine);

        run (engine, signal, 333, block * 4096, (block + 1) * 4096);
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < signal.size(); ++i)
            ASSERT_TRUE (isNormalOrZero (signal.channel (c)[i])) << "channel " << c << " sample " << i << ": " << signal.channel (c)[i];

    // Back on sane controls, the engine sounds again, clipped as always.
    EXPECT_GT (rms (signal.channel (0), 18 * 4096, 20 * 4096), 0.01);

    for (int i = 18 * 4096; i < signal.size(); ++i)
        ASSERT_LE (std::abs (signal.channel (0)[i]), clipCeiling);
}

TEST (RiserEngineSafety, DecayingAndTinyInputsLeaveNoSubnormals)
{
    RiserEngine engine;
    engine.tailsRing = true;
    prepareActive (engine, warehouseSiren(), 2, 44100.0, 1.0f, allAmounts (1.5f));
    engine.setTransportRunning (false); // no noise: the tails decay towards nothing

    Signal signal (2, 10 * 44100);
    signal.noise (0.5f);

    for (int c = 0; c < 2; ++c)
        for (int i = 4410; i < signal.size(); ++i)
            signal.channel (c)[i] = (i % 7 == 0) ? std::numeric_limits<float>::denorm_min() * static_cast<float> (i % 1000) : 0.0f;

    run (engine, signal, 256);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < signal.size(); ++i)
            ASSERT_TRUE (isNormalOrZero (signal.channel (c)[i])) << "channel " << c << " sample " << i;
}

TEST (RiserEngineSafety, ProcessingNeverAllocates)
{
    for (int channels : { 1, 2 })
    {
        RiserEngine engine;
        engine.tailsRing = true;
        engine.prepare (48000.0, channels);

        Signal signal (channels, 48000);
        signal.noise (0.5f);
        std::size_t allocations = 0;

        auto processBlocks = [&] (int from, int to)
        {
            tovalix::test::ScopedAllocationCounter counter;
            run (engine, signal, 441, from, to);
            allocations += counter.getCount();
        };

        processBlocks (0, 4800);                    // idle
        engine.setIntensity (0.7f);
        processBlocks (4800, 9600);                 // activation and active
        engine.setPresetParams (warehouseSiren());  // morph
        engine.setAmounts (allAmounts (1.5f));
        processBlocks (9600, 19200);
        engine.setIntensity (0.0f);                 // tails, fade, reset
        processBlocks (19200, 48000);

        EXPECT_EQ (allocations, 0u) << channels << " channels";
    }
}
} // namespace
