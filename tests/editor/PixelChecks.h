#pragma once

#include "editor/Painting.h"

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tovalix::test
{
/** The largest difference of one channel (alpha, red, green or blue) between two images of
    the same size, over every pixel; -1 when their sizes differ.
*/
inline int maxChannelDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;

    int largest = 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour (x, y);
            const auto q = db.getPixelColour (x, y);
            largest = std::max ({ largest, std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                  std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
        }

    return largest;
}

/** The component painted whole at a scale, offset inside a larger image as it sits in the editor. */
inline juce::Image paintScaled (juce::Component& c, float scale)
{
    const auto width = juce::roundToInt (scale * static_cast<float> (c.getWidth() + 20));
    const auto height = juce::roundToInt (scale * static_cast<float> (c.getHeight() + 20));
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setOrigin (juce::Point<int> (7, 9));
    c.paintEntireComponent (g, false);
    return image;
}

/** A window's contents as its peer paints them: the top-level component from a whole device
    pixel, at the screen's scale.
*/
inline juce::Image paintAsAWindow (juce::Component& topLevel, float screenScale)
{
    const auto size = [screenScale] (int length) { return static_cast<int> (std::ceil (screenScale * static_cast<float> (length))); };
    juce::Image image (juce::Image::ARGB, size (topLevel.getWidth()), size (topLevel.getHeight()), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (screenScale));
    topLevel.paintEntireComponent (g, true);
    return image;
}

/** What paint gives with the editor's paint shortcuts off: the reference they must match. */
template <typename Paint>
auto paintReference (Paint&& paint)
{
    struct ShortcutsOff
    {
        ShortcutsOff() noexcept { zuvo::drawing::shortcutsTaken() = false; }
        ~ShortcutsOff() { zuvo::drawing::shortcutsTaken() = true; }
    } off;

    return paint();
}
} // namespace tovalix::test
