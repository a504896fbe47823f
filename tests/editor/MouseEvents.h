#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovalix::test
{
/** A mouse event at a position in the target's own coordinates, as the framework would
    deliver it to the target, with the given modifier keys.
*/
inline juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, 1, false };
}

/** A left-button click's mouse-down at a position in the target's own coordinates. */
inline juce::MouseEvent clickAt (juce::Component& target, juce::Point<float> position)
{
    return mouseEventAt (target, position, juce::ModifierKeys::leftButtonModifier);
}
} // namespace tovalix::test
