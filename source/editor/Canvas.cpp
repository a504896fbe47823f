#include "editor/PluginEditor.h"

#include "editor/Painting.h"

#include <algorithm>
#include <cmath>

using zuvo::drawing::circleBounds;
using zuvo::drawing::makeFont;
using zuvo::drawing::withClampedAlpha;

using Canvas = ZuvoRiserAudioProcessorEditor::Canvas;

Canvas::Canvas()
    : theme (&zuvo::findGenreTheme ("Classic"))
{
}

Canvas::~Canvas() = default;

juce::Rectangle<int> Canvas::getGlowRepaintArea() const noexcept
{
    return knobArea.expanded (glowMargin).getSmallestIntegerContainer();
}

std::optional<Canvas::Glow> Canvas::getGlow (const zuvo::GenreTheme& t, float intensityToShow,
                                             juce::Rectangle<float> knobBounds) noexcept
{
    if (! (knobBounds.getWidth() > 0.0f && knobBounds.getHeight() > 0.0f))
        return std::nullopt;

    const auto i = intensityToShow;
    const auto colour = t.accent.interpolatedWith (t.accent2, juce::jlimit (0.0f, 1.0f, i));
    const auto radius = std::max ((0.55f + 0.15f * i) * knobBounds.getWidth(), 0.0f);

    return Glow { knobBounds.getCentre(), radius, withClampedAlpha (colour, 0.08f + 0.32f * i) };
}

int Canvas::getGridCount (float extent) noexcept
{
    int count = 0;

    for (auto p = gridStart; p < extent; p += gridSpacing)
        ++count;

    return count;
}

std::array<Canvas::Text, 7> Canvas::getTexts (const zuvo::GenreTheme& t, float firstLogoWidth, float secondLogoWidth)
{
    const auto r = rightPanelArea.toFloat();
    const auto faded = t.textDim.withAlpha (static_cast<juce::uint8> (178));
    const auto secondX = 21.0f + firstLogoWidth;

    const juce::FillType secondLogoFill (juce::ColourGradient (t.accent, secondX, 0.0f,
                                                               t.accent2, secondX + secondLogoWidth, 0.0f, false));
    using J = juce::Justification;

    return { {
        { "OPTIONS", t.textDim, 10.0f, true, { r.getX() + 14.0f, r.getY() + 10.0f, 100.0f, 14.0f }, J::centredLeft },
        { "v" JucePlugin_VersionString, faded, 10.0f, true, { r.getX() + 14.0f, r.getBottom() - 24.0f, 80.0f, 14.0f }, J::centredLeft },
        { "TOV", t.text, logoFontHeight, true, { 20.0f, 12.0f, firstLogoWidth + 4.0f, 30.0f }, J::centredLeft },
        { "ALIX", secondLogoFill, logoFontHeight, true, { secondX, 12.0f, secondLogoWidth + 4.0f, 30.0f }, J::centredLeft },
        { "by QUOREL", t.textDim, 10.0f, true, { secondX + secondLogoWidth + 10.0f, 21.0f, 90.0f, 16.0f }, J::centredLeft },
        { t.tagline, t.textDim, 11.0f, false, { 150.0f, 318.0f, 300.0f, 16.0f }, J::centred },
        { "ctrl/cmd-drag: fine  |  double-click: reset", faded, 10.0f, false, { 150.0f, 336.0f, 300.0f, 16.0f }, J::centred },
    } };
}

void Canvas::paint (juce::Graphics& g)
{
    const auto& t = *theme;
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    // Background
    if (height > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (t.bgTop, 0.0f, 0.0f, t.bgBottom, 0.0f, height, false));
        g.fillAll();
    }

    // Dot grid, filled as one path: the dots never touch, so each pixel gets what a dot of its
    // own would give it, at a fraction of the cost of 660 separate fills.
    juce::Path dots;

    for (auto y = gridStart; y < height; y += gridSpacing)
        for (auto x = gridStart; x < width; x += gridSpacing)
            dots.addEllipse (x - 1.0f, y - 1.0f, 2.0f, 2.0f);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (9)));
    g.fillPath (dots);

    // Knob glow
    if (const auto glow = getGlow (t, intensity, knobArea); glow && glow->radius > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (glow->colour, glow->centre.x, glow->centre.y,
                                                 glow->colour.withAlpha (0.0f), glow->centre.x + glow->radius, glow->centre.y,
                                                 true));
        g.fillEllipse (circleBounds (glow->centre, glow->radius));
    }

    // Panels
    g.setColour (t.panel.withAlpha (static_cast<juce::uint8> (115)));
    g.fillRoundedRectangle (leftPanelArea.toFloat(), 18.0f);
    g.fillRoundedRectangle (rightPanelArea.toFloat(), 18.0f);

    // Texts; both logo pieces are measured before either is drawn
    const auto logoFont = makeFont (logoFontHeight, true);
    const auto texts = getTexts (t, juce::GlyphArrangement::getStringWidth (logoFont, "TOV"),
                                 juce::GlyphArrangement::getStringWidth (logoFont, "ALIX"));

    for (const auto& text : texts)
    {
        g.setFillType (text.fill);
        g.setFont (makeFont (text.fontHeight, text.bold));
        g.drawText (text.text, text.area, text.justification, false);
    }
}
