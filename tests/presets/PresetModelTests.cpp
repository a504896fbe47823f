/*
 * Checks MacroCurve::map against hand-worked values for the default curves and for custom shapes,
 * for empty or single-point spans, and for extreme curvature and endpoints that must stay finite.
 * It also checks the catalogue lookups, the placeholder block and the default amounts.
 * defaultCurve reads from one cached makeDefault block.
 */
#include "presets/PresetModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The defaults are built once in a static and returned by reference, so each case reads the same
// block.
const MacroCurve& defaultCurve (MacroTarget target)
{
    static const auto defaults = PresetParams::makeDefault();
    return defaults[target];
}

TEST (MacroCurve, DefaultCurvesGiveHandComputedValues)
{
    struct Case
    {
        MacroTarget target;
        float intensity;
        float expected;
    };

    const Case cases[] = {
        { MacroTarget::hpCutoff, 0.0f, 20.0f },
        { MacroTarget::hpCutoff, 0.5f, 154.919334f }, // 20 x sqrt (60): geometric
        { MacroTarget::hpCutoff, 1.0f, 1200.0f },
        { MacroTarget::lowShelfGain, 0.5f, -9.6f },   // log with k = 4: 1 - 3/15 of the way
        { MacroTarget::reverbSize, 0.5f, 0.775f },    // smoothstep half-way
        { MacroTarget::delayMix, 0.1f, 0.0f },        // still before its onset
        { MacroTarget::delayMix, 0.55f, 0.175f },     // half-way from 0.1 to 1
    };

    // The tolerance is relative for large results such as frequencies in Hz and absolute, 1e-4,
    // for values below 1.
    for (const auto& c : cases)
        EXPECT_NEAR (defaultCurve (c.target).map (c.intensity), c.expected, 1.0e-4f * std::max (1.0f, std::abs (c.expected)))
            << getMacroTargetKey (static_cast<int> (c.target)) << " at " << c.intensity;
}

TEST (MacroCurve, ShapesGiveHandComputedValues)
{
    struct Case
    {
        MacroCurve curve;
        float intensity;
        float expected;
    };

    const Case cases[] = {
        { { 0.0f, 1.0f, CurveShape::exponential, 0.0f, 1.0f, 2.0f }, 0.5f, 1.0f / 3.0f },          // (2 - 1) / (4 - 1)
        { { 0.0f, 1.0f, CurveShape::logarithmic, 0.0f, 1.0f, 2.0f }, 0.5f, 2.0f / 3.0f },          // mirror of the above
        { { 0.0f, 1.0f, CurveShape::exponential, 0.0f, 1.0f, 1.0f }, 0.25f, 0.18920712f },         // 2^0.25 - 1
        { { 0.0f, 0.8f, CurveShape::exponential, 0.05f, 1.0f, 2.5f }, 0.525f, 0.8f * 0.29599686f }, // (2^1.25 - 1) / (2^2.5 - 1)
        { { 0.0f, 1.0f, CurveShape::sCurve, 0.0f, 1.0f, 0.0f }, 0.25f, 0.15625f },                 // (3 - 0.5) / 16
        { { 0.0f, 10.0f, static_cast<CurveShape> (9), 0.0f, 1.0f, 0.0f }, 0.3f, 3.0f },            // unknown shape: linear
        { { 10.0f, 0.0f, CurveShape::linear, 0.0f, 1.0f, 0.0f }, 0.25f, 7.5f },                    // falling
        { { 3.0f, 3.0f, CurveShape::exponential, 0.0f, 1.0f, 0.0f }, 0.6f, 3.0f },                 // flat geometric
        { { 20.0f, 1500.0f, CurveShape::exponential, 0.0f, 0.9f, 0.0f }, 0.45f, 173.20508f },      // 20 x sqrt (75)
        { { -2.0f, 6.0f, CurveShape::exponential, 0.0f, 1.0f, 0.0f }, 0.5f, -2.0f + 8.0f * 0.2f }, // negative min: k = 4
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.curve.map (c.intensity), c.expected, 2.0e-6f * std::max (1.0f, std::abs (c.expected)))
            << "shape " << static_cast<int> (c.curve.shape) << " curve " << c.curve.curve << " at " << c.intensity;
}

TEST (MacroCurve, ExponentialWithoutPositiveEndsIsNotGeometric)
{
    const MacroCurve curve { 0.0f, 1.0f, CurveShape::exponential, 0.0f, 1.0f, 0.0f };
    // Zero curvature with a zero min is not geometric, so it uses k = 4 as in the negative-min
    // case: (2^2 − 1)/(2^4 − 1) = 3/15.
    EXPECT_NEAR (curve.map (0.5f), 3.0f / 15.0f, 1.0e-6f);
}

TEST (MacroCurve, DegenerateSpans)
{
    // With onset and end both at 1 the span is empty, and every intensity up to 1 still returns
    // min.
    const MacroCurve atTop { 2.0f, 5.0f, CurveShape::linear, 1.0f, 1.0f, 0.0f };
    for (float x : { 0.0f, 0.5f, 1.0f })
        EXPECT_EQ (atTop.map (x), 2.0f);

    // A single-point span at 0.5 acts as a step: 0.5 gives min, and anything just above gives max.
    const MacroCurve step { 2.0f, 5.0f, CurveShape::linear, 0.5f, 0.5f, 0.0f };
    EXPECT_EQ (step.map (0.5f), 2.0f);
    EXPECT_EQ (step.map (0.5001f), 5.0f);
}

TEST (MacroCurve, ExtremeCurvaturesStayFinite)
{
    // Covers both tiny k, where 2^k − 1 loses precision, and huge k, where 2^k overflows float;
    // the result must stay finite and inside 0 to 1.
    for (float k : { 1.0e-9f, 1.0e-7f, 127.0f, 128.0f, 1000.0f, 3.0e38f })
        for (float t : { 0.0f, 0.25f, 0.5f, 0.999f, 1.0f })
        {
            const float v = expCurve (t, k);
            EXPECT_TRUE (std::isfinite (v)) << "k " << k << " t " << t;
            EXPECT_GE (v, 0.0f);
            EXPECT_LE (v, 1.0f);
        }

    EXPECT_EQ (expCurve (0.5f, 1.0e-9f), 0.5f); // 2^k - 1 is 0: the straight line
    // For large k, (2^(k/2) − 1)/(2^k − 1) is close to 2^(−k/2), here 2^−100.
    EXPECT_NEAR (expCurve (0.5f, 200.0f), std::exp2 (-100.0f), 1.0e-35f);
}

TEST (MacroCurve, OverflowingEndsStayFinite)
{
    const float big = std::numeric_limits<float>::max();
    // max − min overflows float here, yet the s-curve midpoint must stay finite and near 0.
    const MacroCurve wide { -big, big, CurveShape::sCurve, 0.0f, 1.0f, 0.0f };
    const MacroCurve geometric { 1.0e-30f, big, CurveShape::exponential, 0.0f, 1.0f, 0.0f };
    const MacroCurve nearTop { 2.65467799e38f, big, CurveShape::exponential, 0.0f, 1.0f, 0.0f }; // min x ratio^t rounds past max

    for (float x : { 0.1f, 0.5f, 0.9f, std::nextafter (1.0f, 0.0f) })
        for (const auto* curve : { &wide, &geometric, &nearTop })
            EXPECT_TRUE (std::isfinite (curve->map (x))) << "at " << x;

    EXPECT_NEAR (wide.map (0.5f), 0.0f, 1.0e30f);
    // The geometric midpoint is √(min × max), worked out in double as the reference.
    EXPECT_NEAR (geometric.map (0.5f), std::sqrt (1.0e-30 * static_cast<double> (big)), 1.0e-5 * std::sqrt (1.0e-30 * static_cast<double> (big)));
}

TEST (PresetModel, CataloguesAndDefaults)
{
    // Both calls return the same object, so getGenreNames hands out one shared instance.
    EXPECT_EQ (&getGenreNames(), &getGenreNames());
    EXPECT_EQ (getGenreNames().joinIntoString ("|"), "Classic|House|Techno|Trance|Dubstep|Drum & Bass|Future Bass");

    EXPECT_STREQ (getEffectKey (0), "filter");
    EXPECT_STREQ (getEffectKey (8), "pitch");
    // Effect keys exist for indices 0 to 8; any index outside that range gives an empty string
    // rather than failing.
    EXPECT_STREQ (getEffectKey (9), "");
    EXPECT_STREQ (getEffectKey (-1), "");

    // A default-constructed block is not makeDefault: every one of its curves maps to 0.
    const PresetParams placeholder;
    for (const auto& curve : placeholder.macros)
        EXPECT_EQ (curve.map (0.7f), 0.0f);

    for (float amount : makeDefaultAmounts())
        EXPECT_EQ (amount, 1.0f);
}
} // namespace
