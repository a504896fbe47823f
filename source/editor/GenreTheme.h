#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zuvo
{
/** The look of one genre: colours for every painted part of the editor and the shapes of the
    energy display's animation.

    Themes live in one static table (getGenreThemes) that outlasts every editor; components
    keep a pointer to a row and never own one.
*/
struct GenreTheme
{
    GenreTheme (juce::String name, juce::String tagline,
                juce::Colour bgTop, juce::Colour bgBottom, juce::Colour panel, juce::Colour outline,
                juce::Colour well, juce::Colour text, juce::Colour textDim,
                juce::Colour accent, juce::Colour accent2,
                juce::Colour energyLow, juce::Colour energyHigh,
                int ringShape, int particleStyle);

    juce::String name;
    juce::String tagline;
    juce::Colour bgTop;
    juce::Colour bgBottom;
    juce::Colour panel;
    juce::Colour outline;
    juce::Colour well;
    juce::Colour text;
    juce::Colour textDim;
    juce::Colour accent;
    juce::Colour accent2;
    juce::Colour onAccent;
    juce::Colour energyLow;
    juce::Colour energyHigh;
    juce::Colour meterGreen;
    juce::Colour meterYellow;
    juce::Colour meterRed;
    int ringShape = 0;     ///< 0 circle, 1 square, 2 triangle, 3 hexagon
    int particleStyle = 0; ///< 0 dots, 1 streaks, 2 diamonds, 3 sparkles
};

/** The seven themes, in the order of the genre catalogue; built on first use, never changed. */
const std::vector<GenreTheme>& getGenreThemes();

/** The theme whose name matches ignoring case, or the first ("Classic") when none does. */
const GenreTheme& findGenreTheme (const juce::String& genreName);
} // namespace zuvo
