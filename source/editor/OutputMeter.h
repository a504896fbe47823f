#pragma once

#include "editor/GenreTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace zuvo
{
struct OutputMeterTestAccess;

/** The stereo output meter: two bars in decibels with falling levels and held peak lines.
    Display only; the editor's timer feeds it the output peaks.
*/
class OutputMeter : public juce::Component
{
public:
    OutputMeter();
    ~OutputMeter() override;

    /** Takes the largest magnitudes of the left and right channels since the previous call
        (1.0 = full scale), applies the ballistics and repaints.
    */
    void setLevels (float left, float right);

    /** The share of the bar height, from its bottom, that a level in dB fills: 0 at -48 dB, 1 at 0 dB. */
    float dbToProportion (float db) const;

    void paint (juce::Graphics&) override;

    const GenreTheme* theme;

private:
    std::array<float, 2> levelDb { -48.0f, -48.0f };
    std::array<float, 2> peakDb { -48.0f, -48.0f };
    std::array<int, 2> holdTicks { 0, 0 };

    void applyBallistics (size_t channel, float magnitude) noexcept;

    friend struct OutputMeterTestAccess;
    friend struct EditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputMeter)
};
} // namespace zuvo
