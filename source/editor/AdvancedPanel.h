#pragma once

#include "editor/GenreTheme.h"
#include "presets/PresetModel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace zuvo
{
struct AdvancedPanelTestAccess;

/** The hideable overlay with the nine effect amounts, the auto-ramp curve and a button that puts
    every amount back to 100%. It paints each effect's name and value beside its slider; the
    controls themselves are the framework's, drawn by the look-and-feel they inherit.
*/
class AdvancedPanel : public juce::Component
{
public:
    explicit AdvancedPanel (juce::AudioProcessorValueTreeState& parameterState);
    ~AdvancedPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Repaints, so that the painted values follow the sliders. */
    void amountChanged();

    /** Sets the nine amount parameters to 1.0, each in a change gesture of its own. */
    void resetAllAmounts();

    /** One slider row; the attachment goes before the slider it is attached to. */
    struct AmountRow
    {
        AmountRow();
        ~AmountRow();

        int effect = 0;
        juce::Slider slider;
        std::unique_ptr<juce::SliderParameterAttachment> attachment;
    };

private:
    juce::AudioProcessorValueTreeState& state;

public:
    const GenreTheme* theme;

private:
    friend struct AdvancedPanelTestAccess;

    static constexpr int sideMargin = 14;
    static constexpr int headerHeight = 28;
    static constexpr int rowHeight = 19;
    static constexpr int nameColumnWidth = 64;
    static constexpr int valueColumnWidth = 44;
    static constexpr int bottomStripHeight = 26;

    /** The text and colour of an amount's painted value. */
    struct ValueDisplay
    {
        juce::String text;
        juce::Colour colour;
    };

    static ValueDisplay getValueDisplay (const GenreTheme&, double value);

    /** The amount parameter of an effect, or null when the state has none. */
    juce::RangedAudioParameter* findAmountParameter (int effect) const;

    std::array<AmountRow, numEffects> rows;
    juce::ComboBox rampCurveBox;
    std::unique_ptr<juce::ComboBoxParameterAttachment> rampCurveAttachment;
    juce::TextButton resetButton { "Reset all to 100%" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedPanel)
};
} // namespace zuvo
