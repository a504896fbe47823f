#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace tovalix::test
{
/** A display-only widget: announced to accessibility under its title, and letting every click
    fall through to what lies beneath, itself and its children alike.
*/
inline void expectDisplayOnly (const juce::Component& widget, const juce::String& title)
{
    EXPECT_EQ (widget.getTitle(), title);

    bool self = true, children = true;
    widget.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self) << title;
    EXPECT_FALSE (children) << title;
}
} // namespace tovalix::test
