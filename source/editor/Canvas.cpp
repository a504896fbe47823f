#include "editor/PluginEditor.h"

#include "editor/Painting.h"

#include <algorithm>
#include <cmath>

using zuvo::drawing::circleBounds;
using zuvo::drawing::makeFont;
using zuvo::drawing::withClampedAlpha;

using Canvas = ZuvoRiserAudioProcessorEditor::Canvas;

namespace
{
/** Where the component's top-left corner lies within a device pixel, 0 to 1 each way, in a paint
    at the given physical scale (device pixels per unit of the component). A window paints its
    top-level component from a whole pixel, so the corner lies where the way from there, scaled,
    ends. A corner a hair short of a whole pixel, as a chain of transforms rounds it, counts as on it.
*/
juce::Point<float> getOffsetWithinPixel (const juce::Component& component, float physicalScale)
{
    const auto* top = component.getTopLevelComponent();
    const auto origin = top->getLocalPoint (&component, juce::Point<float>());
    const auto unit = top->getLocalPoint (&component, juce::Point<float> (1.0f, 0.0f)).getDistanceFrom (origin);
    const auto device = unit > 0.0f ? origin * (physicalScale / unit) : juce::Point<float>();
    const auto fraction = [] (float position) { return std::max (0.0f, position - std::floor (position + 1.0e-3f)); };

    return { fraction (device.x), fraction (device.y) };
}
} // namespace

Canvas::Canvas()
    : theme (&zuvo::findGenreTheme ("Classic"))
{
    // The background covers every pixel, so the editor need not paint beneath it.
    setOpaque (true);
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

Canvas::LogoWidths Canvas::measureLogo()
{
    const auto logoFont = makeFont (logoFontHeight, true);
    return { juce::GlyphArrangement::getStringWidth (logoFont, "TOV"), juce::GlyphArrangement::getStringWidth (logoFont, "ALIX") };
}

void Canvas::paintBackgroundAndGrid (juce::Graphics& g) const
{
    const auto& t = *theme;
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    if (height > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (t.bgTop, 0.0f, 0.0f, t.bgBottom, 0.0f, height, false));
        g.fillAll();
    }

    // Filled as one path: the dots never touch, so each pixel gets what a dot of its own would
    // give it, at a fraction of the cost of 660 separate fills.
    juce::Path dots;

    for (auto y = gridStart; y < height; y += gridSpacing)
        for (auto x = gridStart; x < width; x += gridSpacing)
            dots.addEllipse (x - 1.0f, y - 1.0f, 2.0f, 2.0f);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (9)));
    g.fillPath (dots);
}

void Canvas::paintGlow (juce::Graphics& g, const Glow& glow)
{
    g.setGradientFill (juce::ColourGradient (glow.colour, glow.centre.x, glow.centre.y,
                                             glow.colour.withAlpha (0.0f), glow.centre.x + glow.radius, glow.centre.y, true));
    g.fillEllipse (circleBounds (glow.centre, glow.radius));
}

void Canvas::paintPanelsAndTexts (juce::Graphics& g, LogoWidths logo) const
{
    const auto& t = *theme;

    g.setColour (t.panel.withAlpha (static_cast<juce::uint8> (115)));
    g.fillRoundedRectangle (leftPanelArea.toFloat(), 18.0f);
    g.fillRoundedRectangle (rightPanelArea.toFloat(), 18.0f);

    for (const auto& text : getTexts (t, logo.first, logo.second))
    {
        g.setFillType (text.fill);
        g.setFont (makeFont (text.fontHeight, text.bold));
        g.drawText (text.text, text.area, text.justification, false);
    }
}

bool Canvas::Glow::isSameAs (const Glow& other) const noexcept
{
    return juce::exactlyEqual (centre.x, other.centre.x) && juce::exactlyEqual (centre.y, other.centre.y)
        && juce::exactlyEqual (radius, other.radius) && colour == other.colour;
}

juce::Rectangle<int> Canvas::Glow::getArea() const noexcept
{
    return circleBounds (centre, radius).getSmallestIntegerContainer();
}

juce::AffineTransform Canvas::Layers::fromCanvas() const noexcept
{
    return juce::AffineTransform::scale (scale).translated (offset);
}

juce::AffineTransform Canvas::Layers::toCanvas() const noexcept
{
    return juce::AffineTransform::translation (-offset.x, -offset.y).scaled (1.0f / scale);
}

void Canvas::updateLayers (float scale, juce::Point<float> offset, const std::optional<Glow>& glow)
{
    const auto drawingInto = [this] (juce::Image& image)
    {
        auto g = std::make_unique<juce::Graphics> (image);
        g->addTransform (layers.fromCanvas());
        g->setImageResamplingQuality (juce::Graphics::lowResamplingQuality); // copies land on whole pixels
        return g;
    };

    if (layers.theme != theme || layers.tagline != theme->tagline || layers.width != getWidth()
        || layers.height != getHeight() || ! juce::exactlyEqual (layers.scale, scale)
        || ! juce::exactlyEqual (layers.offset.x, offset.x) || ! juce::exactlyEqual (layers.offset.y, offset.y))
    {
        layers.theme = theme;
        layers.tagline = theme->tagline;
        layers.width = getWidth();
        layers.height = getHeight();
        layers.scale = scale;
        layers.offset = offset;
        layers.logo = measureLogo();

        const auto imageWidth = std::max (1, static_cast<int> (std::ceil (static_cast<float> (layers.width) * scale + offset.x)));
        const auto imageHeight = std::max (1, static_cast<int> (std::ceil (static_cast<float> (layers.height) * scale + offset.y)));

        // The background covers the whole Canvas, so the layers are opaque images: drawing one
        // back is a plain copy, with no blending per pixel.
        layers.belowGlow = juce::Image (juce::Image::RGB, imageWidth, imageHeight, true);
        paintBackgroundAndGrid (*drawingInto (layers.belowGlow));

        layers.complete = layers.belowGlow.createCopy();
        paintPanelsAndTexts (*drawingInto (layers.complete), layers.logo);
        layers.glow.reset();
    }

    const auto sameGlow = layers.glow.has_value() == glow.has_value()
                       && (! glow.has_value() || layers.glow->isSameAs (*glow));

    if (sameGlow)
        return;

    // The old glow's area and the new one's, from the grid up.
    juce::Rectangle<int> area;

    if (layers.glow.has_value())
        area = layers.glow->getArea();

    if (glow.has_value())
        area = area.getUnion (glow->getArea());

    layers.glow = glow;

    const auto g = drawingInto (layers.complete);
    g->reduceClipRegion (area);
    g->drawImageTransformed (layers.belowGlow, layers.toCanvas());

    if (glow.has_value())
        paintGlow (*g, *glow);

    paintPanelsAndTexts (*g, layers.logo);
}

void Canvas::paint (juce::Graphics& g)
{
    auto glow = getGlow (*theme, intensity, knobArea);

    if (glow.has_value() && ! (glow->radius > 0.0f))
        glow.reset();

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (! zuvo::drawing::shortcutsTaken() || ! (scale > 0.0f))
    {
        paintBackgroundAndGrid (g);

        if (glow.has_value())
            paintGlow (g, *glow);

        paintPanelsAndTexts (g, measureLogo());
        return;
    }

    // The images are made on the device's pixels where the window puts the Canvas, which may be
    // between two pixels (a window's border on a screen of fractional scale), so a repaint is a
    // plain copy: drawn back, they land on whole pixels.
    updateLayers (scale, getOffsetWithinPixel (*this, scale), glow);

    const juce::Graphics::ScopedSaveState state (g);
    g.setColour (juce::Colours::black);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (layers.complete, layers.toCanvas());
}
