#pragma once

#include "editor/GenreTheme.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

class ZuvoRiserAudioProcessor;

namespace zuvo
{
struct CanvasTestAccess;
}

/** The plug-in's editor: every widget sits on one 600 x 360 Canvas that is scaled as a whole to
    the window's width.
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

        /** The glow for this INTENSITY around the knob, or nothing while the knob has no area. */
        static std::optional<Glow> getGlow (const zuvo::GenreTheme&, float intensityToShow,
                                            juce::Rectangle<float> knobBounds) noexcept;

        /** How many grid dots fit along an extent: at 12, 30, 48, ... below it. */
        static int getGridCount (float extent) noexcept;

        /** Every text in drawing order, for logo pieces of the given measured widths. */
        static std::array<Text, 7> getTexts (const zuvo::GenreTheme&, float firstLogoWidth, float secondLogoWidth);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Canvas)
    };
};
