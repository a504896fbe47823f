/*
 * Mouse, wheel and double-click input is clamped to 0..1 and sent through a ParameterAttachment,
 * wrapped in begin/end gesture pairs, while the attachment's callback brings host changes back
 * into value. Painting derives a Geometry from the component size and a DisplayState from the ramp
 * flags. Tick and track paths are cached in shapes and rebuilt only when the size or device scale
 * changes. The value arc and pointer are rebuilt on every paint, because they follow the shown
 * value.
 */
#include "editor/IntensityKnob.h"

#include "editor/Painting.h"

#include <algorithm>
#include <cmath>

namespace zuvo
{
using drawing::circleBounds;
using drawing::makeFont;
using drawing::withClampedAlpha;

namespace
{
    float clamp01 (float x) noexcept { return juce::jlimit (0.0f, 1.0f, x); }

    // The sweep in single precision: 3/2 pi wide, starting at -3/4 pi.
    constexpr float sweepAngle = 4.712389f;
    constexpr float startAngle = -2.3561945f;

    // Below this the value arc would be a dot under the pointer; the ticks use the same slack.
    constexpr float valueArcThreshold = 0.0005f;
    constexpr float tickSlack = 0.0001f;
} // namespace

IntensityKnob::IntensityKnob (juce::RangedAudioParameter& intensityParameter)
    : theme (&findGenreTheme ("Classic")),
      attachment (intensityParameter, [this] (float newValue) { attachmentCallback (newValue); }, nullptr)
{
    setRepaintsOnMouseActivity (false);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setTitle ("Intensity");
    // Runs the callback once with the parameter's current value, so the first paint already shows
    // it.
    attachment.sendInitialUpdate();
}

IntensityKnob::~IntensityKnob()
{
    // The window can close in the middle of a drag: never leave the host's gesture open.
    if (dragging)
        attachment.endGesture();
}

void IntensityKnob::attachmentCallback (float newValue)
{
    value = clamp01 (newValue);
    repaint();
}

void IntensityKnob::setValue (float newValue, bool asPartOfGesture)
{
    value = clamp01 (newValue);

    // A drag sends inside the gesture opened in mouseDown; a double-click or a wheel step outside
    // a drag wraps itself in its own gesture.
    if (asPartOfGesture)
        attachment.setValueAsPartOfGesture (value);
    else
        attachment.setValueAsCompleteGesture (value);

    repaint();
}

//==============================================================================
float IntensityKnob::getDragDistance (juce::Point<float> from, juce::Point<float> to) noexcept
{
    // Screen y grows downward, so upward movement counts as positive. Moving 3 right and 2 up
    // gives 5; moving 3 right and 3 down gives 0.
    return (to.x - from.x) + (from.y - to.y);
}

float IntensityKnob::getWheelChange (const juce::MouseWheelDetails& wheel, bool fine) noexcept
{
    // Uses the horizontal delta only when the vertical one is exactly zero, so sideways scrolling
    // also turns the knob; only the sign is kept.
    auto d = std::fpclassify (wheel.deltaY) == FP_ZERO ? wheel.deltaX : wheel.deltaY;

    if (wheel.isReversed)
        d = -d;

    const auto step = fine ? fineWheelStep : wheelStep;

    if (d > 0.0f)
        return step;

    return d < 0.0f ? -step : 0.0f;
}

void IntensityKnob::mouseDown (const juce::MouseEvent& e)
{
    lastDragPos = e.position;

    // A second button pressed during a drag continues the gesture that is already open.
    if (! dragging)
    {
        dragging = true;
        // Only the first button press opens a gesture; mouseUp or the destructor closes it.
        attachment.beginGesture();
    }
}

void IntensityKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto distance = getDragDistance (lastDragPos, e.position);
    lastDragPos = e.position;

    // A full sweep takes 220 units of drag, or 2200 with the command modifier. For example, 22
    // pixels to the right adds 0.1, or 0.01 when fine.
    const auto perUnit = e.mods.isCommandDown() ? 1.0f / (dragUnitsPerSweep * fineDragFactor)
                                                : 1.0f / dragUnitsPerSweep;
    setValue (value + distance * perUnit, true);
}

void IntensityKnob::mouseUp (const juce::MouseEvent&)
{
    // Any button release ends the whole drag, even if another button is still held.
    if (dragging)
        attachment.endGesture();

    dragging = false;
}

void IntensityKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    setValue (0.0f, false);
}

void IntensityKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto change = getWheelChange (wheel, e.mods.isCommandDown());

    // During a drag the host already has an open gesture: a step joins it rather than nesting.
    if (std::fpclassify (change) != FP_ZERO)
        setValue (value + change, dragging);
}

//==============================================================================
float IntensityKnob::getAngle (float proportion) noexcept
{
    return proportion * sweepAngle + startAngle;
}

juce::Point<float> IntensityKnob::getPointOnCircle (juce::Point<float> centre, float radius, float angle) noexcept
{
    // Angle 0 points straight up, because y subtracts the cosine; positive angles turn clockwise.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

IntensityKnob::Geometry IntensityKnob::getGeometry (float width, float height) noexcept
{
    // Leaves a 4-pixel margin on every side. For example, a 200 by 180 knob gives an outer radius
    // of 86, a track radius of 70 and a disc radius of 55.
    const auto w = std::max (width - 8.0f, 0.0f);
    const auto h = std::max (height - 8.0f, 0.0f);

    Geometry g;
    g.centre = { 4.0f + w / 2.0f, 4.0f + h / 2.0f };
    g.outerRadius = std::min (w, h) / 2.0f;
    g.trackRadius = std::max (g.outerRadius - 16.0f, 0.0f);
    g.discRadius = std::max (g.outerRadius - 31.0f, 0.0f);

    const auto r2 = g.discRadius;
    // With r2 = 55 the value box starts 20.9 above the centre and is 33 tall; the caption box
    // starts 12.65 below the centre, and its font height is max(8.8, 9) = 9.
    g.valueBox = { g.centre.x - r2, g.centre.y - 0.38f * r2, 2.0f * r2, 0.6f * r2 };
    g.captionBox = { g.centre.x - r2, g.centre.y + 0.23f * r2, 2.0f * r2, 0.3f * r2 };
    g.valueFontHeight = 0.52f * r2;
    g.captionFontHeight = std::max (0.16f * r2, 9.0f);
    return g;
}

bool IntensityKnob::isTickLit (int tick, float shown) noexcept
{
    // Tick i is lit when i/24 <= shown. The slack lets a value of exactly 0.5 light tick 12
    // despite rounding, so 13 ticks are lit; at 0 only tick 0 is lit.
    return static_cast<float> (tick) / static_cast<float> (numTicks - 1) <= shown + tickSlack;
}

juce::Colour IntensityKnob::getTickColour (const GenreTheme& t, int tick, float shown) noexcept
{
    if (! isTickLit (tick, shown))
        return t.outline;

    const auto f = static_cast<float> (tick) / static_cast<float> (numTicks - 1);
    // A lit tick's colour follows its own position along the sweep, not the current value.
    return t.accent.interpolatedWith (t.accent2, clamp01 (f));
}

IntensityKnob::DisplayState IntensityKnob::getDisplayState (bool rampIsRunning, float rampDisplayValue, float knobValue)
{
    DisplayState s;
    s.shown = rampIsRunning ? rampDisplayValue : knobValue;
    s.drawsValueArc = s.shown > valueArcThreshold;

    for (int i = 0; i < numTicks; ++i)
        if (isTickLit (i, s.shown))
            ++s.litTicks;

    // Rounds to a whole percent: 0.374 shows "37%", 0.375 shows "38%".
    s.valueText = juce::String (juce::roundToInt (100.0f * s.shown)) + "%";
    s.caption = rampIsRunning ? "AUTO RAMP" : "INTENSITY";
    return s;
}

void IntensityKnob::updateShapes (const Geometry& geometry, float scale)
{
    // Returns early when both the size and the scale are unchanged. Ticks depend on the size
    // alone, so a scale-only change rebuilds just the track.
    if (shapes.width == getWidth() && shapes.height == getHeight() && juce::exactlyEqual (shapes.scale, scale))
        return;

    const auto centre = geometry.centre;
    const auto outer = geometry.outerRadius;

    if (shapes.width != getWidth() || shapes.height != getHeight())
    {
        for (int i = 0; i < numTicks; ++i)
        {
            const auto angle = getAngle (static_cast<float> (i) / static_cast<float> (numTicks - 1));
            // Ticks 0, 4, 8 and so on up to 24 are long, giving seven long ticks, each 7 pixels
            // against 4 for the rest.
            const auto length = i % 4 == 0 ? 7.0f : 4.0f;
            const auto from = getPointOnCircle (centre, std::max (outer - 1.0f, 0.0f), angle);
            const auto to = getPointOnCircle (centre, std::max (outer - length, 0.0f), angle);

            // What drawLine with a thickness of 2 fills.
            auto& tick = shapes.ticks[static_cast<size_t> (i)];
            tick.clear();
            tick.addLineSegment ({ from, to }, 2.0f);
        }
    }

    // What strokePath fills, for a stroke flattened at this scale.
    juce::Path track;
    track.addCentredArc (centre.x, centre.y, geometry.trackRadius, geometry.trackRadius, 0.0f, getAngle (0.0f), getAngle (1.0f), true);
    shapes.trackOutline.clear();
    // The stroked outline is flattened at the device scale passed in, so a larger scale gets a
    // finer outline.
    juce::PathStrokeType (11.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (shapes.trackOutline, track, {}, scale);

    shapes.width = getWidth();
    shapes.height = getHeight();
    shapes.scale = scale;
}

void IntensityKnob::paint (juce::Graphics& g)
{
    const auto& t = *theme;
    const auto geometry = getGeometry (static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    const auto state = getDisplayState (rampRunning, rampValue, value);
    const auto v = state.shown;
    const auto centre = geometry.centre;
    const auto outer = geometry.outerRadius;
    const auto valueColour = t.accent.interpolatedWith (t.accent2, clamp01 (v));

    // The physical scale makes the cached track outline as smooth as strokePath would draw it on
    // this display.
    updateShapes (geometry, g.getInternalContext().getPhysicalPixelScaleFactor());

    // Ticks
    for (int i = 0; i < numTicks; ++i)
    {
        g.setColour (getTickColour (t, i, v));
        g.fillPath (shapes.ticks[static_cast<size_t> (i)]);
    }

    // Track and value arc
    const auto trackRadius = geometry.trackRadius;

    g.setColour (t.well);
    g.fillPath (shapes.trackOutline);

    // A zero outer radius, from a knob no larger than its margins, skips the arc.
    if (state.drawsValueArc && outer > 0.0f)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, trackRadius, trackRadius, 0.0f, getAngle (0.0f), getAngle (v), true);

        g.setGradientFill (juce::ColourGradient (t.accent, centre.x - outer, centre.y + 0.6f * outer,
                                                 t.accent2, centre.x + outer, centre.y - 0.2f * outer, false));
        // A wider 19-pixel stroke at opacity 0.25 to 0.45 makes a glow under the 11-pixel arc.
        g.setOpacity (clamp01 (0.25f + 0.2f * v));
        g.strokePath (arc, juce::PathStrokeType (19.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setOpacity (1.0f);
        g.strokePath (arc, juce::PathStrokeType (11.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Disc: shadow, body, rim and pointer
    const auto r2 = geometry.discRadius;

    if (r2 > 0.0f)
    {
        const auto disc = circleBounds (centre, r2);

        g.setColour (juce::Colours::black.withAlpha (0.35f));
        // The shadow is the same disc shifted 4 pixels down, drawn before the body so the body
        // covers all but its lower edge.
        g.fillEllipse (circleBounds (centre.translated (0.0f, 4.0f), r2));

        g.setGradientFill (juce::ColourGradient (t.outline, centre.x, centre.y - r2,
                                                 t.panel.darker (0.4f), centre.x, centre.y + r2, false));
        g.fillEllipse (disc);

        // The rim's alpha grows from 0.35 at 0 to 0.85 at full value.
        g.setColour (withClampedAlpha (valueColour, 0.35f + 0.5f * v));
        g.drawEllipse (disc, 1.5f);
    }

    g.setColour (valueColour);
    // The pointer dot sits 10 pixels inside the disc edge at the value's angle, and is drawn even
    // when there is no disc.
    g.fillEllipse (circleBounds (getPointOnCircle (centre, std::max (r2 - 10.0f, 0.0f), getAngle (v)), 4.5f));

    // Value and caption
    g.setColour (t.text);
    g.setFont (makeFont (geometry.valueFontHeight, true));
    g.drawText (state.valueText, geometry.valueBox, juce::Justification::centred, false);

    g.setColour (t.textDim);
    g.setFont (makeFont (geometry.captionFontHeight, true));
    g.drawText (state.caption, geometry.captionBox, juce::Justification::centred, false);
}
} // namespace zuvo
