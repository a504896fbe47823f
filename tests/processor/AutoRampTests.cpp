// The auto-ramp's value and state, block by block, against hand-computed positions.
#include "processor/AutoRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
AutoRampSettings settings (int bars, double beatsPerBar = 4.0, int curve = 0)
{
    AutoRampSettings s;
    s.bars = bars;
    s.beatsPerBar = beatsPerBar;
    s.curve = curve;
    return s;
}

TEST (AutoRamp, FirstBlockValues)
{
    struct Case
    {
        const char* what;
        AutoRampSettings settings;
        double ppq;
        float expected;
        double expectedStart;
    };

    const Case cases[] = {
        { "one beat into a 4/4 bar, linear", settings (8), 5.0, 1.0f / 32.0f, 4.0 },
        { "one beat into a 4/4 bar, late surge", settings (8, 4.0, 1), 5.0, 0.0009765625f, 4.0 },
        { "on a bar line", settings (4), 8.0, 0.0f, 8.0 },
        { "a hair before a bar line", settings (4), 8.0 - 1.0e-10, 0.0f, 8.0 },
        { "count-in before bar 1", settings (4), -4.0, 0.0f, -4.0 },
        { "inside a count-in bar", settings (4), -3.0, 1.0f / 16.0f, -4.0 },
        { "6/8: three quarter notes a bar", settings (4, 3.0), 4.5, 1.5f / 12.0f, 3.0 },
        { "7/8", settings (4, 3.5), 8.0, 1.0f / 14.0f, 7.0 },
        { "no bars counts as one bar", settings (0), 2.0, 0.5f, 0.0 },
        { "no time signature counts as 4/4", settings (4, 0.0), 6.0, 2.0f / 16.0f, 4.0 },
    };

    for (const auto& c : cases)
    {
        AutoRampState ramp;
        EXPECT_FLOAT_EQ (ramp.advance (true, c.ppq, c.settings), c.expected) << c.what;
        EXPECT_TRUE (ramp.armed) << c.what;
        EXPECT_FALSE (ramp.done) << c.what;
        EXPECT_DOUBLE_EQ (ramp.startPpq, c.expectedStart) << c.what;
    }
}

TEST (AutoRamp, RisesOverItsBarsThenStaysAtZero)
{
    struct Case
    {
        int curve;
        float halfWay;
    };

    for (const auto& c : { Case { 0, 0.5f }, Case { 1, 0.25f } })
    {
        AutoRampState ramp;
        const auto s = settings (8, 4.0, c.curve);

        EXPECT_FLOAT_EQ (ramp.advance (true, 0.0, s), 0.0f);
        EXPECT_FLOAT_EQ (ramp.advance (true, 16.0, s), c.halfWay);
        EXPECT_LT (ramp.advance (true, 31.999, s), 1.0f);
        EXPECT_FALSE (ramp.done);
        EXPECT_DOUBLE_EQ (ramp.getEndPpq (s), 32.0);

        // The end exactly at a block's start finishes the ramp.
        EXPECT_EQ (ramp.advance (true, 32.0, s), 0.0f);
        EXPECT_TRUE (ramp.done);

        // The host keeps playing, or loops back to a point after the start: still finished.
        EXPECT_EQ (ramp.advance (true, 40.0, s), 0.0f);
        EXPECT_EQ (ramp.advance (true, 8.0, s), 0.0f);
        EXPECT_TRUE (ramp.done);
    }
}

TEST (AutoRamp, RestartsWhenTheHostJumpsBackOrStops)
{
    const auto s = settings (4);
    AutoRampState ramp;

    ramp.advance (true, 9.0, s); // arms at 8
    EXPECT_FLOAT_EQ (ramp.advance (true, 10.0, s), 2.0f / 16.0f);

    // A loop back to a point after the start follows the position back.
    EXPECT_FLOAT_EQ (ramp.advance (true, 9.0, s), 1.0f / 16.0f);

    ramp.advance (true, 24.0, s);
    EXPECT_TRUE (ramp.done);

    // Back before the start while finished: restarts at the bar of the new position.
    EXPECT_FLOAT_EQ (ramp.advance (true, 5.0, s), 1.0f / 16.0f);
    EXPECT_DOUBLE_EQ (ramp.startPpq, 4.0);
    EXPECT_FALSE (ramp.done);

    // Stop, then play again elsewhere: starts afresh at that bar.
    EXPECT_EQ (ramp.advance (false, 6.0, s), 0.0f);
    EXPECT_FALSE (ramp.armed);
    EXPECT_FLOAT_EQ (ramp.advance (true, 42.0, s), 2.0f / 16.0f);
    EXPECT_DOUBLE_EQ (ramp.startPpq, 40.0);

    // Cleared half-way (the switch turned off), then advanced again while playing.
    ramp.clear();
    EXPECT_FLOAT_EQ (ramp.advance (true, 45.0, s), 1.0f / 16.0f);
    EXPECT_DOUBLE_EQ (ramp.startPpq, 44.0);
}

TEST (AutoRamp, PositionThatIsNotANumberCountsAsStopped)
{
    const auto s = settings (4);

    for (const double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity() })
    {
        AutoRampState ramp;
        ramp.advance (true, 2.0, s);

        const float v = ramp.advance (true, bad, s);
        EXPECT_EQ (v, 0.0f);
        EXPECT_FALSE (ramp.armed);
        EXPECT_TRUE (std::isfinite (ramp.startPpq));
    }
}
} // namespace
