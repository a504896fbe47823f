#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <initializer_list>

namespace tovalix::test
{
/** Sizes the component to each size in turn and paints it, children included, into an image:
    in the sanitizer build any JUCE assertion fails the test.
*/
inline void paintAtSizes (juce::Component& component, std::initializer_list<juce::Point<int>> sizes)
{
    for (const auto size : sizes)
    {
        component.setSize (size.x, size.y);
        juce::Image image (juce::Image::ARGB, std::max (size.x, 1), std::max (size.y, 1), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
    }
}
} // namespace tovalix::test
