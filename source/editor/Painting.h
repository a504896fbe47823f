#pragma once

#include <juce_graphics/juce_graphics.h>

/** Small drawing helpers shared by the editor's painted components. */
namespace zuvo::drawing
{
/** The colour with a float alpha clamped to 0..1 first, so that computed alphas that overshoot
    (an INTENSITY beyond its range, a fade past its end) saturate instead of asserting. Within
    0..1 the result equals juce::Colour::withAlpha.
*/
inline juce::Colour withClampedAlpha (juce::Colour colour, float alpha) noexcept
{
    return colour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
}

/** A font in the default typeface. The (height, style) constructor clamps the height, so a
    component painted at a tiny size gets a tiny font rather than an assertion.
*/
inline juce::Font makeFont (float height, bool bold)
{
    return juce::Font (juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain));
}

/** The square bounding the circle of the given radius on the given centre. */
inline juce::Rectangle<float> circleBounds (juce::Point<float> centre, float radius) noexcept
{
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}

/** The rows that the area covers, four units more for its antialiased edge, across the whole
    width of the bounds. The software renderer builds each shape's edge table over every row of
    the clip's bounds, so a small shape on a tall component costs mostly rows it never touches;
    clipped to these rows, it does not. The width stays whole: the renderer ends a nearly flat edge
    at the clip's sides, and narrower sides would move its faint pixels.
*/
inline juce::Rectangle<int> rowsCovering (juce::Rectangle<float> area, juce::Rectangle<int> bounds) noexcept
{
    const auto rows = area.expanded (4.0f).getSmallestIntegerContainer();
    return bounds.getIntersection ({ bounds.getX(), rows.getY(), bounds.getWidth(), rows.getHeight() });
}

/** Runs draw with the clip narrowed to the rows covering the area, which must hold all that draw
    touches.
*/
template <typename Draw>
void drawInRows (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Rectangle<float> area, Draw&& draw)
{
    const juce::Graphics::ScopedSaveState state (g);

    if (g.reduceClipRegion (rowsCovering (area, bounds)))
        draw();
}
} // namespace zuvo::drawing
