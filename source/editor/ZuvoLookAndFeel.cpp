/*
 * Draws the framework's stock controls in one genre theme's colours, held by pointer. applyTheme
 * stores the theme and copies its colours into the framework colour ids, so menus, alert windows,
 * text fields and tooltips are themed without custom drawing, while the draw overrides read the
 * stored theme on every paint. Layout and colour choices come from static helpers (pill bounds,
 * button fill, switch geometry, unity mark), so each control's shape depends only on its size and
 * state.
 */
#include "editor/ZuvoLookAndFeel.h"

#include "editor/Painting.h"

#include <algorithm>

namespace zuvo
{
using drawing::makeFont;

ZuvoLookAndFeel::ZuvoLookAndFeel()
{
    // The draw methods dereference theme, so one is applied here before any paint; the editor can
    // swap it later through applyTheme.
    applyTheme (findGenreTheme ("Classic"));
}

ZuvoLookAndFeel::~ZuvoLookAndFeel() = default;

void ZuvoLookAndFeel::applyTheme (const GenreTheme& t)
{
    // Only the address is kept: t must outlive this look-and-feel, or at least its next applyTheme
    // call.
    theme = &t;

    setColour (juce::PopupMenu::backgroundColourId, t.panel);
    setColour (juce::PopupMenu::textColourId, t.text);
    setColour (juce::PopupMenu::headerTextColourId, t.textDim);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, t.accent.withAlpha (0.85f));
    setColour (juce::PopupMenu::highlightedTextColourId, t.onAccent);
    setColour (juce::ToggleButton::textColourId, t.text);
    setColour (juce::ToggleButton::tickColourId, t.accent);
    setColour (juce::TextButton::textColourOffId, t.text);
    setColour (juce::TextButton::textColourOnId, t.onAccent);
    setColour (juce::ComboBox::textColourId, t.text);
    setColour (juce::ComboBox::arrowColourId, t.text);
    setColour (juce::Label::textColourId, t.text);
    setColour (juce::AlertWindow::backgroundColourId, t.panel);
    setColour (juce::AlertWindow::textColourId, t.text);
    setColour (juce::AlertWindow::outlineColourId, t.outline);
    setColour (juce::TextEditor::backgroundColourId, t.well);
    setColour (juce::TextEditor::textColourId, t.text);
    setColour (juce::TextEditor::outlineColourId, t.outline);
    setColour (juce::TextEditor::focusedOutlineColourId, t.accent);
    setColour (juce::TooltipWindow::backgroundColourId, t.panel);
    setColour (juce::TooltipWindow::textColourId, t.text);
    setColour (juce::TooltipWindow::outlineColourId, t.outline);
}

//==============================================================================
juce::Rectangle<float> ZuvoLookAndFeel::getPillBounds (int width, int height) noexcept
{
    // Inset by half a pixel so that an outline stroked on the edge stays inside the component:
    // width 100 and height 24 give x 0.5 to 99.5 and height 23. A zero size gives zero extent, not
    // -1.
    return { 0.5f, 0.5f,
             std::max (static_cast<float> (width) - 1.0f, 0.0f),
             std::max (static_cast<float> (height) - 1.0f, 0.0f) };
}

juce::Colour ZuvoLookAndFeel::getButtonFill (const GenreTheme& t, bool on, bool highlighted, bool down) noexcept
{
    const auto base = on ? t.accent : t.panel;

    // Down wins over hover: a pressed button that is also highlighted only darkens.
    if (down)
        return base.darker (0.2f);

    return highlighted ? base.brighter (0.15f) : base;
}

void ZuvoLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = getPillBounds (button.getWidth(), button.getHeight());
    // A corner of half the height gives fully round ends.
    const auto corner = bounds.getHeight() * 0.5f;
    const auto on = button.getToggleState();

    g.setColour (getButtonFill (*theme, on, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    g.fillRoundedRectangle (bounds, corner);

    g.setColour (on ? theme->accent2 : theme->outline);
    g.drawRoundedRectangle (bounds, corner, 1.3f);
}

juce::Font ZuvoLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font scales with the button up to 13: a height of 20 gives 11, and any height from 24 up
    // gives 13.
    return makeFont (std::min (0.55f * static_cast<float> (buttonHeight), 13.0f), true);
}

ZuvoLookAndFeel::SwitchGeometry ZuvoLookAndFeel::getSwitchGeometry (float width, float height, bool on) noexcept
{
    // For a height of 20: track 14 tall and 25.2 wide from x 2, knob 10 wide at x 4 when off and
    // 15.2 when on, 2 px inside either end of the track; the label starts at x 35.2.
    const auto trackHeight = std::min (0.7f * height, 16.0f);
    const auto trackWidth = 1.8f * trackHeight;
    const auto knobSize = std::max (trackHeight - 4.0f, 0.0f);
    const juce::Rectangle<float> track { 2.0f, height * 0.5f - trackHeight * 0.5f, trackWidth, trackHeight };

    return { track,
             { on ? trackWidth - trackHeight + 4.0f : 4.0f, track.getY() + 2.0f, knobSize, knobSize },
             { trackWidth + 10.0f, 0.0f, std::max (width - trackWidth - 10.0f, 0.0f), height } };
}

void ZuvoLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool)
{
    const auto on = button.getToggleState();
    const auto geometry = getSwitchGeometry (static_cast<float> (button.getWidth()),
                                             static_cast<float> (button.getHeight()), on);
    const auto corner = geometry.track.getHeight() * 0.5f;

    g.setColour (on ? theme->accent : theme->well);
    g.fillRoundedRectangle (geometry.track, corner);

    g.setColour (theme->outline.withAlpha (shouldDrawButtonAsHighlighted ? 1.0f : 0.7f));
    g.drawRoundedRectangle (geometry.track, corner, 1.2f);

    const auto foreground = on ? theme->text : theme->textDim;
    g.setColour (foreground);
    g.fillEllipse (geometry.knob);

    g.setFont (makeFont (13.0f, on));
    g.drawText (button.getButtonText(), geometry.label, juce::Justification::centredLeft, true);
}

//==============================================================================
void ZuvoLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                    int, int, int, int, juce::ComboBox& box)
{
    const auto bounds = getPillBounds (width, height);
    const auto corner = bounds.getHeight() * 0.5f;

    g.setColour (theme->panel);
    g.fillRoundedRectangle (bounds, corner);

    // Focus is checked including children, so the combo box's own text editor also lights the
    // outline.
    g.setColour (box.hasKeyboardFocus (true) ? theme->accent : theme->outline);
    g.drawRoundedRectangle (bounds, corner, 1.2f);

    // The arrow's triangle is centred in the round right end and scales with the height.
    const auto d = 0.16f * static_cast<float> (height);
    const auto cx = bounds.getRight() - corner;
    const auto cy = bounds.getY() + corner;

    juce::Path arrow;
    arrow.addTriangle (cx - d, cy - 0.5f * d, cx + d, cy - 0.5f * d, cx, cy + 0.7f * d);
    g.setColour (theme->text);
    g.fillPath (arrow);
}

juce::Font ZuvoLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeFont (12.0f, true);
}

void ZuvoLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label starts 8 px in and stops a height plus 4 px short of the right edge, clear of the
    // arrow.
    label.setBounds (8, 0, box.getWidth() - box.getHeight() - 4, box.getHeight());
    label.setFont (makeFont (12.0f, true));
    label.setJustificationType (juce::Justification::centredLeft);
}

//==============================================================================
std::optional<double> ZuvoLookAndFeel::getUnityMarkProportion (juce::Slider& slider)
{
    // The mark appears only when 1.0 is inside the range and below its end: a range of 0 to 1
    // gives none, a linear range of 0 to 2 gives 0.5.
    if (slider.getMinimum() <= 1.0 && 1.0 < slider.getMaximum())
        return slider.valueToProportionOfLength (1.0);

    return std::nullopt;
}

void ZuvoLookAndFeel::drawLinearSlider (juce::Graphics& g, int xInt, int yInt, int widthInt, int heightInt,
                                        float sliderPos, float, float, juce::Slider::SliderStyle,
                                        juce::Slider& slider)
{
    const auto x = static_cast<float> (xInt);
    const auto width = static_cast<float> (widthInt);
    // The track is 6 px tall, centred vertically in the given area.
    const auto trackTop = static_cast<float> (yInt) + static_cast<float> (heightInt - 6) / 2.0f;

    g.setColour (theme->well);
    g.fillRoundedRectangle (x, trackTop, width, 6.0f, 3.0f);

    if (const auto mark = getUnityMarkProportion (slider))
    {
        g.setColour (theme->textDim.withAlpha (0.6f));
        g.fillRect (x + width * static_cast<float> (*mark) - 0.75f, trackTop - 3.0f, 1.5f, 12.0f);
    }

    // A zero-length gradient has no direction; a slider that narrow shows the first accent.
    if (width > 0.0f)
        g.setGradientFill (juce::ColourGradient (theme->accent, x, 0.0f, theme->accent2, x + width, 0.0f, false));
    else
        g.setColour (theme->accent);

    // At least 6 px is filled, so the rounded start still shows at the slider's minimum.
    g.fillRoundedRectangle (x, trackTop, std::max (sliderPos - x, 6.0f), 6.0f, 3.0f);

    const juce::Rectangle<float> thumb { sliderPos - 6.0f, trackTop - 3.0f, 12.0f, 12.0f };
    g.setColour (theme->text);
    g.fillEllipse (thumb);

    // How far the thumb has travelled, 0 to 1, picks its ring colour between the two accents; the
    // width floor of 1 keeps the division defined for an empty slider.
    const auto travelled = juce::jlimit (0.0f, 1.0f, (sliderPos - x) / std::max (width, 1.0f));
    g.setColour (theme->accent.interpolatedWith (theme->accent2, travelled));
    g.drawEllipse (thumb, 2.0f);
}

juce::Font ZuvoLookAndFeel::getPopupMenuFont()
{
    return makeFont (15.0f, false);
}
} // namespace zuvo
