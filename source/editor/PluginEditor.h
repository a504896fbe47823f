#pragma once

#include "editor/AdvancedPanel.h"
#include "editor/EnergyVisual.h"
#include "editor/GenrePill.h"
#include "editor/GenreTheme.h"
#include "editor/IntensityKnob.h"
#include "editor/OutputMeter.h"
#include "editor/PresetSelector.h"
#include "editor/ZuvoLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

class ZuvoRiserAudioProcessor;

namespace zuvo
{
struct CanvasTestAccess;
struct EditorTestAccess;
}

/** The plug-in's editor: every widget sits on one 600 x 360 Canvas that is scaled as a whole to
    the window's width. A 33 ms timer keeps it in step with the processor: the genre's theme,
    the preset name, the ramp, the energy display, the knob's glow and the output meter.
*/
class ZuvoRiserAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public juce::Timer
{
public:
    explicit ZuvoRiserAudioProcessorEditor (ZuvoRiserAudioProcessor&);
    ~ZuvoRiserAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** Gives the theme to the look-and-feel, the Canvas and every themed widget and repaints. */
    void applyTheme (const zuvo::GenreTheme&);

    //==============================================================================
    /** The painted design layer beneath the widgets, in design pixels: background, dot grid,
        the glow behind the knob, the two panels, logo, captions, tagline and usage hint.
    */
    class Canvas : public juce::Component
    {
    public:
        Canvas();
        ~Canvas() override;

        void paint (juce::Graphics&) override;

        /** The square that a change of the glow repaints: the knob's area with a margin, in
            whole pixels.
        */
        juce::Rectangle<int> getGlowRepaintArea() const noexcept;

        const zuvo::GenreTheme* theme;     ///< written by the editor's applyTheme
        float intensity = 0.0f;            ///< the displayed INTENSITY that drives the glow
        juce::Rectangle<float> knobArea;   ///< the knob's bounds; no glow while empty

        /** The energy display's panel and the options panel. */
        static inline const juce::Rectangle<int> leftPanelArea { 14, 54, 180, 216 };
        static inline const juce::Rectangle<int> rightPanelArea { 406, 54, 180, 216 };

    private:
        friend struct zuvo::CanvasTestAccess;

        struct Glow
        {
            juce::Point<float> centre;
            float radius = 0.0f;
            juce::Colour colour; ///< with the alpha at the centre
        };

        struct Text
        {
            juce::String text;
            juce::FillType fill;
            float fontHeight = 0.0f;
            bool bold = false;
            juce::Rectangle<float> area;
            juce::Justification justification = juce::Justification::centredLeft;
        };

        static constexpr float gridStart = 12.0f;
        static constexpr float gridSpacing = 18.0f;
        static constexpr float logoFontHeight = 24.0f;
        static constexpr float glowMargin = 40.0f;

        /** The glow for this INTENSITY around the knob, or nothing while the knob has no area. */
        static std::optional<Glow> getGlow (const zuvo::GenreTheme&, float intensityToShow,
                                            juce::Rectangle<float> knobBounds) noexcept;

        /** How many grid dots fit along an extent: at 12, 30, 48, ... below it. */
        static int getGridCount (float extent) noexcept;

        /** Every text in drawing order, for logo pieces of the given measured widths. */
        static std::array<Text, 7> getTexts (const zuvo::GenreTheme&, float firstLogoWidth, float secondLogoWidth);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Canvas)
    };

private:
    friend struct zuvo::EditorTestAccess;

    /** The parameter of that ID in the processor's state; null when there is none. */
    static juce::RangedAudioParameter* getParameterByID (ZuvoRiserAudioProcessor&, const juce::String& parameterID);

    /** The animation step between two ticks, in seconds: 0 to 0.1. */
    static float getFrameTime (double previousSeconds, double nowSeconds) noexcept;

    // The base class's reference, typed as this plug-in's processor.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field")
    ZuvoRiserAudioProcessor& processor;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    zuvo::ZuvoLookAndFeel lookAndFeel;
    Canvas canvas;
    zuvo::EnergyVisual energyVisual;
    zuvo::IntensityKnob intensityKnob;
    zuvo::PresetSelector presetSelector;
    zuvo::GenrePill genrePill;
    zuvo::OutputMeter outputMeter;
    zuvo::AdvancedPanel advancedPanel;
    juce::TextButton advancedButton { "ADV" };
    juce::ToggleButton tailsRingToggle { "Let tails ring" };
    juce::ToggleButton volumeRideToggle { "Volume ride" };
    juce::ToggleButton autoRampToggle { "Auto ramp" };
    juce::ComboBox rampBarsBox;
    juce::ButtonParameterAttachment tailsRingAttachment;
    juce::ButtonParameterAttachment volumeRideAttachment;
    juce::ButtonParameterAttachment autoRampAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> rampBarsAttachment;
    juce::TooltipWindow tooltipWindow;
    juce::String currentGenre;
    double lastFrameSeconds = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZuvoRiserAudioProcessorEditor)
};
