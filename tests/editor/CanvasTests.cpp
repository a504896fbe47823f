#include "editor/PluginEditor.h"

#include "PixelChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zuvo
{
struct CanvasTestAccess
{
    using Canvas = ZuvoRiserAudioProcessorEditor::Canvas;

    static auto glow (const GenreTheme& t, float intensity, juce::Rectangle<float> knob) { return Canvas::getGlow (t, intensity, knob); }
    static auto texts (const GenreTheme& t, float first, float second) { return Canvas::getTexts (t, first, second); }
};
} // namespace zuvo

namespace
{
using Canvas = ZuvoRiserAudioProcessorEditor::Canvas;
using Access = zuvo::CanvasTestAccess;
using zuvo::findGenreTheme;

const juce::Rectangle<float> designKnob { 195.0f, 44.0f, 210.0f, 210.0f };

bool near (juce::Rectangle<float> r, float x, float y, float w, float h)
{
    return std::abs (r.getX() - x) < 1.0e-4f && std::abs (r.getY() - y) < 1.0e-4f
        && std::abs (r.getWidth() - w) < 1.0e-4f && std::abs (r.getHeight() - h) < 1.0e-4f;
}

/** Source-over of a colour with the given alpha byte onto an opaque background, per channel. */
juce::Colour blend (juce::Colour background, juce::Colour over, int alpha)
{
    const auto mix = [alpha] (juce::uint8 b, juce::uint8 o)
    { return static_cast<juce::uint8> ((b * (255 - alpha) + o * alpha + 127) / 255); };

    return juce::Colour (mix (background.getRed(), over.getRed()), mix (background.getGreen(), over.getGreen()),
                         mix (background.getBlue(), over.getBlue()));
}

void expectClose (juce::Colour actual, juce::Colour expected, int tolerance, const char* where)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << where;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << where;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << where;
}

TEST (Canvas, StartsOnClassicWithoutAKnobArea)
{
    Canvas canvas;
    EXPECT_EQ (canvas.theme, &findGenreTheme ("Classic"));
    EXPECT_FLOAT_EQ (canvas.intensity, 0.0f);
    EXPECT_TRUE (canvas.knobArea.isEmpty());
    EXPECT_EQ (Canvas::leftPanelArea, juce::Rectangle<int> (14, 54, 180, 216));
    EXPECT_EQ (Canvas::rightPanelArea, juce::Rectangle<int> (406, 54, 180, 216));
}

TEST (Canvas, GlowGrowsAndBrightensWithIntensity)
{
    const auto& t = findGenreTheme ("Dubstep");

    struct Case
    {
        float intensity;
        float radius;
        juce::uint8 alpha;
        juce::Colour colour;
    };

    const Case cases[] = {
        { 0.0f, 115.5f, 20, t.accent },
        { 0.5f, 131.25f, 61, t.accent.interpolatedWith (t.accent2, 0.5f) },
        { 1.0f, 147.0f, 102, t.accent2 },
        // past either end: the size keeps following, the colour and the alpha stop at their ends
        { 3.0f, 210.0f, 255, t.accent2 },
        { -0.25f, 107.625f, 0, t.accent },
        { -4.0f, 0.0f, 0, t.accent },
    };

    for (const auto& c : cases)
    {
        const auto glow = Access::glow (t, c.intensity, designKnob);
        ASSERT_TRUE (glow.has_value());
        EXPECT_EQ (glow->centre, juce::Point<float> (300.0f, 149.0f)) << c.intensity;
        EXPECT_NEAR (glow->radius, c.radius, 1.0e-3f) << c.intensity;
        EXPECT_EQ (glow->colour.getAlpha(), c.alpha) << c.intensity;
        EXPECT_EQ (glow->colour.withAlpha (1.0f), c.colour) << c.intensity;
    }

    EXPECT_FALSE (Access::glow (t, 1.0f, {}).has_value());
    EXPECT_FALSE (Access::glow (t, 1.0f, { 10.0f, 10.0f, 0.0f, 50.0f }).has_value());
}

TEST (Canvas, TextsInOrderWithTheirAreasFontsAndColours)
{
    const auto& t = findGenreTheme ("Drum & Bass");
    const auto texts = Access::texts (t, 50.0f, 60.0f); // logo pieces 50 and 60 wide: the second starts at 71
    const auto faded = t.textDim.withAlpha (static_cast<juce::uint8> (178));

    struct Case
    {
        juce::String text;
        juce::Colour colour;
        float fontHeight;
        bool bold;
        float x, y, w, h;
        juce::Justification justification;
    };

    const Case cases[] = {
        { "OPTIONS", t.textDim, 10.0f, true, 420.0f, 64.0f, 100.0f, 14.0f, juce::Justification::centredLeft },
        { "v1.2.0", faded, 10.0f, true, 420.0f, 246.0f, 80.0f, 14.0f, juce::Justification::centredLeft },
        { "TOV", t.text, 24.0f, true, 20.0f, 12.0f, 54.0f, 30.0f, juce::Justification::centredLeft },
        { "ALIX", {}, 24.0f, true, 71.0f, 12.0f, 64.0f, 30.0f, juce::Justification::centredLeft },
        { "by QUOREL", t.textDim, 10.0f, true, 141.0f, 21.0f, 90.0f, 16.0f, juce::Justification::centredLeft },
        { "174 and climbing.", t.textDim, 11.0f, false, 150.0f, 318.0f, 300.0f, 16.0f, juce::Justification::centred },
        { "ctrl/cmd-drag: fine  |  double-click: reset", faded, 10.0f, false, 150.0f, 336.0f, 300.0f, 16.0f, juce::Justification::centred },
    };

    ASSERT_EQ (texts.size(), std::size (cases));

    for (size_t i = 0; i < texts.size(); ++i)
    {
        const auto& actual = texts[i];
        const auto& c = cases[i];
        SCOPED_TRACE (c.text);

        EXPECT_EQ (actual.text, c.text);
        EXPECT_FLOAT_EQ (actual.fontHeight, c.fontHeight);
        EXPECT_EQ (actual.bold, c.bold);
        EXPECT_TRUE (near (actual.area, c.x, c.y, c.w, c.h)) << actual.area.toString();
        EXPECT_EQ (actual.justification, c.justification);

        if (c.text == "ALIX")
        {
            // a gradient across exactly the second piece's width
            ASSERT_TRUE (actual.fill.isGradient());
            const auto& gradient = *actual.fill.gradient;
            EXPECT_EQ (gradient.point1, juce::Point<float> (71.0f, 0.0f));
            EXPECT_EQ (gradient.point2, juce::Point<float> (131.0f, 0.0f));
            EXPECT_EQ (gradient.getColour (0), t.accent);
            EXPECT_EQ (gradient.getColour (1), t.accent2);
            EXPECT_FALSE (gradient.isRadial);
        }
        else
        {
            ASSERT_TRUE (actual.fill.isColour());
            EXPECT_EQ (actual.fill.colour, c.colour);
        }
    }

    // the tagline is the only text that follows the theme
    for (const auto& theme : zuvo::getGenreThemes())
        EXPECT_EQ (Access::texts (theme, 1.0f, 1.0f)[5].text, theme.tagline);
}

TEST (Canvas, PaintsBackgroundGridGlowAndPanels)
{
    const auto& t = findGenreTheme ("Trance");
    Canvas canvas;
    canvas.theme = &t;
    canvas.setSize (600, 360);

    const auto plain = canvas.createComponentSnapshot (canvas.getLocalBounds(), true, 1.0f);
    // background ends (no dot at x 0)
    expectClose (plain.getPixelAt (0, 0), t.bgTop, 1, "top left");
    expectClose (plain.getPixelAt (0, 359), t.bgBottom, 2, "bottom left");
    // a grid dot lightens the background, the space between dots does not
    const auto between = plain.getPixelAt (21, 12);
    const auto dot = plain.getPixelAt (12, 12);
    EXPECT_GT (dot.getBrightness(), between.getBrightness());
    // a panel at 115 of 255 over the background, away from dots and texts
    expectClose (plain.getPixelAt (100, 100), blend (plain.getPixelAt (200, 100), t.panel, 115), 3, "left panel");
    // no knob area: no glow
    expectClose (plain.getPixelAt (300, 149), plain.getPixelAt (305, 149), 0, "no glow");

    canvas.knobArea = designKnob;
    canvas.intensity = 1.0f;
    const auto lit = canvas.createComponentSnapshot (canvas.getLocalBounds(), true, 1.0f);
    // the glow's centre: accent2 at alpha 102 over the background
    expectClose (lit.getPixelAt (300, 149), blend (plain.getPixelAt (300, 149), t.accent2, 102), 3, "glow centre");
    // beyond its radius of 147 nothing changes
    expectClose (lit.getPixelAt (300 + 150, 149), plain.getPixelAt (300 + 150, 149), 0, "outside the glow");
}

// On black, with black panels and invisible texts, the only pixels that are not black are the
// dots: a dot of 2 pixels centred on each grid point (x, y) lights the pixels x - 1 and x of rows
// y - 1 and y. Grid points lie at 12, 30, 48, ... below the width and the height.
TEST (Canvas, PaintsTheDotGridAtItsPoints)
{
    const juce::Colour black (0xff000000), none (0x00000000);
    const zuvo::GenreTheme allBlack ("Black", "", black, black, black, black, black, none, none, none, none, black, black, 0, 0);

    struct Case
    {
        int width, height, columns, rows;
    };

    const Case cases[] = { { 600, 360, 33, 20 }, { 606, 372, 33, 20 }, { 607, 373, 34, 21 }, { 13, 13, 1, 1 }, { 12, 400, 0, 22 } };

    for (const auto& c : cases)
    {
        for (const auto scale : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " at scale " + juce::String (scale));
            Canvas canvas;
            canvas.theme = &allBlack;
            canvas.setSize (c.width, c.height);
            const auto image = canvas.createComponentSnapshot (canvas.getLocalBounds(), true, static_cast<float> (scale));

            const auto isGridPixel = [&] (int x, int y)
            {
                // the dot of the grid point at or just right of / below this design pixel
                const auto onGrid = [] (int p, int extent) { return p >= 11 && (p + 7) % 18 <= 1 && (p + 7) / 18 * 18 - 6 < extent; };
                return onGrid (x / scale, c.width) && onGrid (y / scale, c.height);
            };

            int lit = 0, stray = 0;

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto on = (image.getPixelAt (x, y).getARGB() & 0xffffffu) != 0;
                    lit += on ? 1 : 0;
                    stray += on && ! isGridPixel (x, y) ? 1 : 0;
                    EXPECT_TRUE (on || ! isGridPixel (x, y)) << "a dot pixel is dark at " << x << ", " << y;
                }

            EXPECT_EQ (stray, 0);
            EXPECT_EQ (lit, c.columns * c.rows * 4 * scale * scale);
        }
    }
}

TEST (Canvas, OddSizesAndIntensitiesPaintWithoutFaults)
{
    Canvas canvas;
    canvas.knobArea = designKnob;

    for (const auto size : { juce::Point<int> (1, 1), juce::Point<int> (12, 12), juce::Point<int> (13, 400), juce::Point<int> (600, 360) })
        for (const auto intensity : { -5.0f, 0.0f, 1.0f, 7.0f })
        {
            canvas.setSize (size.x, size.y);
            canvas.intensity = intensity;
            EXPECT_TRUE (canvas.createComponentSnapshot (canvas.getLocalBounds(), true, 1.0f).isValid());
        }
}
} // namespace

namespace
{
juce::Image snapshot (Canvas& canvas, float scale, bool cached)
{
    const auto paint = [&] { return canvas.createComponentSnapshot (canvas.getLocalBounds(), true, scale); };
    return cached ? paint() : tovalix::test::paintReference (paint);
}

// The layer is kept as images between paints: what they give back must be what painting every
// layer afresh gives, through theme changes, a glow that grows and shrinks, and other scales.
// Where the glow moves the images are painted again through a clip, and a clipped fill in JUCE
// ends one level short along the clip's right edge (a repaint of part of a window does the
// same): one level is all that may differ.
TEST (Canvas, KeptLayersPaintWhatAFreshPaintPaints)
{
    Canvas canvas;
    canvas.setSize (600, 360);
    canvas.knobArea = designKnob;

    // The theme changes at each scale, the glow at each theme.
    for (const auto scale : { 1.0f, 2.0f, 1.5f })
        for (const auto* genre : { "Trance", "Dubstep", "Trance" })
        {
            canvas.theme = &findGenreTheme (genre);

            for (const auto intensity : { 0.0f, 0.83f, 1.0f, 0.4f, -5.0f, 0.6f })
            {
                canvas.intensity = intensity;
                SCOPED_TRACE (juce::String (genre) + " at " + juce::String (scale) + ", glow " + juce::String (intensity));
                const auto kept = snapshot (canvas, scale, true);
                EXPECT_LE (tovalix::test::maxChannelDifference (kept, snapshot (canvas, scale, false)), 1);
            }
        }

    // and at another size, at the last scale
    canvas.setSize (300, 200);
    EXPECT_LE (tovalix::test::maxChannelDifference (snapshot (canvas, 1.5f, true), snapshot (canvas, 1.5f, false)), 1);
}
// The Canvas is opaque, so the editor paints nothing beneath it: every pixel it covers must come
// out opaque, kept layers or not, at every scale, also where a window places it between pixels.
TEST (Canvas, OpaqueAndCoversEveryPixel)
{
    juce::Component window;
    Canvas canvas;
    window.addAndMakeVisible (canvas);
    canvas.knobArea = designKnob;
    canvas.intensity = 0.7f;
    EXPECT_TRUE (canvas.isOpaque());

    for (const auto origin : { juce::Point<int> (0, 0), juce::Point<int> (4, 30) })
        for (const auto size : { juce::Point<int> (600, 360), juce::Point<int> (13, 401), juce::Point<int> (1, 1) })
            for (const auto scale : { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f })
                for (const auto cached : { true, false })
                {
                    canvas.setBounds ({ origin.x, origin.y, size.x, size.y });
                    window.setSize (canvas.getRight(), canvas.getBottom());

                    // Into a transparent image: a snapshot of an opaque component has no alpha to check.
                    const auto paint = [&] { return tovalix::test::paintAsAWindow (window, scale); };
                    const auto image = cached ? paint() : tovalix::test::paintReference (paint);
                    const auto covered = (canvas.getBounds().toFloat() * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
                    int leastAlpha = 255;

                    for (int y = covered.getY(); y < covered.getBottom(); ++y)
                        for (int x = covered.getX(); x < covered.getRight(); ++x)
                            leastAlpha = std::min (leastAlpha, static_cast<int> (image.getPixelAt (x, y).getAlpha()));

                    EXPECT_EQ (leastAlpha, 255) << size.x << " x " << size.y << " at (" << origin.x << ", " << origin.y << "), scale "
                                                << scale << (cached ? ", kept" : ", fresh");
                }

    window.removeChildComponent (&canvas);
}
} // namespace
