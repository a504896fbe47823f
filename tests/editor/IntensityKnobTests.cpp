/*
 * Checks the knob that edits the intensity parameter: it takes its value from the parameter when
 * built and whenever the parameter changes, and it writes snapped values back from drags, wheel
 * steps and double clicks inside begin/end gestures. The fixture builds a LayoutHost, takes its
 * "intensity" parameter, makes a 210 × 210 knob on it and attaches a ParameterRecorder that counts
 * value changes and gestures. setParameter clears those counts after each host-side change, so
 * later checks see only what the knob itself sent. The display, geometry and tick-colour
 * calculations are checked through the static helpers in IntensityKnobTestAccess, apart from
 * painting. The paint tests then check pixels of component snapshots.
 */
#include "editor/IntensityKnob.h"
#include "helpers/ParameterRecorder.h"
#include "helpers/LayoutHost.h"

#include "MouseEvents.h"
#include "PixelChecks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zuvo
{
// Gathers read access to the knob's value, drag flag and static layout helpers, so the tests below
// reach them only through Access.
struct IntensityKnobTestAccess
{
    static float value (const IntensityKnob& knob) { return knob.value; }
    static bool dragging (const IntensityKnob& knob) { return knob.dragging; }
    static auto geometry (float width, float height) { return IntensityKnob::getGeometry (width, height); }
    static auto displayState (bool rampRunning, float rampValue, float value) { return IntensityKnob::getDisplayState (rampRunning, rampValue, value); }
    // Feeds the knob's own ramp flag, ramp value and value into getDisplayState, so the result is
    // what the knob itself would show.
    static auto displayState (const IntensityKnob& knob) { return IntensityKnob::getDisplayState (knob.rampRunning, knob.rampValue, knob.value); }
    static juce::Colour tickColour (const GenreTheme& t, int tick, float shown) { return IntensityKnob::getTickColour (t, tick, shown); }
    // Chains getAngle and getPointOnCircle, so a proportion along the sweep maps straight to a
    // point. The geometry test expects 0 at lower left, 0.5 at the top and 1 at lower right.
    static juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float proportion)
    {
        return IntensityKnob::getPointOnCircle (centre, radius, IntensityKnob::getAngle (proportion));
    }
};
} // namespace zuvo

namespace
{
using zuvo::findGenreTheme;
using zuvo::IntensityKnob;
using Access = zuvo::IntensityKnobTestAccess;
using tovalix::test::LayoutHost;
using tovalix::test::ParameterRecorder;

// The tests call this modifier ctrl and use it for fine adjustment. With it a drag unit shrinks
// from 1/220 to 1/2200 and a wheel step from 0.02 to 0.002.
const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);

using tovalix::test::mouseEventAt;

juce::MouseWheelDetails wheel (float deltaX, float deltaY, bool reversed = false)
{
    // The braces zero every other field, so only the deltas and the reversal flag vary between
    // cases.
    juce::MouseWheelDetails details {};
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = reversed;
    return details;
}

class IntensityKnobTest : public ::testing::Test
{
protected:
    LayoutHost processor;
    juce::RangedAudioParameter& parameter = processor.parameter ("intensity");
    // Initialised after parameter because makeKnob reads it during member initialisation. The
    // recorder comes next, so anything the knob sends while being built goes uncounted. It is
    // destroyed first and detaches while the parameter still exists.
    std::unique_ptr<IntensityKnob> knob = makeKnob();
    ParameterRecorder recorder { parameter };

    std::unique_ptr<IntensityKnob> makeKnob()
    {
        auto k = std::make_unique<IntensityKnob> (parameter);
        // 210 × 210 is the design size the geometry test uses; mouse positions below are in the
        // knob's own coordinates, so the 195, 44 offset does not enter them.
        k->setBounds (195, 44, 210, 210);
        return k;
    }

    void setParameter (float v)
    {
        // Converts the plain value to the parameter's 0..1 form before notifying, as
        // setValueNotifyingHost expects.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (v));
        // Clearing after the host-side change keeps that change out of changesOutsideGestures. A
        // test therefore starts each check from zero counts.
        recorder.counts = {};
    }

    void down (juce::Point<float> p, juce::ModifierKeys mods = {}) { knob->mouseDown (mouseEventAt (*knob, p, mods)); }
    void drag (juce::Point<float> p, juce::ModifierKeys mods = {}) { knob->mouseDrag (mouseEventAt (*knob, p, mods)); }
    void up (juce::Point<float> p) { knob->mouseUp (mouseEventAt (*knob, p)); }
    // Every wheel event lands at 105, 105, the centre of the 210 square.
    void wheelBy (juce::MouseWheelDetails w, juce::ModifierKeys mods = {}) { knob->mouseWheelMove (mouseEventAt (*knob, { 105, 105 }, mods), w); }

    float parameterValue() const { return parameter.convertFrom0to1 (parameter.getValue()); }
};

TEST_F (IntensityKnobTest, FollowsTheParameterFromConstructionOn)
{
    setParameter (0.3f);
    // Rebuilding after the parameter is set checks that a new knob reads the current value rather
    // than starting at the default.
    knob = makeKnob();
    EXPECT_FLOAT_EQ (Access::value (*knob), 0.3f);
    EXPECT_EQ (knob->getTitle(), "Intensity");

    // automation, preset changes and restores reach the knob through the attachment
    setParameter (0.25f);
    EXPECT_FLOAT_EQ (Access::value (*knob), 0.25f);
    EXPECT_EQ (Access::displayState (*knob).valueText, "25%");
    // The change came from the parameter side, so the knob must reflect it without opening a
    // gesture of its own.
    EXPECT_EQ (recorder.counts.gestureBegins, 0);
}

TEST_F (IntensityKnobTest, DragMovesInsideOneGestureAndFollowsTheSnappedValue)
{
    struct Case
    {
        const char* what;
        juce::Point<float> to;
        juce::ModifierKeys mods;
        float expected;
    };

    // One unit of drag, snapped to the parameter's 0.0001 steps: 1/220 -> 0.0045 and, with Ctrl,
    // 1/2200 -> 0.0005. The next event continues from the snapped value.
    const Case cases[] = {
        { "one unit right", { 101, 100 }, {}, 0.0045f },
        { "one unit up", { 101, 99 }, {}, 0.0090f },
        { "one unit right with ctrl", { 102, 99 }, ctrl, 0.0095f },
        { "one unit up with ctrl", { 102, 98 }, ctrl, 0.0100f },
        { "ten units right with ctrl", { 112, 98 }, ctrl, 0.0145f },
        { "left and down cancel out", { 102, 108 }, {}, 0.0145f - 0.0909f },
    };

    down ({ 100, 100 });
    EXPECT_EQ (recorder.counts.gestureBegins, 1);

    for (const auto& c : cases)
    {
        drag (c.to, c.mods);
        // The last case works out to 0.0145 − 20/220 → −0.0764, below zero, so the expectation is
        // clamped to 0.
        EXPECT_NEAR (parameterValue(), juce::jmax (0.0f, c.expected), 1.0e-6f) << c.what;
        // The knob stores the snapped parameter value after each event, which is why each case's
        // expectation builds on the previous one.
        EXPECT_NEAR (Access::value (*knob), parameterValue(), 1.0e-7f) << c.what;
    }

    up ({ 102, 108 });
    EXPECT_EQ (recorder.counts.gestureBegins, 1);
    EXPECT_EQ (recorder.counts.gestureEnds, 1);
    EXPECT_EQ (recorder.counts.changesOutsideGestures, 0);
    EXPECT_FALSE (Access::dragging (*knob));
}

TEST_F (IntensityKnobTest, FullSweepAndReversalPastTheEnd)
{
    down ({ 50, 150 });
    // 110 + 110 units is 220, and at 1/220 per unit that is exactly 1.0.
    drag ({ 160, 150 }); // 110 right
    drag ({ 160, 40 });  // 110 up: a full sweep
    EXPECT_FLOAT_EQ (parameterValue(), 1.0f);

    drag ({ 160, -200 }); // far past the top
    EXPECT_FLOAT_EQ (parameterValue(), 1.0f);

    drag ({ 160, -199 }); // back down one unit: moves at once
    // 1 − 1/220 = 0.99545, snapped to 0.9955. The 240 units above the top were not stored, or this
    // step would still read 1.
    EXPECT_NEAR (parameterValue(), 0.9955f, 1.0e-6f);
    up ({ 160, -199 });

    EXPECT_EQ (recorder.counts.gestureBegins, 1);
    EXPECT_EQ (recorder.counts.gestureEnds, 1);
}

TEST_F (IntensityKnobTest, WheelStepsAreCompleteGesturesOfTheirOwn)
{
    struct Case
    {
        const char* what;
        juce::MouseWheelDetails details;
        juce::ModifierKeys mods;
        float change;
    };

    // Every moving case changes the value by exactly 0.02 (0.002 with ctrl), whatever the delta's
    // size. deltaY sets the sign unless it is 0, in which case deltaX does, and a reversed wheel
    // flips it.
    const Case cases[] = {
        { "large step up", wheel (0.0f, 0.5f), {}, 0.02f },
        { "tiny step up", wheel (0.0f, 0.01f), {}, 0.02f },
        { "down", wheel (0.0f, -0.3f), {}, -0.02f },
        { "horizontal only", wheel (0.3f, 0.0f), {}, 0.02f },
        { "vertical wins over horizontal", wheel (-0.3f, 0.1f), {}, 0.02f },
        { "reversed", wheel (0.0f, 0.5f, true), {}, -0.02f },
        { "fine", wheel (0.0f, 0.5f), ctrl, 0.002f },
        { "nothing", wheel (0.0f, 0.0f), {}, 0.0f },
    };

    for (const auto& c : cases)
    {
        setParameter (0.5f);
        wheelBy (c.details, c.mods);

        // A wheel event that moves the value must open and close exactly one gesture; one that
        // does not move it must open none.
        const auto moved = std::abs (c.change) > 0.0f ? 1 : 0;
        EXPECT_NEAR (parameterValue(), 0.5f + c.change, 1.0e-6f) << c.what;
        EXPECT_EQ (recorder.counts.gestureBegins, moved) << c.what;
        EXPECT_EQ (recorder.counts.gestureEnds, moved) << c.what;
        EXPECT_EQ (recorder.counts.changesOutsideGestures, 0) << c.what;
    }
}

TEST_F (IntensityKnobTest, NothingIsSentForAnUnchangedValue)
{
    setParameter (1.0f);
    // At the top, a step up would go past 1, so the value must stay put and nothing may be sent.
    wheelBy (wheel (0.0f, 1.0f));
    EXPECT_FLOAT_EQ (parameterValue(), 1.0f);

    setParameter (0.0f);
    // A reset double click while already at 0 must also send nothing.
    knob->mouseDoubleClick (mouseEventAt (*knob, { 10, 10 }));

    EXPECT_EQ (recorder.counts.valueChanges, 0);
    EXPECT_EQ (recorder.counts.gestureBegins, 0);
}

TEST_F (IntensityKnobTest, DoubleClickReturnsToZeroInOneGesture)
{
    setParameter (0.73f);
    // Double-click from 0.73 resets to 0 through a single begin, change and end.
    knob->mouseDoubleClick (mouseEventAt (*knob, { 200, 5 }));

    EXPECT_FLOAT_EQ (parameterValue(), 0.0f);
    EXPECT_EQ (Access::displayState (*knob).valueText, "0%");
    EXPECT_EQ (recorder.counts.gestureBegins, 1);
    EXPECT_EQ (recorder.counts.gestureEnds, 1);
}

TEST_F (IntensityKnobTest, WheelDuringADragJoinsTheOpenGesture)
{
    setParameter (0.5f);
    down ({ 100, 100 });
    drag ({ 101, 100 });
    wheelBy (wheel (0.0f, 1.0f));
    // 0.5 + 0.0045 from the drag, then + 0.02 from the wheel, gives 0.5245.
    EXPECT_NEAR (parameterValue(), 0.5245f, 1.0e-6f);

    drag ({ 102, 100 }); // the drag goes on from the wheel's value
    // 0.5245 + 0.0045 = 0.5290, so the drag continues from the value the wheel set rather than
    // from its own start.
    EXPECT_NEAR (parameterValue(), 0.5290f, 1.0e-6f);
    up ({ 102, 100 });

    EXPECT_EQ (recorder.counts.gestureBegins, 1);
    EXPECT_EQ (recorder.counts.gestureEnds, 1);
    // A nesting depth of 1 shows the wheel reused the drag's gesture instead of opening one inside
    // it.
    EXPECT_EQ (recorder.counts.deepestNesting, 1);
    EXPECT_EQ (recorder.counts.changesOutsideGestures, 0);
}

TEST_F (IntensityKnobTest, GesturesStayBalanced)
{
    // a release without a press ends nothing
    up ({ 5, 5 });
    EXPECT_EQ (recorder.counts.gestureEnds, 0);

    // a drag without a press sends nothing
    drag ({ 50, 5 });
    EXPECT_EQ (recorder.counts.valueChanges, 0);

    // a second button pressed during a drag does not open a second gesture
    down ({ 5, 5 });
    // The second press must not begin a gesture while one is open, so the single release balances
    // the count.
    down ({ 5, 5 });
    up ({ 5, 5 });
    EXPECT_EQ (recorder.counts.gestureBegins, 1);
    EXPECT_EQ (recorder.counts.gestureEnds, 1);
}

TEST_F (IntensityKnobTest, ClosingInTheMiddleOfADragEndsTheGesture)
{
    down ({ 100, 100 });
    drag ({ 120, 100 });
    // Destroying the knob mid-drag must end the gesture it opened. The setParameter that follows
    // then drives the parameter with the knob gone.
    knob.reset();

    EXPECT_EQ (recorder.counts.gestureBegins, 1);
    EXPECT_EQ (recorder.counts.gestureEnds, 1);
    EXPECT_EQ (recorder.counts.openGestures, 0);

    // and the parameter no longer calls into the knob
    setParameter (0.4f);
}

TEST (IntensityKnobDisplay, StateFollowsTheRampOrTheValue)
{
    struct Case
    {
        bool rampRunning;
        float rampValue, value;
        float shown;
        bool valueArc;
        int litTicks;
        const char* text;
        const char* caption;
    };

    // Ticks are numbered 0 to 24, and tick i lights once shown ≥ i/24 − 0.0001. At 0.5, ticks
    // 0..12 light, giving 13; at 0.125 = 3/24, ticks 0..3 light, giving 4. The value arc appears
    // from 0.001, not at 0.0004. While a ramp runs, shown takes the ramp value and the caption
    // reads "AUTO RAMP".
    const Case cases[] = {
        { false, 0.0f, 0.0f, 0.0f, false, 1, "0%", "INTENSITY" },
        { false, 0.0f, 0.0004f, 0.0004f, false, 1, "0%", "INTENSITY" },
        { false, 0.0f, 0.001f, 0.001f, true, 1, "0%", "INTENSITY" },
        { false, 0.0f, 0.0415f, 0.0415f, true, 1, "4%", "INTENSITY" },       // tick 1 needs 1/24 - 0.0001
        { false, 0.0f, 0.04157f, 0.04157f, true, 2, "4%", "INTENSITY" },
        { false, 0.9f, 0.5f, 0.5f, true, 13, "50%", "INTENSITY" },            // ramp stopped: its value is ignored
        { false, 0.0f, 1.0f, 1.0f, true, 25, "100%", "INTENSITY" },
        { true, 0.5f, 0.1f, 0.5f, true, 13, "50%", "AUTO RAMP" },
        { true, 0.0f, 0.8f, 0.0f, false, 1, "0%", "AUTO RAMP" },
        { false, 0.0f, 0.125f, 0.125f, true, 4, "12%", "INTENSITY" },        // roundToInt: half to even
    };

    for (const auto& c : cases)
    {
        const auto s = Access::displayState (c.rampRunning, c.rampValue, c.value);
        // Labels any failure with the case's value and, when ramping, its ramp value.
        SCOPED_TRACE (juce::String (c.value) + (c.rampRunning ? " ramp " + juce::String (c.rampValue) : juce::String()));
        EXPECT_FLOAT_EQ (s.shown, c.shown);
        EXPECT_EQ (s.drawsValueArc, c.valueArc);
        EXPECT_EQ (s.litTicks, c.litTicks);
        EXPECT_EQ (s.valueText, c.text);
        EXPECT_EQ (s.caption, c.caption);
    }
}

TEST (IntensityKnobDisplay, TicksLightFromAccentToAccent2)
{
    // Lit ticks blend from accent at tick 0 to accent2 at tick 24 by tick/24, and unlit ticks take
    // outline. Tick 13 stays unlit at 0.5 because 13/24 ≈ 0.542.
    const auto& t = findGenreTheme ("Trance");
    EXPECT_EQ (Access::tickColour (t, 0, 0.0f), t.accent);
    EXPECT_EQ (Access::tickColour (t, 1, 0.0f), t.outline);
    EXPECT_EQ (Access::tickColour (t, 24, 1.0f), t.accent2);
    EXPECT_EQ (Access::tickColour (t, 12, 1.0f), t.accent.interpolatedWith (t.accent2, 0.5f));
    EXPECT_EQ (Access::tickColour (t, 13, 0.5f), t.outline);
}

TEST (IntensityKnobDisplay, GeometryAtTheDesignSizeAndBelow)
{
    // The expected radii fit outer = smaller side / 2 − 4, track = outer − 16 and disc = outer −
    // 31. For 210 that is 101, 85 and 70.
    const auto g = Access::geometry (210.0f, 210.0f);
    EXPECT_EQ (g.centre, juce::Point<float> (105.0f, 105.0f));
    EXPECT_FLOAT_EQ (g.outerRadius, 101.0f);
    EXPECT_FLOAT_EQ (g.trackRadius, 85.0f);
    EXPECT_FLOAT_EQ (g.discRadius, 70.0f);
    EXPECT_FLOAT_EQ (g.valueFontHeight, 36.4f);
    EXPECT_FLOAT_EQ (g.captionFontHeight, 11.2f);

    const auto near = [] (juce::Rectangle<float> r, float x, float y, float w, float h)
    {
        return std::abs (r.getX() - x) < 1.0e-4f && std::abs (r.getY() - y) < 1.0e-4f
            && std::abs (r.getWidth() - w) < 1.0e-4f && std::abs (r.getHeight() - h) < 1.0e-4f;
    };
    // The value box is the disc's width, 140, starting at 105 − 70 = 35.
    EXPECT_TRUE (near (g.valueBox, 35.0f, 78.4f, 140.0f, 42.0f)) << g.valueBox.toString();
    EXPECT_TRUE (near (g.captionBox, 35.0f, 121.1f, 140.0f, 21.0f)) << g.captionBox.toString();

    // sweep ends: lower left, top, lower right
    const juce::Point<float> c { 105.0f, 105.0f };
    const auto start = Access::pointOnCircle (c, 60.0f, 0.0f);
    const auto top = Access::pointOnCircle (c, 60.0f, 0.5f);
    const auto end = Access::pointOnCircle (c, 60.0f, 1.0f);
    // 42.4264 is 60 × sin 45°, so both ends of the sweep sit 45° either side of straight down.
    EXPECT_NEAR (start.x, 105.0f - 42.4264f, 1.0e-3f);
    EXPECT_NEAR (start.y, 105.0f + 42.4264f, 1.0e-3f);
    EXPECT_NEAR (top.x, 105.0f, 1.0e-3f);
    EXPECT_NEAR (top.y, 45.0f, 1.0e-3f);
    EXPECT_NEAR (end.x, 105.0f + 42.4264f, 1.0e-3f);
    EXPECT_NEAR (end.y, 105.0f + 42.4264f, 1.0e-3f);

    // narrower than tall: the smaller side sets the radius, the centre stays in the middle
    const auto wide = Access::geometry (300.0f, 100.0f);
    EXPECT_EQ (wide.centre, juce::Point<float> (150.0f, 50.0f));
    // 100 / 2 − 4 = 46 and 46 − 31 = 15. The caption font stays at 9 even though the 0.16 × disc
    // ratio from the design size would give 2.4.
    EXPECT_FLOAT_EQ (wide.outerRadius, 46.0f);
    EXPECT_FLOAT_EQ (wide.discRadius, 15.0f);
    EXPECT_FLOAT_EQ (wide.captionFontHeight, 9.0f);

    // too small for a disc: radii stop at 0
    const auto tiny = Access::geometry (30.0f, 30.0f);
    // 30 / 2 − 4 = 11, and 11 − 16 and 11 − 31 both stop at 0 instead of going negative.
    EXPECT_FLOAT_EQ (tiny.outerRadius, 11.0f);
    EXPECT_FLOAT_EQ (tiny.trackRadius, 0.0f);
    EXPECT_FLOAT_EQ (tiny.discRadius, 0.0f);
    EXPECT_TRUE (tiny.valueBox.isEmpty());
}

TEST (IntensityKnobPaint, PointerAndTicksSitWhereTheValueSays)
{
    LayoutHost processor;
    IntensityKnob knob (processor.parameter ("intensity"));
    knob.setBounds (0, 0, 210, 210);
    const auto& t = findGenreTheme ("Classic");

    struct Case
    {
        float value;
        juce::Point<int> pointer;
        juce::Colour colour;
    };

    // The pointer dot (9 across) on radius 60: lower left at 0, top at 0.5, lower right at 1.
    const Case cases[] = {
        { 0.0f, { 63, 147 }, t.accent },
        { 0.5f, { 105, 45 }, t.accent.interpolatedWith (t.accent2, 0.5f) },
        { 1.0f, { 147, 147 }, t.accent2 },
    };

    for (const auto& c : cases)
    {
        // A running ramp makes the knob show rampValue, so each case is painted without touching
        // the parameter.
        knob.rampRunning = true;
        knob.rampValue = c.value;
        const auto image = knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f);
        // The pointer sits at 105 ± 42.43 on radius 60, which rounds to pixels 63 and 147. Its
        // colour follows the same accent-to-accent2 blend as the ticks.
        EXPECT_EQ (image.getPixelAt (c.pointer.x, c.pointer.y), c.colour) << c.value;

        // the top tick (12 of 24) at radius 97..100 above the centre
        EXPECT_EQ (image.getPixelAt (105, 6), c.value >= 0.5f ? t.accent.interpolatedWith (t.accent2, 0.5f) : t.outline) << c.value;
    }
}

TEST (IntensityKnobPaint, OddSizesAndValuesPaintWithoutFaults)
{
    LayoutHost processor;
    IntensityKnob knob (processor.parameter ("intensity"));

    // The sizes run from 1 to twice the design size, and the shown values include −0.5 and 1.5,
    // outside the sweep. Only a valid snapshot is required.
    for (const auto size : { 1, 8, 20, 40, 70, 210, 420 })
        for (const auto shown : { -0.5f, 0.0f, 0.0006f, 0.5f, 1.0f, 1.5f })
        {
            knob.setSize (size, size);
            knob.rampRunning = true;
            knob.rampValue = shown;
            EXPECT_TRUE (knob.createComponentSnapshot (knob.getLocalBounds(), true, 1.0f).isValid());
        }
}
} // namespace
