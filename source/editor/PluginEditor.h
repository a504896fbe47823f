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
        friend struct zuvo::EditorTestAccess;

        struct Glow
        {
            juce::Point<float> centre;
            float radius = 0.0f;
            juce::Colour colour; ///< with the alpha at the centre

            bool isSameAs (const Glow&) const noexcept;

            /** The whole pixels it covers, in the Canvas's coordinates. */
            juce::Rectangle<int> getArea() const noexcept;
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

        /** The widths of the two logo pieces in the logo font. */
        struct LogoWidths
        {
            float first = 0.0f, second = 0.0f;
        };

        /** The layer as images on the device's pixels: the background and dot grid alone (what
            lies beneath the glow), and the whole layer with the glow it was last painted with.
            Both are drawn again when the theme, its tagline, the size, the scale or the place of
            the Canvas within a device pixel changes; a glow that moves is drawn again only within
            the area of the old and the new glow.
        */
        struct Layers
        {
            juce::Image belowGlow, complete;
            LogoWidths logo;
            const zuvo::GenreTheme* theme = nullptr;
            juce::String tagline;
            int width = 0, height = 0;
            float scale = 0.0f;
            juce::Point<float> offset; ///< where the Canvas's corner lies within its first device pixel
            std::optional<Glow> glow;  ///< the one in `complete`

            /** From the Canvas's units to the images' pixels, and back. */
            juce::AffineTransform fromCanvas() const noexcept;
            juce::AffineTransform toCanvas() const noexcept;
        };

        static constexpr float gridStart = 12.0f;
        static constexpr float gridSpacing = 18.0f;
        static constexpr float logoFontHeight = 24.0f;
        static constexpr float glowMargin = 40.0f;

        Layers layers;

        /** The glow for this INTENSITY around the knob, or nothing while the knob has no area. */
        static std::optional<Glow> getGlow (const zuvo::GenreTheme&, float intensityToShow,
                                            juce::Rectangle<float> knobBounds) noexcept;

        /** Every text in drawing order, for logo pieces of the given measured widths. */
        static std::array<Text, 7> getTexts (const zuvo::GenreTheme&, float firstLogoWidth, float secondLogoWidth);

        static LogoWidths measureLogo();

        void paintBackgroundAndGrid (juce::Graphics&) const;
        static void paintGlow (juce::Graphics&, const Glow&);
        void paintPanelsAndTexts (juce::Graphics&, LogoWidths) const;

        /** Brings the images in line with what the layer shows now, at this scale and offset. */
        void updateLayers (float scale, juce::Point<float> offset, const std::optional<Glow>&);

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
