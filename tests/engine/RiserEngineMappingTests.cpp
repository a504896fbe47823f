// The engine's controls: setters, prepare, the INTENSITY mapping and the morph between blocks.
#include "RiserEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace riser_test;

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

/** An engine prepared at 44100 Hz, stereo, active at the given INTENSITY with the given block. */
struct MappedEngine
{
    RiserEngine engine;

    // The setters run before prepare so that prepare sees them, and the prepare tests show that
    // prepare starts every smoother at its target. Targets read right after construction therefore
    // show the mapping without running any audio.
    explicit MappedEngine (const PresetParams& params, float intensity = 1.0f,
                           const EffectAmounts& amounts = makeDefaultAmounts(), double sampleRate = 44100.0)
    {
        engine.setPresetParams (params);
        engine.setAmounts (amounts);
        engine.setIntensity (intensity);
        engine.prepare (sampleRate, 2);
    }

    RiserEngineProbe::Controls targets() const { return RiserEngineProbe::targets (engine); }
};

//==============================================================================
TEST (RiserEngineSetters, IntensityIsLimitedAndNonFiniteCountsAsZero)
{
    struct Case { float given; float stored; };
    // Finite values are clamped to 0..1, and every non-finite value is stored as 0. The prior 0.7
    // shows that a stored 0 replaced the old value rather than keeping it.
    const Case cases[] = { { 0.5f, 0.5f }, { 1.2f, 1.0f }, { -0.5f, 0.0f }, { nan, 0.0f }, { inf, 0.0f }, { -inf, 0.0f } };

    for (const auto& c : cases)
    {
        RiserEngine engine;
        engine.setIntensity (0.7f);
        engine.setIntensity (c.given);
        EXPECT_EQ (RiserEngineProbe::intensity (engine), c.stored) << "given " << c.given;
    }
}

TEST (RiserEngineSetters, AmountsAreLimitedAndNonFiniteCountsAsOne)
{
    // Each of the nine amounts is clamped to 0..1.5, and NaN or either infinity becomes 1. For
    // example, -1 becomes 0 and 2 becomes 1.5.
    const EffectAmounts given { -1.0f, 2.0f, nan, inf, -inf, 0.0f, 0.7f, 1.5f, 1.0f };
    const EffectAmounts stored { 0.0f, 1.5f, 1.0f, 1.0f, 1.0f, 0.0f, 0.7f, 1.5f, 1.0f };

    RiserEngine engine;
    engine.setAmounts (given);
    EXPECT_EQ (RiserEngineProbe::amounts (engine), stored);
}

TEST (RiserEngineSetters, TempoIsLimitedAndInvalidTemposAreIgnored)
{
    struct Case { double given; double stored; };
    // Finite positive tempos are clamped to 30..300 bpm. Zero, negative and non-finite tempos
    // leave the earlier 90 unchanged.
    const Case cases[] = { { 128.0, 128.0 }, { 20.0, 30.0 }, { 400.0, 300.0 }, { 0.0, 90.0 }, { -10.0, 90.0 },
                           { std::nan (""), 90.0 }, { HUGE_VAL, 90.0 }, { -HUGE_VAL, 90.0 } };

    for (const auto& c : cases)
    {
        RiserEngine engine;
        engine.setTempo (90.0);
        engine.setTempo (c.given);
        EXPECT_EQ (RiserEngineProbe::bpm (engine), c.stored) << "given " << c.given;
    }
}

TEST (RiserEngineSetters, PlayPositionIsTakenOnlyWhilePlayingAndFinite)
{
    struct Case { double ppq; bool playing; double stored; };
    // A position is taken only while playing and only if finite; a finite negative position such
    // as -2 is accepted. Otherwise the earlier 3.0 stays in place.
    const Case cases[] = { { 8.5, true, 8.5 }, { 8.5, false, 3.0 }, { std::nan (""), true, 3.0 },
                           { HUGE_VAL, true, 3.0 }, { -2.0, true, -2.0 } };

    for (const auto& c : cases)
    {
        RiserEngine engine;
        engine.setPlayPosition (3.0, true);
        engine.setPlayPosition (c.ppq, c.playing);
        EXPECT_EQ (RiserEngineProbe::beatPosition (engine), c.stored) << "ppq " << c.ppq << " playing " << c.playing;
    }
}

//==============================================================================
TEST (RiserEnginePrepare, ChannelCountIsLimitedToOneOrTwo)
{
    struct Case { int given; int prepared; };

    // Zero and negative counts become 1, and counts above 2 become 2.
    for (const auto& c : { Case { 0, 1 }, Case { -3, 1 }, Case { 1, 1 }, Case { 2, 2 }, Case { 3, 2 } })
    {
        RiserEngine engine;
        engine.prepare (48000.0, c.given);
        EXPECT_EQ (RiserEngineProbe::numChannels (engine), c.prepared) << "given " << c.given;
    }
}

TEST (RiserEnginePrepare, UnusableSampleRatesCountAs44100)
{
    // Rates below 1000 Hz and non-finite rates fall back to 44100. The tail hold then becomes 4410
    // samples, a tenth of a second at that rate.
    for (double rate : { 0.0, -48000.0, 500.0, 999.0, std::nan (""), HUGE_VAL })
    {
        RiserEngine engine;
        engine.setIntensity (1.0f);
        engine.prepare (rate, 2);
        EXPECT_EQ (RiserEngineProbe::sampleRate (engine), 44100.0) << "given " << rate;
        EXPECT_EQ (RiserEngineProbe::tailHoldSamples (engine), 4410);

        // The engine runs on those lines: a first block neither crashes nor produces garbage.
        Signal signal (2, 512);
        signal.noise (0.5f);
        run (engine, signal, 512);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < signal.size(); ++i)
                ASSERT_TRUE (std::isfinite (signal.channel (c)[i]));
    }

    // 1000 Hz is the lowest rate kept as given.
    RiserEngine engine;
    engine.prepare (1000.0, 2);
    EXPECT_EQ (RiserEngineProbe::sampleRate (engine), 1000.0);
}

TEST (RiserEnginePrepare, StartsActiveFromTheActivityThresholdWithEverySmootherAtItsTarget)
{
    {
        // 0.001 is the activity threshold. Just below it the engine stays idle with its gate at 0,
        // while at the threshold the gate opens fully and the smoothed intensity starts at the
        // value itself, with no ramp from zero.
        MappedEngine below (PresetParams::makeDefault(), 0.0009f);
        EXPECT_TRUE (below.engine.isIdle());
        EXPECT_EQ (RiserEngineProbe::gate (below.engine), 0.0f);
    }

    MappedEngine at (PresetParams::makeDefault(), 0.001f);
    EXPECT_FALSE (at.engine.isIdle());
    EXPECT_EQ (RiserEngineProbe::gate (at.engine), 1.0f);
    EXPECT_EQ (RiserEngineProbe::smoothedIntensity (at.engine), 0.001f);

    const auto targets = at.targets().smoothed();
    const auto current = RiserEngineProbe::current (at.engine).smoothed();

    // Right after prepare, each smoother must already sit on its target, so the first block has no
    // glide.
    for (size_t i = 0; i < targets.size(); ++i)
        EXPECT_EQ (current[i], targets[i]) << "smoother " << i;

    // The default block's cutoff at INTENSITY 0.001: 20 x 60^0.001.
    EXPECT_NEAR (at.targets().cutoff, 20.0 * std::pow (60.0, 0.001), 1.0e-3);
}

//==============================================================================
TEST (RiserEngineMapping, DefaultBlockAtFullIntensity)
{
    // With INTENSITY 1 and default amounts, each target is the end value of its curve in the
    // default block.
    MappedEngine m (PresetParams::makeDefault(), 1.0f);
    const auto t = m.targets();

    EXPECT_FLOAT_EQ (t.cutoff, 1200.0f);
    EXPECT_FLOAT_EQ (t.resonance, 1.6f);
    EXPECT_FLOAT_EQ (t.slope, 1.0f);
    EXPECT_FLOAT_EQ (t.lowShelfDb, -12.0f);
    EXPECT_FLOAT_EQ (t.highShelfDb, 4.0f);
    EXPECT_FLOAT_EQ (t.delayMix, 0.35f);
    EXPECT_FLOAT_EQ (t.delayFeedback, 0.55f);
    EXPECT_FLOAT_EQ (t.reverbMix, 0.45f);
    EXPECT_FLOAT_EQ (t.reverbSize, 0.95f);
    EXPECT_FLOAT_EQ (t.width, 1.6f);
    EXPECT_NEAR (t.outputGain, 1.2589254f, 1.0e-6f); // +2 dB
    EXPECT_FLOAT_EQ (t.pingPong, 0.3f);
    EXPECT_FLOAT_EQ (t.reverbDamping, 0.4f);
    EXPECT_EQ (t.drive, 0.0f);
    EXPECT_EQ (t.noiseLevel, 0.0f);
    EXPECT_EQ (t.stutterDepth, 0.0f);
    EXPECT_EQ (t.pitch, 0.0f);

    // 1/8D at 120 bpm and 44100 Hz.
    EXPECT_FLOAT_EQ (RiserEngineProbe::delayTime (m.engine), 16537.5f);
}

TEST (RiserEngineMapping, AmountZeroFreezesScaledTargetsAtTheirIntensityZeroValues)
{
    PresetParams p = PresetParams::makeDefault();
    // These curves start away from zero so that a target frozen at its INTENSITY-zero value can be
    // told apart from a target set to zero.
    p[MacroTarget::stutterRate] = line (0.0f, 3.0f);
    p[MacroTarget::driveAmount] = line (0.2f, 1.0f);
    p[MacroTarget::pitchSemis] = line (-3.0f, 7.0f);
    p[MacroTarget::noiseLevel] = line (0.1f, 0.5f);
    p[MacroTarget::stutterDepth] = line (0.25f, 1.0f);

    // All amounts are zero at full INTENSITY, so every amount-scaled target must sit at its
    // curve's start value.
    MappedEngine m (p, 1.0f, allAmounts (0.0f));
    const auto t = m.targets();

    // 20 Hz and resonance 0.7 are the default block's start values; the wet mixes start at 0 and
    // the width at 1.
    EXPECT_EQ (t.cutoff, 20.0f);
    EXPECT_FLOAT_EQ (t.resonance, 0.7f);
    EXPECT_EQ (t.lowShelfDb, 0.0f);
    EXPECT_EQ (t.highShelfDb, 0.0f);
    EXPECT_FLOAT_EQ (t.drive, 0.2f);
    EXPECT_FLOAT_EQ (t.noiseLevel, 0.1f);
    EXPECT_FLOAT_EQ (t.stutterDepth, 0.25f);
    EXPECT_FLOAT_EQ (t.pitch, -3.0f);
    EXPECT_EQ (t.delayMix, 0.0f);
    EXPECT_FLOAT_EQ (t.delayFeedback, 0.1f);
    EXPECT_EQ (t.reverbMix, 0.0f);
    EXPECT_EQ (t.width, 1.0f);

    // Not scaled by any amount: they still follow INTENSITY.
    EXPECT_EQ (t.stutterRateIndex, 3);
    // reverbSize and outputGain stay at their INTENSITY-1 values, showing that no amount touches
    // them.
    EXPECT_FLOAT_EQ (t.reverbSize, 0.95f);
    EXPECT_NEAR (t.outputGain, 1.2589254f, 1.0e-6f);
}

TEST (RiserEngineMapping, AmountsScaleTheTravelFromIntensityZero)
{
    // Each result is start + amount x (end - start), then clamped. At amount 0.5, delay mix is 0.1
    // + 0.5 x 0.4 = 0.3 and width is 1 + 0.5 x 1 = 1.5. At amount 1.5, the shelf reaches 30 dB
    // before its ceiling and feedback reaches 0.2 + 1.5 x 0.6 = 1.1.
    PresetParams p = neutralPreset();
    p[MacroTarget::delayMix] = line (0.1f, 0.5f);
    p[MacroTarget::stereoWidth] = line (1.0f, 2.0f);
    p[MacroTarget::highShelfGain] = line (0.0f, 20.0f);
    p[MacroTarget::delayFeedback] = line (0.2f, 0.8f);

    struct Case { float amount; float delayMix; float width; float highShelf; float feedback; };
    const Case cases[] = {
        { 0.5f, 0.3f, 1.5f, 10.0f, 0.5f },
        { 1.5f, 0.7f, 2.5f, 24.0f, 0.9f }, // 30 dB and 1.1 are held at 24 dB and 0.9
    };

    for (const auto& c : cases)
    {
        MappedEngine m (p, 1.0f, allAmounts (c.amount));
        const auto t = m.targets();
        EXPECT_FLOAT_EQ (t.delayMix, c.delayMix) << "amount " << c.amount;
        EXPECT_FLOAT_EQ (t.width, c.width) << "amount " << c.amount;
        EXPECT_FLOAT_EQ (t.highShelfDb, c.highShelf) << "amount " << c.amount;
        EXPECT_FLOAT_EQ (t.delayFeedback, c.feedback) << "amount " << c.amount;
    }
}

TEST (RiserEngineMapping, FilterAmountScalesTheCutoffSweepInOctaves)
{
    PresetParams p = neutralPreset();
    // This is an exponential sweep from 20 to 2000 Hz. The filter amount scales it in octaves,
    // giving 20 x 100^amount, rather than scaling it linearly in hertz.
    p[MacroTarget::hpCutoff] = { 20.0f, 2000.0f, CurveShape::exponential, 0.0f, 1.0f, 0.0f };

    struct Case { float amount; double sampleRate; float cutoff; };
    // The ceiling is 0.45 of the sample rate: 19845 Hz at 44100. At 96000 the ceiling is 43200, so
    // 20000 passes unchanged.
    const Case cases[] = {
        { 1.0f, 44100.0, 2000.0f },
        { 0.5f, 44100.0, 200.0f },   // 20 x 100^0.5
        { 1.5f, 44100.0, 19845.0f }, // 20 x 100^1.5 = 20000, held at 0.45 x 44100
        { 1.5f, 96000.0, 20000.0f },
        { 0.0f, 44100.0, 20.0f },
    };

    for (const auto& c : cases)
    {
        EffectAmounts amounts = makeDefaultAmounts();
        amounts[static_cast<size_t> (EffectId::filter)] = c.amount;
        MappedEngine m (p, 1.0f, amounts, c.sampleRate);
        EXPECT_NEAR (m.targets().cutoff, c.cutoff, c.cutoff * 1.0e-5f) << "amount " << c.amount << " at " << c.sampleRate;
    }

    // A curve starting below 10 Hz sweeps from 10 Hz: half the octaves from 10 to 2000 Hz.
    p[MacroTarget::hpCutoff] = { 2.0f, 2000.0f, CurveShape::exponential, 0.0f, 1.0f, 0.0f };
    // With the sweep starting at 10 Hz, half the ratio 200 gives 10 x 200^0.5, about 141.4 Hz.
    EffectAmounts half = makeDefaultAmounts();
    half[static_cast<size_t> (EffectId::filter)] = 0.5f;
    MappedEngine low (p, 1.0f, half);
    EXPECT_NEAR (low.targets().cutoff, 10.0 * std::sqrt (200.0), 1.0e-3);
}

TEST (RiserEngineMapping, StutterRateRoundsHalvesAwayFromZeroWithinZeroToThree)
{
    struct Case { float curveValue; int index; };
    // Values are rounded with halves going away from zero, then clamped to 0..3. So 2.5 gives 3,
    // 1.5 gives 2, 0.49 gives 0, -0.4 clamps to 0, and NaN counts as 0.
    const Case cases[] = { { 2.5f, 3 }, { 3.7f, 3 }, { -0.4f, 0 }, { 1.5f, 2 }, { 0.49f, 0 }, { 1.2f, 1 },
                           { 100.0f, 3 }, { -100.0f, 0 }, { nan, 0 } };

    for (const auto& c : cases)
    {
        PresetParams p = neutralPreset();
        p[MacroTarget::stutterRate] = flat (c.curveValue);
        MappedEngine m (p);
        EXPECT_EQ (m.targets().stutterRateIndex, c.index) << "curve value " << c.curveValue;
    }
}

TEST (RiserEngineMapping, VolumeRideFollowsTheGainCurveWithinMinus12AndPlus6Decibels)
{
    struct Case { bool ride; float curveDb; float factor; };
    // The curve value is read in dB, clamped to -12..+6 and converted as 10^(dB/20). So -20 dB
    // gives 0.251, 10 dB gives 1.995, NaN counts as 0 dB, and with the ride off the gain stays at
    // unity.
    const Case cases[] = {
        { true, -20.0f, 0.25118864f }, { true, -6.0f, 0.50118723f }, { true, 0.0f, 1.0f },
        { true, 10.0f, 1.9952623f },   { true, nan, 1.0f },           { false, -20.0f, 1.0f },
        { false, 10.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        PresetParams p = neutralPreset();
        p[MacroTarget::outputGain] = flat (c.curveDb);
        RiserEngine engine;
        engine.setPresetParams (p);
        // volumeRide is a plain member and must be set before prepare, since prepare snaps the
        // targets.
        engine.volumeRide = c.ride;
        engine.setIntensity (1.0f);
        engine.prepare (44100.0, 2);

        if (c.ride)
            EXPECT_NEAR (RiserEngineProbe::targets (engine).outputGain, c.factor, 1.0e-6f) << c.curveDb << " dB";
        else
            EXPECT_EQ (RiserEngineProbe::targets (engine).outputGain, 1.0f) << c.curveDb << " dB";
    }
}

TEST (RiserEngineMapping, NonFiniteCurvesLandOnSafeValues)
{
    // 3.0e38 is finite but near the float limit, so interpolating or scaling between -bad and bad
    // can overflow.
    for (float bad : { nan, inf, -inf, 3.0e38f })
    {
        PresetParams p = PresetParams::makeDefault();

        for (auto& curve : p.macros)
            curve = { -bad, bad, CurveShape::exponential, 0.0f, 1.0f, 0.0f };

        p.pingPong = bad;
        p.reverbDamping = bad;

        // Mid INTENSITY with every amount at its 1.5 maximum pushes each scaled target as far as
        // the curves allow.
        MappedEngine m (p, 0.5f, allAmounts (1.5f));
        const auto t = m.targets();

        for (float v : t.smoothed())
            EXPECT_TRUE (std::isfinite (v)) << "curve ends " << bad;

        // Whatever the curves hold, the cutoff stays between 10 Hz and 0.45 x 44100, and the
        // output gain stays between roughly -12 and +6 dB as a factor.
        EXPECT_GE (t.cutoff, 10.0f);
        EXPECT_LE (t.cutoff, 19845.0f);
        EXPECT_GE (t.outputGain, 0.25f);
        EXPECT_LE (t.outputGain, 2.0f);
        EXPECT_GE (t.stutterRateIndex, 0);
        EXPECT_LE (t.stutterRateIndex, 3);
    }
}

//==============================================================================
/** Blocks told apart by their ping-pong amount. */
PresetParams blockTagged (float pingPong)
{
    PresetParams p = PresetParams::makeDefault();
    p.pingPong = pingPong;
    return p;
}

TEST (RiserEngineMorph, AnIdleEngineTakesANewBlockAtOnce)
{
    // An idle engine skips the morph: both the previous and current blocks become the new block,
    // and the morph is already complete.
    RiserEngine engine;
    engine.prepare (44100.0, 2);
    ASSERT_TRUE (engine.isIdle());

    engine.setPresetParams (blockTagged (0.9f));
    EXPECT_EQ (RiserEngineProbe::morph (engine), 1.0f);
    EXPECT_FALSE (RiserEngineProbe::morphing (engine));
    EXPECT_EQ (RiserEngineProbe::previousParams (engine).pingPong, 0.9f);
    EXPECT_EQ (RiserEngineProbe::currentParams (engine).pingPong, 0.9f);
}

TEST (RiserEngineMorph, AnActiveEngineMorphsOver30Milliseconds)
{
    // At 44100 Hz, 30 ms is 1323 samples, and the morph advances by 1/1323 per sample.
    MappedEngine m (blockTagged (0.1f), 1.0f);
    Signal signal (2, 1323);

    m.engine.setPresetParams (blockTagged (0.9f));
    EXPECT_EQ (RiserEngineProbe::morph (m.engine), 0.0f);
    EXPECT_EQ (RiserEngineProbe::previousParams (m.engine).pingPong, 0.1f);

    run (m.engine, signal, 32, 0, 1322);
    // After this run the morph is one sample short of complete, and ping-pong sits at the linear
    // blend 0.1 + 0.8 x morph.
    EXPECT_NEAR (RiserEngineProbe::morph (m.engine), 1322.0f / 1323.0f, 1.0e-5f);
    EXPECT_NEAR (RiserEngineProbe::targets (m.engine).pingPong, 0.1f + 0.8f * 1322.0f / 1323.0f, 1.0e-5f);

    run (m.engine, signal, 32, 1322, 1323);
    // The final sample lands the morph exactly on 1, with the target fully on the new block.
    EXPECT_EQ (RiserEngineProbe::morph (m.engine), 1.0f);
    EXPECT_FLOAT_EQ (RiserEngineProbe::targets (m.engine).pingPong, 0.9f);
}

TEST (RiserEngineMorph, ASecondBlockDropsTheOneBarelyFadedInAndKeepsTheOneMostlyAudible)
{
    struct Case { int samplesIntoMorph; float fadedOut; };
    // A block that arrives mid-morph restarts the morph from 0. The new faded-out block is
    // whichever of the two was more audible: at 0.33 the earlier block (0.1) is kept, and at 0.67
    // the incoming block (0.5) takes its place.
    const Case cases[] = { { 441, 0.1f },   // 10 ms: about 0.33, the block fading in is dropped
                           { 882, 0.5f } }; // 20 ms: about 0.67, it becomes the one faded out

    for (const auto& c : cases)
    {
        MappedEngine m (blockTagged (0.1f), 1.0f);
        Signal signal (2, c.samplesIntoMorph);
        m.engine.setPresetParams (blockTagged (0.5f));
        run (m.engine, signal, 32);
        EXPECT_NEAR (RiserEngineProbe::morph (m.engine), static_cast<float> (c.samplesIntoMorph) / 1323.0f, 1.0e-5f);

        m.engine.setPresetParams (blockTagged (0.9f));
        EXPECT_EQ (RiserEngineProbe::previousParams (m.engine).pingPong, c.fadedOut) << c.samplesIntoMorph;
        EXPECT_EQ (RiserEngineProbe::currentParams (m.engine).pingPong, 0.9f);
        EXPECT_EQ (RiserEngineProbe::morph (m.engine), 0.0f);
    }
}

TEST (RiserEngineMorph, TargetsBlendBothBlocksByTheMorphPosition)
{
    PresetParams from = neutralPreset();
    from[MacroTarget::reverbMix] = flat (0.2f);
    from[MacroTarget::hpCutoff] = flat (100.0f);
    from.hpSlope24 = false;
    from.reverbDamping = 0.2f;
    from.delayDivision = static_cast<int> (DelayDivision::quarter);

    PresetParams to = from;
    to[MacroTarget::reverbMix] = flat (0.6f);
    to[MacroTarget::hpCutoff] = flat (1000.0f);
    to.hpSlope24 = true;
    to.reverbDamping = 0.6f;
    to.delayDivision = static_cast<int> (DelayDivision::half);

    MappedEngine m (from, 1.0f);
    m.engine.setPresetParams (to);
    // The results below show 0.25 acting as the blend weight between the two blocks.
    RiserEngineProbe::updateTargets (m.engine, 1.0f, 0.25f);
    const auto t = RiserEngineProbe::targets (m.engine);

    // Each target is from + 0.25 x (to - from): reverb mix 0.2 + 0.1 = 0.3, damping 0.2 + 0.1 =
    // 0.3, and the 12/24 dB slope flag blends as 0 to 1.
    EXPECT_FLOAT_EQ (t.reverbMix, 0.3f);
    // A blend in octaves would give about 178 Hz here instead, 100 x 10^0.25.
    EXPECT_FLOAT_EQ (t.cutoff, 325.0f); // blended in hertz
    EXPECT_FLOAT_EQ (t.slope, 0.25f);
    EXPECT_FLOAT_EQ (t.reverbDamping, 0.3f);
}
} // namespace
