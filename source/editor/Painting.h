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

/** Whether painting takes its shortcuts: images kept between paints, clips narrowed to where a
    shape lies, each of which gives what drawing everything in full gives. Tests turn them off to
    paint that reference. Message thread only.
*/
inline bool& shortcutsTaken() noexcept
{
    static bool taken = true;
    return taken;
}
} // namespace zuvo::drawing
