#pragma once

#include "editor/GenreTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace zuvo
{
class ZuvoLookAndFeelTestAccess;

/** The framework's stock controls in the active genre's colours: pill buttons and combo boxes,
    sliding switches instead of tick boxes, slim linear sliders with a mark at 1.0, and themed
    menus, alert windows, text fields and tooltips.
*/
class ZuvoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZuvoLookAndFeel();
    ~ZuvoLookAndFeel() override;

    /** Points the drawing code at t and sets the framework colour ids from it. Repaints nothing. */
    void applyTheme (const GenreTheme& t);

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

    juce::Font getPopupMenuFont() override;

private:
    friend class ZuvoLookAndFeelTestAccess;

    struct SwitchGeometry
    {
        juce::Rectangle<float> track;
        juce::Rectangle<float> knob;
        juce::Rectangle<float> label;
    };

    /** Where a switch of the given size draws its track, knob and label. */
    static SwitchGeometry getSwitchGeometry (float width, float height, bool on) noexcept;

    /** A text button's fill: accent when on, panel when off; darker when down, else brighter
        when hovered.
    */
    static juce::Colour getButtonFill (const GenreTheme&, bool on, bool highlighted, bool down) noexcept;

    /** A pill's bounds inside a component of the given size: half a pixel in, never negative. */
    static juce::Rectangle<float> getPillBounds (int width, int height) noexcept;

    /** Where along the slider's length the value 1.0 lies, when its range holds 1.0 before the end. */
    static std::optional<double> getUnityMarkProportion (juce::Slider&);

    const GenreTheme* theme = nullptr;
};
} // namespace zuvo
