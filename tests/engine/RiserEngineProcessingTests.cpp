// The engine's audio: the idle gate, the tails hold, the chain's stages and its safety.
#include "RiserEngineTestSupport.h"
#include "ToneAnalysis.h"
#include "helpers/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace riser_test;
using namespace tovalix::test;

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

TEST (RiserEngineIdle, FallingIdleResetsEverythingAFreshEngineWouldStartWith)
{
    // Every effect at work (noise, stutter, drive, filters, delay with feedback, reverb, pitch),
    // the host playing so that both engines see the same musical position.
    PresetParams p = warehouseSiren();
    p[MacroTarget::stutterDepth] = line (0.0f, 0.8f);
    p[MacroTarget::stutterRate] = flat (2.0f);
    p[MacroTarget::delayFeedback] = flat (0.6f);
    constexpr double rate = 44100.0, bpm = 128.0;
    constexpr int block = 256;

    const auto makeEngine = [&] (RiserEngine& engine, int channels)
    {
        engine.setPresetParams (p);
        engine.setAmounts (allAmounts (1.5f));
        engine.setTempo (bpm);
        engine.prepare (rate, channels);
    };

    const auto play = [&] (RiserEngine& engine, Signal& signal, int start, int end, int hostOffset)
    {
        const int channels = signal.buffer.getNumChannels();

        for (int offset = start; offset < end; offset += block)
        {
            engine.setPlayPosition ((hostOffset + offset) * bpm / 60.0 / rate, true);
            float* pointers[2] = { signal.channel (0) + offset, channels > 1 ? signal.channel (1) + offset : nullptr };
            engine.process (pointers, channels, std::min (block, end - offset));
        }
    };

    constexpr int active = 22016, falling = 22016, again = 44032; // whole blocks

    for (int channels : { 1, 2 })
    {
        RiserEngine used;
        makeEngine (used, channels);
        Signal before (channels, active + falling);
        before.noise (0.5f, 99);
        used.setIntensity (1.0f);
        play (used, before, 0, active, 0);
        used.setIntensity (0.0f);
        play (used, before, active, active + falling, 0);
        ASSERT_TRUE (used.isIdle());

        RiserEngine fresh;
        makeEngine (fresh, channels);
        Signal afterUsed (channels, again);
        afterUsed.noise (0.5f, 7);
        Signal afterFresh = afterUsed;

        used.setIntensity (1.0f);
        fresh.setIntensity (1.0f);
        play (used, afterUsed, 0, again, active + falling);
        play (fresh, afterFresh, 0, again, active + falling);

        for (int c = 0; c < channels; ++c)
            EXPECT_EQ (firstDifference (afterUsed, afterFresh, c), -1) << channels << " channels, channel " << c;
    }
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

TEST (RiserEngineChain, AHairBeforeABeatCountsAsTheStartOfAPeriod)
{
    // -1e-20 beats wraps to a phase of 0 (open), not to 1 (ducked).
    PresetParams p = neutralPreset();
    p[MacroTarget::stutterDepth] = flat (1.0f);
    p[MacroTarget::stutterRate] = flat (3.0f);
    RiserEngine engine;
    engine.setPlayPosition (-1.0e-20, true);
    prepareActive (engine, p, 1);

    Signal signal (1, 1);
    run (engine, signal, 1);
    EXPECT_EQ (RiserEngineProbe::stutterEnvelope (engine), 1.0f);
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
// The chain measured through process against independent arithmetic. Every target is held still
// (curves with min = max) except the ones under test.

/** The gain of an engine at one frequency: the same sine on both channels, so that the width
    stage sees no side signal, for a second; the last half second is measured. The sine stays
    below the soft clip's knee at any gain under test.
*/
Complex engineResponse (RiserEngine& engine, double frequency, double sampleRate)
{
    constexpr float amplitude = 0.1f;
    const auto length = static_cast<int> (1.5 * sampleRate);
    Signal signal (2, length);
    signal.sine (0, amplitude, frequency, sampleRate).sine (1, amplitude, frequency, sampleRate);
    run (engine, signal, 128);

    const std::vector<float> out (signal.channel (0), signal.channel (0) + length);
    return fitTone (out, static_cast<size_t> (sampleRate), frequency, sampleRate) / static_cast<double> (amplitude);
}

TEST (RiserEngineChain, HighPassAndShelvesMatchTheirBilinearResponsesThroughTheEngine)
{
    struct Case
    {
        double sampleRate;
        float cutoff, q;
        bool slope24;
        float lowDb, highDb;
    };

    const Case cases[] = {
        { 44100.0, 1000.0f, 0.70710677f, false, 0.0f, 0.0f }, // 12 dB per octave
        { 44100.0, 1000.0f, 0.70710677f, true, 0.0f, 0.0f },  // 24 dB per octave
        { 48000.0, 1000.0f, 2.5f, false, 0.0f, 0.0f },        // resonant
        { 48000.0, 1000.0f, 2.5f, true, 0.0f, 0.0f },
        { 44100.0, 10.0f, 0.70710677f, true, 12.0f, -12.0f }, // the shelves, behind the lowest high-pass
        { 48000.0, 10.0f, 0.70710677f, true, -12.0f, 12.0f },
    };

    for (const auto& c : cases)
    {
        // The filters start a quarter of their travel away and are swept there while INTENSITY
        // rises from 0.5 to 1: each sample's coefficients come from the engine's lanes.
        PresetParams p = neutralPreset();
        p[MacroTarget::hpCutoff] = line (c.cutoff / 4.0f, c.cutoff);
        p[MacroTarget::hpResonance] = line (0.5f, c.q);
        p[MacroTarget::lowShelfGain] = line (0.0f, c.lowDb);
        p[MacroTarget::highShelfGain] = line (0.0f, c.highDb);
        p.hpSlope24 = c.slope24;

        const auto frequencies = c.cutoff > 100.0f ? std::vector<double> { 250.0, 500.0, 1000.0, 2000.0, 8000.0 }
                                                    : std::vector<double> { 60.0, 250.0, 1000.0, 6000.0, 15000.0 };

        for (double frequency : frequencies)
        {
            RiserEngine engine;
            prepareActive (engine, p, 2, c.sampleRate, 0.5f);
            engine.setIntensity (1.0f);

            const auto s = prewarped (frequency, c.cutoff, c.sampleRate);
            const auto stage1 = highPass2 (s, c.q);
            const auto highPass = c.slope24 ? stage1 * highPass2 (s, butterworthQ) : stage1;
            const auto expected = highPass * lowShelf (prewarped (frequency, 250.0, c.sampleRate), c.lowDb, butterworthQ)
                                * highShelf (prewarped (frequency, 6000.0, c.sampleRate), c.highDb, butterworthQ);

            EXPECT_NEAR (toDecibels (std::abs (engineResponse (engine, frequency, c.sampleRate))), toDecibels (std::abs (expected)), 0.1)
                << c.sampleRate << " Hz: high-pass " << c.cutoff << " Hz, q " << c.q << (c.slope24 ? ", 24" : ", 12")
                << " dB/oct, shelves " << c.lowDb << " / " << c.highDb << " dB, at " << frequency << " Hz";
        }
    }
}

TEST (RiserEngineChain, DriveShapesASineAsTheHandComputedShaperWithItsMakeup)
{
    constexpr double rate = 44100.0, frequency = 441.0; // 100 samples a period
    constexpr double amplitude = 0.8;

    for (double drive : { 0.3, 0.8, 1.5 })
    {
        // y = x + (tanh (pre x) x makeup - x) x mix, pre = 10^(18 d / 20), makeup = 0.5 / tanh (pre / 2).
        const double preGain = std::pow (10.0, 18.0 * drive / 20.0);
        const double makeup = 0.5 / std::tanh (0.5 * preGain);
        const double mix = std::min (1.0, 1.5 * drive);
        const auto shaper = [&] (double x) { return x + (std::tanh (preGain * x) * makeup - x) * mix; };

        // The drive is swept there from half of it while INTENSITY rises from 0.5 to 1: each
        // sample's stage comes from the engine's lanes until it settles.
        PresetParams p = neutralPreset();
        p[MacroTarget::driveAmount] = line (0.0f, static_cast<float> (drive));
        RiserEngine engine;
        prepareActive (engine, p, 2, 44100.0, 0.5f);
        engine.setIntensity (1.0f);

        Signal signal (2, 44100);
        signal.sine (0, static_cast<float> (amplitude), frequency, rate).sine (1, static_cast<float> (amplitude), frequency, rate);
        run (engine, signal, 128);

        // The shaper is odd and has no memory: the output keeps the input's phase, which the
        // 10 Hz high-pass has moved by a little.
        const std::vector<float> out (signal.channel (0), signal.channel (0) + signal.size());
        const double phase = std::arg (fitTone (out, 22050, frequency, rate));
        double worst = 0.0, sumSquares = 0.0, expectedSquares = 0.0;

        for (size_t n = 22050; n < out.size(); ++n)
        {
            const double expected = shaper (amplitude * std::sin (2.0 * M_PI * frequency * static_cast<double> (n) / rate + phase));
            worst = std::max (worst, std::abs (out[n] - expected));
            sumSquares += static_cast<double> (out[n]) * out[n];
            expectedSquares += expected * expected;
        }

        EXPECT_LT (worst, 1.0e-3) << "drive " << drive;
        EXPECT_NEAR (toDecibels (std::sqrt (sumSquares / expectedSquares)), 0.0, 0.01) << "drive " << drive;
    }
}

TEST (RiserEngineChain, PitchOfPlusAndMinus12SemitonesMovesAToneByAnOctave)
{
    constexpr double rate = 44100.0;

    for (float semitones : { 12.0f, -12.0f })
    {
        PresetParams p = neutralPreset();
        p[MacroTarget::pitchSemis] = flat (semitones);
        RiserEngine engine;
        prepareActive (engine, p, 2);

        Signal signal (2, 44100);
        signal.sine (0, 0.25f, 1000.0, rate).sine (1, 0.25f, 1000.0, rate);
        run (engine, signal, 256);
        const std::vector<float> out (signal.channel (0), signal.channel (0) + signal.size());

        // The shifter's grains make a comb of lines 50 Hz apart: the strongest lies within a
        // quarter of that of the octave.
        const auto [best, bestMagnitude] = strongestLine (out, 4410, 200.0, 4000.0, rate);

        EXPECT_NEAR (best, semitones > 0.0f ? 2000.0 : 500.0, 12.5) << semitones << " semitones";
        EXPECT_LT (toDecibels (windowedMagnitude (out, 4410, 1000.0, rate) / bestMagnitude), -20.0) << semitones << " semitones";
    }
}

//==============================================================================
/** The riser's noise worked out by hand: xorshift32 from a seed, the word read as a signed
    32-bit integer x 2^-31, through the band-pass (s / q) / (s^2 + s / q + 1) with q 1.4, unity
    gain at its centre, as a bilinear direct-form biquad in double precision, times the level.
*/
std::vector<double> handComputedNoise (std::uint32_t seed, double centre, double sampleRate, size_t length, double level)
{
    const double k = std::tan (M_PI * centre / sampleRate);
    const double kq = k / 1.4;
    const double norm = 1.0 + kq + k * k;
    const double b0 = kq / norm, a1 = 2.0 * (k * k - 1.0) / norm, a2 = (1.0 - kq + k * k) / norm;

    std::vector<double> out (length);
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    for (auto& y : out)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        const double x = static_cast<double> (static_cast<std::int32_t> (seed)) / 2147483648.0;
        const double band = b0 * (x - x2) - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = band;
        y = level * band;
    }

    return out;
}

/** Largest distance between the engine's output from sample first on and the noise worked out by hand. */
double noiseError (const Signal& signal, int channel, const std::vector<double>& expected, int first)
{
    double worst = 0.0;

    for (int n = first; n < signal.size(); ++n)
        worst = std::max (worst, std::abs (signal.channel (channel)[n] - expected[static_cast<size_t> (n)]));

    return worst;
}

constexpr std::uint32_t leftNoiseSeed = 0x9e3779b9u, rightNoiseSeed = 0x7f4a7c15u;

TEST (RiserEngineChain, NoiseRunsFromEachChannelsSeedInABandThatFollowsIntensity)
{
    struct Case
    {
        double sampleRate;
        float intensity;
        double centre; // 300 x 40^INTENSITY, at most 0.45 of the rate
    };

    const Case cases[] = {
        { 44100.0, 0.25f, 754.4466 },
        { 44100.0, 0.5f, 1897.3666 },
        { 48000.0, 1.0f, 12000.0 },
        { 22050.0, 1.0f, 9922.5 },
    };

    for (const auto& c : cases)
    {
        // Silence in: what comes out is the noise alone.
        PresetParams p = neutralPreset();
        p[MacroTarget::noiseLevel] = flat (0.25f);
        RiserEngine engine;
        prepareActive (engine, p, 2, c.sampleRate, c.intensity);
        Signal signal (2, 4096);
        run (engine, signal, 100);

        for (auto [channel, seed] : { std::pair (0, leftNoiseSeed), std::pair (1, rightNoiseSeed) })
        {
            const auto expected = handComputedNoise (seed, c.centre, c.sampleRate, 4096, 0.25);
            EXPECT_LT (noiseError (signal, channel, expected, 0), 1.0e-5)
                << c.sampleRate << " Hz, INTENSITY " << c.intensity << ", channel " << channel;
        }
    }
}

TEST (RiserEngineChain, NoiseGeneratorRunsOnWhileTheNoiseIsSilent)
{
    // The host stops for 1000 samples (noise gain 0), then plays: the noise fades in over 50 ms
    // and goes on where a generator that never paused would be, not from its seed.
    PresetParams p = neutralPreset();
    p[MacroTarget::noiseLevel] = flat (0.25f);
    RiserEngine engine;
    engine.setTransportRunning (false);
    prepareActive (engine, p, 2, 44100.0, 0.5f);

    constexpr int stopped = 1000, fadeIn = 2205;
    Signal signal (2, 8000);
    run (engine, signal, 100, 0, stopped);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (rms (signal.channel (c), 0, stopped), 0.0);

    engine.setTransportRunning (true);
    run (engine, signal, 100, stopped, signal.size());

    for (auto [channel, seed] : { std::pair (0, leftNoiseSeed), std::pair (1, rightNoiseSeed) })
    {
        const auto expected = handComputedNoise (seed, 1897.3666, 44100.0, 8000, 0.25);
        EXPECT_LT (noiseError (signal, channel, expected, stopped + fadeIn), 1.0e-5) << "channel " << channel;
    }
}

//==============================================================================
TEST (RiserEngineChain, TempoChangeWhileIntensityHoldsCrossfadesTheDelayOver30Milliseconds)
{
    // An eighth at 120 bpm is 11025 samples, at 100 bpm 13230: 2205 samples more, and 1010 Hz
    // turns by 50.5 periods over them, so the repeat flips its sign. A jump would tear the
    // waveform; the 30 ms crossfade (1323 samples) takes the repeat through 0.
    constexpr double rate = 44100.0, frequency = 1010.0, amplitude = 0.4;
    constexpr int changeAt = 25600, fadeLength = 1323;
    PresetParams p = neutralPreset();
    p[MacroTarget::delayMix] = flat (1.0f);
    p.delayDivision = static_cast<int> (DelayDivision::eighth);
    RiserEngine engine;
    engine.setTempo (120.0);
    prepareActive (engine, p, 1, rate);

    Signal signal (1, changeAt + 6000);
    signal.sine (0, static_cast<float> (amplitude), frequency, rate);
    run (engine, signal, 64, 0, changeAt);
    engine.setTempo (100.0);
    run (engine, signal, 64, changeAt, signal.size());

    // Output: the dry sine x 0.7 (a send of 1 pulls the dry down by 0.3) and the repeat through
    // the 300 Hz..8 kHz band, both behind the 10 Hz, 24 dB per octave high-pass.
    const auto w = 2.0 * M_PI * frequency / rate;
    const auto atTen = prewarped (frequency, 10.0, rate);
    const auto input = amplitude * highPass2 (atTen, butterworthQ) * highPass2 (atTen, butterworthQ);
    const auto band = highPass2 (prewarped (frequency, 300.0, rate), butterworthQ) * lowPass2 (prewarped (frequency, 8000.0, rate), butterworthQ);
    const auto dry = 0.7 * input;
    const auto before = input * band * std::polar (1.0, -w * 11025.0);
    const auto after = input * band * std::polar (1.0, -w * 13230.0);

    const float* y = signal.channel (0);
    double worstSteady = 0.0, worstFade = 0.0, largestStep = 0.0, loudest = 0.0;

    for (int n = changeAt - 4000; n < signal.size(); ++n)
    {
        const double fade = std::clamp (static_cast<double> (n - changeAt) / fadeLength, 0.0, 1.0);
        const auto phasorNow = dry + before + (after - before) * fade;
        const double error = std::abs (y[n] - (phasorNow * std::polar (1.0, w * n)).imag());

        if (n < changeAt || n > changeAt + fadeLength + 200)
            worstSteady = std::max (worstSteady, error);
        else
            worstFade = std::max (worstFade, error);

        largestStep = std::max (largestStep, static_cast<double> (std::abs (y[n] - y[n - 1])));
        loudest = std::max (loudest, std::abs (phasorNow));
    }

    EXPECT_LT (worstSteady, 1.0e-3);
    EXPECT_LT (worstFade, 5.0e-3); // the band filters smooth the fade by a few samples

    // No step larger than the loudest sine takes from one sample to the next.
    EXPECT_LT (largestStep, 1.01 * 2.0 * std::sin (w / 2.0) * loudest);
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
