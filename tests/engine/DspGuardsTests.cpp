// The guards every unit and the engine share: limiting, the usable sample rate, phase wrapping.
#include "engine/DspGuards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr double infDouble = std::numeric_limits<double>::infinity();
constexpr double nanDouble = std::numeric_limits<double>::quiet_NaN();

// Bit patterns instead of ==, so -0 is told apart from 0 and a NaN result can match none of the
// expected values here.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

TEST (DspGuards, LimitHoldsTheRangeAndNaNLandsOnTheLowerBoundOrTheGivenValue)
{
    // NaN of either sign goes to the lower bound, or to the fourth argument when one is given;
    // infinities clamp like large values; with crossed bounds the upper one wins, so 2 and 7 in
    // [5, 3] both give 3.
    struct Case
    {
        float x, low, high, expected, expectedWithNaNValue;
    };

    // The NaN value used below is 0.25.
    const Case cases[] = {
        { 0.5f, 0.0f, 1.0f, 0.5f, 0.5f },
        { -3.0f, 0.0f, 1.5f, 0.0f, 0.0f },
        { 3.0f, 0.0f, 1.5f, 1.5f, 1.5f },
        { -inf, -24.0f, 24.0f, -24.0f, -24.0f },
        { inf, -24.0f, 24.0f, 24.0f, 24.0f },
        { nan, -24.0f, 24.0f, -24.0f, 0.25f },
        { -nan, 0.0f, 1.0f, 0.0f, 0.25f },
        { 2.0f, 5.0f, 3.0f, 3.0f, 3.0f },   // bounds crossed: the upper one wins
        { 7.0f, 5.0f, 3.0f, 3.0f, 3.0f },
        { 4.0f, 0.05f, inf, 4.0f, 4.0f },   // an open upper end
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (sameBits (limit (c.x, c.low, c.high), c.expected)) << c.x << " in [" << c.low << ", " << c.high << "]";
        EXPECT_TRUE (sameBits (limit (c.x, c.low, c.high, 0.25f), c.expectedWithNaNValue)) << c.x << " in [" << c.low << ", " << c.high << "]";
    }
}

TEST (DspGuards, UnusableSampleRatesCountAs44100AndHugeOnesAreHeldAt1MHz)
{
    struct Case
    {
        double rate, expected;
    };

    // Rates below 1000 and every non-finite rate, positive infinity included, count as 44100; only
    // finite rates above 1e6 are held at 1e6.
    const Case cases[] = {
        { 48000.0, 48000.0 }, { 1000.0, 1000.0 },   { 999.9, 44100.0 },  { 2.0, 44100.0 },
        { 0.0, 44100.0 },     { -48000.0, 44100.0 }, { nanDouble, 44100.0 }, { infDouble, 44100.0 },
        { -infDouble, 44100.0 }, { 192000.0, 192000.0 }, { 5.0e6, 1.0e6 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (sanitiseSampleRate (c.rate), c.expected) << c.rate;
}

template <typename Float>
void expectWrapsLikeFloor()
{
    // The exact x - floor (x) wherever it is below 1.
    for (Float x : { Float (0), Float (0.25), Float (0.999), Float (1), Float (2.5), Float (3.5), Float (-0.3), Float (-2.5),
                     Float (-1), Float (1234.75), Float (-98765.125), Float (4194303.5), Float (-8388607.5), Float (1.0e9),
                     Float (-3.0e12) })
    {
        // Exact equality with x - floor (x); 1.0e9 and -3.0e12 are whole numbers in both types, so
        // for them the expected result is 0.
        const Float expected = x - std::floor (x);
        EXPECT_EQ (wrapPhase (x), expected) << x;
    }

    // A hair below a whole number rounds up to exactly 1 and wraps to 0.
    const Float tiny = Float (-1.0e-20);
    // The ASSERT pins the premise that this type rounds -1e-20 - floor (-1e-20) to exactly 1;
    // wrapPhase must still return 0 so its result stays below 1.
    ASSERT_EQ (tiny - std::floor (tiny), Float (1));
    EXPECT_EQ (wrapPhase (tiny), Float (0));

    // NaN and both infinities have no fraction to keep and must wrap to 0.
    for (Float bad : { std::numeric_limits<Float>::quiet_NaN(), std::numeric_limits<Float>::infinity(),
                       -std::numeric_limits<Float>::infinity() })
        EXPECT_EQ (wrapPhase (bad), Float (0)) << bad;
}

TEST (DspGuards, PhaseWrapsToTheFractionBelowOne)
{
    expectWrapsLikeFloor<float>();
    expectWrapsLikeFloor<double>();
}
} // namespace
