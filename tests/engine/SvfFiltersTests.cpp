/*
 * Checks the SVF filter units against two kinds of reference. The first is exact or hand-computed
 * coefficients. The second is the bilinear transform of each analogue prototype, with gains
 * measured by driving a sine through per-sample lambdas that chain SvfState::process calls the way
 * the engine does. The tests also pin down the rules the units keep: out-of-range or non-finite
 * inputs are clamped to fixed limits, decaying states are flushed to exact zero, a bad sample does
 * not stick in the state, and coefficient updates and steps never allocate.
 */
#include "engine/SvfFilters.h"

#include "BilinearResponses.h"
#include "ToneAnalysis.h"
#include "helpers/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>

namespace
{
using namespace tovalix::test;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

void expectSameCoefficients (const SvfCoefficients& actual, const SvfCoefficients& expected)
{
    EXPECT_EQ (actual.g, expected.g);
    EXPECT_EQ (actual.k, expected.k);
    EXPECT_EQ (actual.a1, expected.a1);
    EXPECT_EQ (actual.a2, expected.a2);
    EXPECT_EQ (actual.a3, expected.a3);
}

void expectFinite (const SvfCoefficients& c)
{
    for (float value : { c.g, c.k, c.a1, c.a2, c.a3 })
        EXPECT_TRUE (std::isfinite (value));
}

SvfCoefficients computed (float cutoff, float q, double sampleRate)
{
    SvfCoefficients c;
    c.compute (cutoff, q, sampleRate);
    return c;
}

//==============================================================================
TEST (SvfCoefficients, CutoffAndQAreLimited)
{
    struct Case
    {
        const char* what;
        float cutoff, q;
        double sampleRate;
        float sameCutoff, sameQ;
    };

    // Each row pairs an out-of-range input with the in-range value it must equal. The cutoff upper
    // bound is 0.49 fs (0.49 × 44100 = 21609, 0.49 × 48000 = 23520). The cutoff lower bound is 5
    // Hz, and NaN goes there too. q has a floor of 0.05, which also catches NaN.
    const Case cases[] = {
        { "2 Hz counts as 5 Hz",                       2.0f, 0.7f, 44100.0, 5.0f, 0.7f },
        { "30 kHz at 44.1 kHz counts as 0.49 fs",      30000.0f, 0.7f, 44100.0, 21609.0f, 0.7f },
        { "+inf cutoff counts as 0.49 fs",             inf, 0.7f, 48000.0, 23520.0f, 0.7f },
        { "-inf cutoff counts as 5 Hz",                -inf, 0.7f, 48000.0, 5.0f, 0.7f },
        { "NaN cutoff counts as 5 Hz",                 nan, 0.7f, 48000.0, 5.0f, 0.7f },
        { "q 0 counts as 0.05",                        1000.0f, 0.0f, 44100.0, 1000.0f, 0.05f },
        { "q 0.049 counts as 0.05",                    1000.0f, 0.049f, 44100.0, 1000.0f, 0.05f },
        { "negative q counts as 0.05",                 1000.0f, -3.0f, 44100.0, 1000.0f, 0.05f },
        { "NaN q counts as 0.05",                      1000.0f, nan, 44100.0, 1000.0f, 0.05f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectSameCoefficients (computed (c.cutoff, c.q, c.sampleRate), computed (c.sameCutoff, c.sameQ, c.sampleRate));
    }

    // With q clamped to 0.05, k comes out at 1 / 0.05 = 20.
    EXPECT_FLOAT_EQ (computed (1000.0f, 0.0f, 44100.0).k, 20.0f);
    // g is tan (pi × cutoff / fs); the 30 kHz cutoff is clamped to 0.49 fs first, so g is tan
    // (0.49 pi).
    EXPECT_NEAR (computed (30000.0f, 0.7f, 44100.0).g, 31.820516, 1.0e-4); // tan (0.49 pi) = cot (0.01 pi)
    EXPECT_NEAR (computed (11025.0f, 0.7f, 44100.0).g, 1.0, 1.0e-6);     // a quarter of the rate: tan (pi / 4)
}

TEST (SvfCoefficients, UnusableSampleRatesCountAs44100)
{
    const auto reference = computed (1000.0f, 0.7f, 44100.0);

    // Zero, small positive, negative and non-finite rates all have to give exactly the 44.1 kHz
    // coefficients.
    for (double rate : { 0.0, 2.0, 999.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        const auto c = computed (1000.0f, 0.7f, rate);
        expectFinite (c);
        expectSameCoefficients (c, reference);
    }
}

//==============================================================================
TEST (SvfState, DecayingStatesLandOnZeroWithoutPassingThroughDenormals)
{
    // A 40 Hz low-pass decays slowly, so after one impulse the state walks through ever smaller
    // values. The loop bound of two million samples leaves room for that.
    const auto c = computed (40.0f, 0.7f, 44100.0);
    SvfState state;
    state.process (1.0f, c);

    bool reachedZero = false;

    for (int n = 0; n < 2'000'000 && ! reachedZero; ++n)
    {
        const float before1 = state.s1, before2 = state.s2;
        const auto out = state.process (0.0f, c);

        // Every stored state is either exactly zero or at least 1e-15, so no denormal value ever
        // persists between steps.
        for (float s : { state.s1, state.s2 })
            EXPECT_TRUE (std::fpclassify (s) == FP_ZERO || std::abs (s) >= 1.0e-15f) << s;

        for (float y : { out.lp, out.bp, out.hp })
            ASSERT_NE (std::fpclassify (y), FP_SUBNORMAL);

        // The step that takes a state below the floor stores exactly 0.
        if (std::fpclassify (before1) != FP_ZERO && std::fpclassify (state.s1) == FP_ZERO)
        {
            // A state that is flushed must already have been below 1e-13, so the flush never cuts
            // a value that could still be heard.
            EXPECT_LT (std::abs (before1), 1.0e-13f);
        }
        if (std::fpclassify (before2) != FP_ZERO && std::fpclassify (state.s2) == FP_ZERO)
        {
            EXPECT_LT (std::abs (before2), 1.0e-13f);
        }

        reachedZero = std::fpclassify (state.s1) == FP_ZERO && std::fpclassify (state.s2) == FP_ZERO;
    }

    EXPECT_TRUE (reachedZero);
}

TEST (SvfState, ANonFiniteSampleDoesNotPoisonTheState)
{
    const auto c = computed (1000.0f, 0.7f, 44100.0);

    // Each bad value follows a nonzero state, so the filter has something to poison.
    for (float bad : { nan, inf, -inf })
    {
        SvfState state;
        state.process (0.5f, c);
        state.process (bad, c);
        state.process (0.0f, c); // an infinite state turns into NaN here and is flushed

        SvfOutputs out;
        // Four ordinary samples later, both the state and the outputs must be finite again.
        for (int n = 0; n < 4; ++n)
            out = state.process (0.25f, c);

        EXPECT_TRUE (std::isfinite (state.s1) && std::isfinite (state.s2)) << bad;
        EXPECT_TRUE (std::isfinite (out.lp) && std::isfinite (out.bp) && std::isfinite (out.hp)) << bad;
    }
}

//==============================================================================
struct HighPassCase
{
    double sampleRate;
    float cutoff, q, slope;
};

/** The engine's high-pass chain: stage 1, stage 2 on its output, blended by the slope. */
double measureHighPass (const HighPassCase& c, double frequency)
{
    TwoStageHighPass filter;
    filter.sampleRate = c.sampleRate;
    filter.setCutoff (c.cutoff, c.q);
    SvfState first, second;

    // Stage 2 filters stage 1's high-pass output. The slope then blends the two: slope 0 gives h1
    // (12 dB per octave), slope 1 gives h2 (24 dB per octave), and 0.5 lies halfway.
    return measureGain ([&] (float x)
    {
        const float h1 = first.process (x, filter.stage1).hp;
        const float h2 = second.process (h1, filter.stage2).hp;
        return h1 + (h2 - h1) * c.slope;
    }, frequency, c.sampleRate);
}

// This is the same chain in the analogue domain, prewarped to the cutoff. Stage two always uses
// the Butterworth q, whatever q stage one gets.
Complex expectedHighPass (const HighPassCase& c, double frequency)
{
    const auto s = prewarped (frequency, c.cutoff, c.sampleRate);
    const auto h1 = highPass2 (s, c.q);
    const auto h2 = h1 * highPass2 (s, butterworthQ);
    return h1 + (h2 - h1) * static_cast<double> (c.slope);
}

TEST (TwoStageHighPass, MatchesTheBilinearResponseOfItsPrototype)
{
    const HighPassCase cases[] = {
        { 44100.0, 1000.0f, 0.70710677f, 0.0f }, // 12 dB per octave
        { 44100.0, 1000.0f, 0.70710677f, 1.0f }, // 24 dB per octave
        { 48000.0, 250.0f, 2.5f, 0.0f },         // resonant
        { 48000.0, 250.0f, 2.5f, 1.0f },
        { 96000.0, 4000.0f, 0.5f, 0.5f },        // half-way blend
    };

    for (const auto& c : cases)
    {
        for (double ratio : { 0.25, 0.5, 1.0, 2.0, 8.0 })
        {
            const double frequency = c.cutoff * ratio;
            const double expectedDb = toDecibels (std::abs (expectedHighPass (c, frequency)));
            // The tolerance is 0.02 dB down to -40 dB and 0.1 dB below that, where the measured
            // tone is weak.
            EXPECT_NEAR (toDecibels (measureHighPass (c, frequency)), expectedDb, expectedDb > -40.0 ? 0.02 : 0.1)
                << c.sampleRate << " Hz, cutoff " << c.cutoff << ", q " << c.q << ", slope " << c.slope << " at " << frequency;
        }
    }
}

TEST (TwoStageHighPass, HandComputedLevels)
{
    // A Butterworth 12 dB high-pass is 3.01 dB down at its cutoff and about 24 dB down two
    // octaves below; the 24 dB version twice that at the cutoff.
    EXPECT_NEAR (toDecibels (measureHighPass ({ 44100.0, 1000.0f, 0.70710677f, 0.0f }, 1000.0)), -3.0103, 0.02);
    // 250 Hz is two octaves below the 1 kHz cutoff.
    EXPECT_NEAR (toDecibels (measureHighPass ({ 44100.0, 1000.0f, 0.70710677f, 0.0f }, 250.0)), -24.1, 0.1);
    // Two cascaded Butterworth stages, each 3.01 dB down at the cutoff, give 6.02 dB.
    EXPECT_NEAR (toDecibels (measureHighPass ({ 44100.0, 1000.0f, 0.70710677f, 1.0f }, 1000.0)), -6.0206, 0.02);
}

TEST (TwoStageHighPass, StagesShareTheCutoffAndStageTwoIsButterworth)
{
    TwoStageHighPass filter;
    filter.sampleRate = 48000.0;
    filter.setCutoff (700.0f, 3.0f);
    expectSameCoefficients (filter.stage1, computed (700.0f, 3.0f, 48000.0));
    expectSameCoefficients (filter.stage2, computed (700.0f, 0.70710677f, 48000.0));

    // NaN cutoff and q fall back to the clamp limits, 5 Hz and 0.05.
    filter.setCutoff (nan, nan);
    expectSameCoefficients (filter.stage1, computed (5.0f, 0.05f, 48000.0));
}

//==============================================================================
struct ShelfCase
{
    double sampleRate;
    float lowDb, highDb;
};

ShelfEq makeShelves (double sampleRate)
{
    // The corners as the engine sets them.
    ShelfEq eq;
    // g = tan (pi × f / fs) for the 250 Hz corner, capped at 0.49 fs; the 6 kHz corner below is
    // handled the same way.
    eq.lowG0 = static_cast<float> (std::tan (M_PI * std::min (250.0, 0.49 * sampleRate) / sampleRate));
    eq.highG0 = static_cast<float> (std::tan (M_PI * std::min (6000.0, 0.49 * sampleRate) / sampleRate));
    return eq;
}

TEST (ShelfEq, MatchesTheBilinearResponseOfItsPrototypes)
{
    const ShelfCase cases[] = {
        { 44100.0, 12.0f, 0.0f },
        { 44100.0, -24.0f, 0.0f },
        { 48000.0, 0.0f, 9.0f },
        { 48000.0, 0.0f, -18.0f },
        { 96000.0, -6.0f, 24.0f },
    };

    for (const auto& c : cases)
    {
        auto eq = makeShelves (c.sampleRate);
        eq.setGains (c.lowDb, c.highDb);

        for (double frequency : { 20.0, 100.0, 250.0, 1000.0, 6000.0, 15000.0 })
        {
            SvfState lowState, highState;
            // The low shelf mixes x with its band and low outputs to give y1. The high shelf then
            // feeds y1 through a second state and mixes with highM0, highM1 and highM2.
            const double measured = measureGain ([&] (float x)
            {
                const auto l = lowState.process (x, eq.low);
                const float y1 = x + eq.lowM1 * l.bp + eq.lowM2 * l.lp;
                const auto h = highState.process (y1, eq.high);
                return eq.highM0 * y1 + eq.highM1 * h.bp + eq.highM2 * h.lp;
            }, frequency, c.sampleRate);

            // The expected response is the product of the two prototype shelves, both at
            // Butterworth q.
            const auto expected = lowShelf (prewarped (frequency, 250.0, c.sampleRate), c.lowDb, butterworthQ)
                                * highShelf (prewarped (frequency, 6000.0, c.sampleRate), c.highDb, butterworthQ);

            EXPECT_NEAR (toDecibels (measured), toDecibels (std::abs (expected)), 0.02)
                << c.sampleRate << " Hz, shelves " << c.lowDb << " / " << c.highDb << " dB at " << frequency;
        }
    }
}

TEST (ShelfEq, ZeroDecibelsPassesTheSignalUnchanged)
{
    auto eq = makeShelves (44100.0);
    eq.setGains (7.0f, -7.0f);
    // Setting nonzero gains first means 0 dB has to overwrite the earlier multipliers rather than
    // just keep default ones.
    eq.setGains (0.0f, 0.0f);

    EXPECT_EQ (eq.lowM1, 0.0f);
    EXPECT_EQ (eq.lowM2, 0.0f);
    EXPECT_EQ (eq.highM0, 1.0f);
    EXPECT_EQ (eq.highM1, 0.0f);
    EXPECT_EQ (eq.highM2, 0.0f);

    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    SvfState lowState, highState;

    for (int n = 0; n < 4096; ++n)
    {
        const float x = noise (random);
        const auto l = lowState.process (x, eq.low);
        const float y1 = x + eq.lowM1 * l.bp + eq.lowM2 * l.lp;
        const auto h = highState.process (y1, eq.high);
        // With both M1 and M2 zero and highM0 = 1, the output must be x exactly, not merely close
        // to it.
        ASSERT_EQ (eq.highM0 * y1 + eq.highM1 * h.bp + eq.highM2 * h.lp, x) << n;
    }
}

TEST (ShelfEq, NonFiniteGainsKeepEveryCoefficientFinite)
{
    auto reference = makeShelves (44100.0);
    reference.setGains (0.0f, 0.0f);

    auto eq = makeShelves (44100.0);
    // NaN gains are treated as 0 dB, giving the same coefficients as the reference and a highM0 of
    // 1.
    eq.setGains (nan, nan);
    expectSameCoefficients (eq.low, reference.low);
    expectSameCoefficients (eq.high, reference.high);
    EXPECT_EQ (eq.highM0, 1.0f);

    // Infinite and ±1e30 dB gains must still leave every coefficient and multiplier finite.
    for (float gain : { inf, -inf, 1.0e30f, -1.0e30f })
    {
        eq.setGains (gain, gain);
        expectFinite (eq.low);
        expectFinite (eq.high);

        for (float m : { eq.lowM1, eq.lowM2, eq.highM0, eq.highM1, eq.highM2 })
            EXPECT_TRUE (std::isfinite (m)) << gain;
    }
}

//==============================================================================
TEST (NoiseSweepFilter, CentreFollowsIntensityWithUnityGain)
{
    struct Case
    {
        double sampleRate;
        float intensity;
        double centre; // hand-computed: 300 x 40^i, at most 0.45 fs
    };

    // The expected centres work out as follows. 300 × 40^0.5 ≈ 1897.37 and 300 × 40 = 12000.
    // Intensity 2 gives the same centre as intensity 1, and -1 or NaN give 300, so intensity
    // behaves as clamped to 0 to 1. At 22.05 kHz the 0.45 fs cap gives 0.45 × 22050 = 9922.5.
    const Case cases[] = {
        { 44100.0, 0.0f, 300.0 },
        { 44100.0, 0.5f, 1897.3666 },
        { 44100.0, 1.0f, 12000.0 },
        { 48000.0, 2.0f, 12000.0 },
        { 48000.0, -1.0f, 300.0 },
        { 48000.0, nan, 300.0 },
        { 22050.0, 1.0f, 9922.5 },
    };

    for (const auto& c : cases)
    {
        NoiseSweepFilter filter;
        filter.sampleRate = c.sampleRate;
        filter.setSweep (c.intensity);
        // k stays fixed at 1 / 1.4 at every intensity, which is a q of 1.4.
        EXPECT_FLOAT_EQ (filter.coefficients.k, 1.0f / 1.4f);

        for (int step = 0; step < 3; ++step)
        {
            // The gain is measured at 0.5, 1 and 1.5 times the centre.
            const double frequency = c.centre * (0.5 + 0.5 * step);
            SvfState state;
            const double measured = measureGain ([&] (float x)
            {
                // Scaling the band-pass output by k makes the peak gain 1, matching the
                // constant-peak band prototype.
                return filter.coefficients.k * state.process (x, filter.coefficients).bp;
            }, frequency, c.sampleRate);

            const double expected = std::abs (constantPeakBand (prewarped (frequency, c.centre, c.sampleRate), 1.4));
            EXPECT_NEAR (toDecibels (measured), toDecibels (expected), 0.02)
                << c.sampleRate << " Hz, intensity " << c.intensity << " at " << frequency;

            if (step == 1)
            {
                // At the centre (step 1) the linear gain must be 1 within 0.002.
                EXPECT_NEAR (measured, 1.0, 0.002);
            }
        }
    }
}

//==============================================================================
TEST (FilterUnits, CoefficientUpdatesAndStepsDoNotAllocate)
{
    // These units are built before the counter is armed, so any allocation during their setup is
    // not counted.
    auto eq = makeShelves (48000.0);
    TwoStageHighPass highPass;
    NoiseSweepFilter noise;
    SvfState state;
    float sum = 0.0f;

    // From here until the counter is destroyed, every operator new on this thread is counted.
    tovalix::test::ScopedAllocationCounter allocations;

    for (int n = 0; n < 256; ++n)
    {
        const float x = static_cast<float> (n) / 256.0f;
        highPass.setCutoff (20.0f + 1000.0f * x, 0.7f + x);
        eq.setGains (-12.0f * x, 12.0f * x);
        noise.setSweep (x);
        sum += state.process (x, highPass.stage1).hp + state.process (x, eq.low).lp;
    }

    EXPECT_EQ (allocations.getCount(), 0u);
    // Summing the outputs keeps the process calls in use and also checks that the whole sweep
    // stayed finite.
    EXPECT_TRUE (std::isfinite (sum));
}
} // namespace
