/*
 * Builds the overlay of per-effect amount sliders, a ramp-curve box and a reset button, each bound
 * to a parameter in the shared AudioProcessorValueTreeState. The framework attachments keep the
 * controls and parameters in step both ways. This panel only lays the controls out and paints the
 * text around them. A slider change triggers a repaint, so the painted percentage always follows
 * the slider. The theme pointer is read on every paint, so it must point at a live GenreTheme.
 */
#include "editor/AdvancedPanel.h"

#include "editor/Painting.h"
#include "processor/Parameters.h"

#include <algorithm>

namespace zuvo
{
using drawing::makeFont;

AdvancedPanel::AmountRow::AmountRow() = default;
AdvancedPanel::AmountRow::~AmountRow() = default;

AdvancedPanel::AdvancedPanel (juce::AudioProcessorValueTreeState& parameterState)
    : state (parameterState),
      theme (&findGenreTheme ("Classic"))
{
    for (int i = 0; i < numEffects; ++i)
    {
        auto& row = rows[static_cast<size_t> (i)];
        row.effect = i;

        auto& slider = row.slider;
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // Double-click returns to 1.0, the same neutral value that resetAllAmounts writes.
        slider.setDoubleClickReturnValue (true, 1.0);
        slider.setTitle (effectDisplayName (i) + " amount");
        slider.onValueChange = [this] { amountChanged(); };
        addAndMakeVisible (slider);

        // A missing parameter leaves the slider unattached but still shown, so the row stays in
        // the layout.
        if (auto* parameter = findAmountParameter (i))
            row.attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, nullptr);
    }

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (ParameterIds::rampCurve)))
    {
        // Item ids start at 1 because a ComboBox treats id 0 as nothing selected.
        rampCurveBox.addItemList (choice->choices, 1);
        rampCurveAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (*choice, rampCurveBox, nullptr);
    }

    rampCurveBox.setTooltip ("Shape of the auto-ramp: steady, or slow then surging at the end.");
    addAndMakeVisible (rampCurveBox);

    resetButton.onClick = [this] { resetAllAmounts(); };
    addAndMakeVisible (resetButton);
}

AdvancedPanel::~AdvancedPanel() = default;

juce::RangedAudioParameter* AdvancedPanel::findAmountParameter (int effect) const
{
    return state.getParameter (ParameterIds::amount (effect));
}

void AdvancedPanel::amountChanged()
{
    repaint();
}

void AdvancedPanel::resetAllAmounts()
{
    for (int i = 0; i < numEffects; ++i)
    {
        if (auto* parameter = findAmountParameter (i))
        {
            parameter->beginChangeGesture();
            // setValueNotifyingHost takes a 0 to 1 value, so the real amount 1.0 is converted
            // through the parameter's own range first. The begin and end calls give the host one
            // gesture per parameter, which it can record and undo.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (1.0f));
            parameter->endChangeGesture();
        }
    }
}

void AdvancedPanel::resized()
{
    // Both sizes are clamped at zero, so a panel narrower than two margins still yields a valid
    // rectangle.
    auto area = juce::Rectangle<int> (sideMargin, 0, std::max (getWidth() - 2 * sideMargin, 0), std::max (getHeight(), 0));
    area.removeFromTop (headerHeight);

    for (auto& row : rows)
    {
        auto r = area.removeFromTop (rowHeight);
        r.removeFromLeft (nameColumnWidth);
        r.removeFromRight (valueColumnWidth);
        row.slider.setBounds (r);
    }

    // The strip is taken from what remains below the rows, never taller than that remainder. The 2
    // px trimmed from its height leave a gap above the panel's bottom edge.
    const auto s = std::min (bottomStripHeight, area.getHeight());
    auto strip = juce::Rectangle<int> (area.getX(), area.getBottom() - s, area.getWidth(), std::max (s - 2, 0));

    resetButton.setBounds (strip.removeFromRight (140));
    // The 78 px skipped here hold the painted "Ramp curve" label, which starts at x 14 and is 76
    // px wide.
    strip.removeFromLeft (78);
    rampCurveBox.setBounds (strip.removeFromLeft (110));
}

AdvancedPanel::ValueDisplay AdvancedPanel::getValueDisplay (const GenreTheme& t, double value)
{
    // Values under 0.005 would round to 0%, so they are shown as "off" instead. For example, 0.5
    // gives "50%" in the normal text colour. 1.2 gives "120%" in accent2. 1.004 rounds to "100%"
    // and keeps the normal colour, because only values above 1.005 are highlighted.
    if (value < 0.005)
        return { "off", t.textDim };

    const auto percent = juce::String (juce::roundToInt (value * 100.0)) + "%";
    return { percent, value > 1.005 ? t.accent2 : t.text };
}

void AdvancedPanel::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    g.setColour (theme->bgBottom.withAlpha (static_cast<juce::uint8> (245)));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 16.0f);

    g.setColour (theme->outline);
    // Inset by half the 1.5 px stroke width, so the outline is not cut off at the component's
    // edges.
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.75f), 16.0f, 1.5f);

    g.setColour (theme->text);
    g.setFont (makeFont (15.0f, true));
    g.drawText ("ADVANCED", juce::Rectangle<float> (14.0f, 6.0f, 200.0f, 20.0f), juce::Justification::centredLeft, false);

    g.setColour (theme->textDim);
    g.setFont (makeFont (11.0f, false));
    g.drawText ("how far each effect moves  (100% = preset)", juce::Rectangle<float> (w - 284.0f, 6.0f, 270.0f, 20.0f),
                juce::Justification::centredRight, false);

    for (const auto& row : rows)
    {
        // The name and value are placed from the slider's bounds, so they follow the layout that
        // resized produced.
        const auto b = row.slider.getBounds().toFloat();

        g.setColour (theme->text);
        g.setFont (makeFont (12.0f, true));
        g.drawText (effectDisplayName (row.effect), juce::Rectangle<float> (14.0f, b.getY(), 60.0f, b.getHeight()),
                    juce::Justification::centredLeft, false);

        const auto value = getValueDisplay (*theme, row.slider.getValue());
        g.setColour (value.colour);
        g.setFont (makeFont (12.0f, false));
        g.drawText (value.text, juce::Rectangle<float> (b.getRight() + 4.0f, b.getY(), 40.0f, b.getHeight()),
                    juce::Justification::centredRight, false);
    }

    const auto box = rampCurveBox.getBounds().toFloat();
    g.setColour (theme->textDim);
    g.setFont (makeFont (11.0f, true));
    g.drawText ("Ramp curve", juce::Rectangle<float> (14.0f, box.getY(), 76.0f, box.getHeight()),
                juce::Justification::centredLeft, false);
}
} // namespace zuvo
