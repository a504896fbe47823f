/*
 * Checks ZuvoLookAndFeel against each genre theme: which JUCE colour ids it sets from a theme and
 * which keep the stock LookAndFeel_V4 values, how its switch, pill, fill, font and combo-box
 * helpers size and colour things, and what its drawing routines put into real pixels. The helpers
 * and the current theme are reached through a small static access class. Drawing is checked by
 * painting actual JUCE components with the look-and-feel into snapshots and reading single pixels
 * at positions worked out from the geometry the helpers report. The last test paints controls and
 * calls draw routines at sizes of a few pixels or zero.
 */
#include "editor/ZuvoLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>

namespace zuvo
{
// Only static forwarders and no state: it hands the tests the look-and-feel's current theme
// pointer and its static geometry and colour helpers.
class ZuvoLookAndFeelTestAccess
{
public:
    // Themes are compared by address, so a theme must be the very object that findGenreTheme or
    // getGenreThemes hands out.
    static const GenreTheme* theme (const ZuvoLookAndFeel& lnf) { return lnf.theme; }

    static auto switchGeometry (float width, float height, bool on)
    {
        return ZuvoLookAndFeel::getSwitchGeometry (width, height, on);
    }

    static juce::Colour buttonFill (const GenreTheme& t, bool on, bool highlighted, bool down)
    {
        return ZuvoLookAndFeel::getButtonFill (t, on, highlighted, down);
    }

    static juce::Rectangle<float> pillBounds (int width, int height) { return ZuvoLookAndFeel::getPillBounds (width, height); }

    static std::optional<double> unityMark (juce::Slider& s) { return ZuvoLookAndFeel::getUnityMarkProportion (s); }
};
} // namespace zuvo

namespace
{
using zuvo::findGenreTheme;
using zuvo::GenreTheme;
using zuvo::getGenreThemes;
using zuvo::ZuvoLookAndFeel;
using Access = zuvo::ZuvoLookAndFeelTestAccess;

/** Paints the component, with the look-and-feel, into an image of its own size. */
juce::Image snapshot (juce::Component& component, ZuvoLookAndFeel& lnf)
{
    // The look-and-feel is attached only for this paint and detached before returning, so the
    // component holds no pointer to it when either goes out of scope.
    component.setLookAndFeel (&lnf);
    // Clipped to the component and at scale 1, so image pixels are the component's own
    // coordinates.
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    component.setLookAndFeel (nullptr);
    return image;
}

TEST (ZuvoLookAndFeel, StartsOnClassic)
{
    ZuvoLookAndFeel lnf;
    EXPECT_EQ (Access::theme (lnf), &findGenreTheme ("Classic"));
    // The menu background is already the Classic panel colour before any applyTheme call, so
    // construction itself installs the theme colours.
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::backgroundColourId), findGenreTheme ("Classic").panel);
}

TEST (ZuvoLookAndFeel, ColourIdsFollowEveryTheme)
{
    struct Case
    {
        int colourId;
        const char* what;
        std::function<juce::Colour (const GenreTheme&)> expected;
    };

    // The highlight keeps the accent's red, green and blue and replaces its alpha byte; the
    // highlighted menu text is one fixed colour in every theme.
    const Case cases[] = {
        { juce::PopupMenu::backgroundColourId, "menu background", [] (auto& t) { return t.panel; } },
        { juce::PopupMenu::textColourId, "menu text", [] (auto& t) { return t.text; } },
        { juce::PopupMenu::headerTextColourId, "menu header", [] (auto& t) { return t.textDim; } },
        { juce::PopupMenu::highlightedBackgroundColourId, "menu highlight",
          [] (auto& t) { return juce::Colour ((t.accent.getARGB() & 0x00ffffffu) | 0xd9000000u); } },
        { juce::PopupMenu::highlightedTextColourId, "menu highlighted text", [] (auto&) { return juce::Colour (0xff24152eu); } },
        { juce::ToggleButton::textColourId, "toggle text", [] (auto& t) { return t.text; } },
        { juce::ToggleButton::tickColourId, "toggle tick", [] (auto& t) { return t.accent; } },
        { juce::TextButton::textColourOffId, "button text off", [] (auto& t) { return t.text; } },
        { juce::TextButton::textColourOnId, "button text on", [] (auto& t) { return t.onAccent; } },
        { juce::ComboBox::textColourId, "combo text", [] (auto& t) { return t.text; } },
        { juce::ComboBox::arrowColourId, "combo arrow", [] (auto& t) { return t.text; } },
        { juce::Label::textColourId, "label text", [] (auto& t) { return t.text; } },
        { juce::AlertWindow::backgroundColourId, "alert background", [] (auto& t) { return t.panel; } },
        { juce::AlertWindow::textColourId, "alert text", [] (auto& t) { return t.text; } },
        { juce::AlertWindow::outlineColourId, "alert outline", [] (auto& t) { return t.outline; } },
        { juce::TextEditor::backgroundColourId, "editor background", [] (auto& t) { return t.well; } },
        { juce::TextEditor::textColourId, "editor text", [] (auto& t) { return t.text; } },
        { juce::TextEditor::outlineColourId, "editor outline", [] (auto& t) { return t.outline; } },
        { juce::TextEditor::focusedOutlineColourId, "editor focus", [] (auto& t) { return t.accent; } },
        { juce::TooltipWindow::backgroundColourId, "tooltip background", [] (auto& t) { return t.panel; } },
        { juce::TooltipWindow::textColourId, "tooltip text", [] (auto& t) { return t.text; } },
        { juce::TooltipWindow::outlineColourId, "tooltip outline", [] (auto& t) { return t.outline; } },
    };

    ZuvoLookAndFeel lnf;
    const ZuvoLookAndFeel untouched;
    const juce::LookAndFeel_V4 stock;

    for (const auto& theme : getGenreThemes())
    {
        // One look-and-feel takes every theme in turn, so each applyTheme must overwrite all the
        // ids the previous theme set.
        lnf.applyTheme (theme);
        EXPECT_EQ (Access::theme (lnf), &theme);

        for (const auto& c : cases)
            EXPECT_EQ (lnf.findColour (c.colourId).getARGB(), c.expected (theme).getARGB()) << theme.name << ": " << c.what;

        // Nothing else is themed: the slider's own ids keep the stock scheme.
        EXPECT_EQ (lnf.findColour (juce::Slider::thumbColourId), stock.findColour (juce::Slider::thumbColourId)) << theme.name;
        EXPECT_EQ (lnf.findColour (juce::TextButton::buttonColourId), stock.findColour (juce::TextButton::buttonColourId)) << theme.name;
    }
}

TEST (ZuvoLookAndFeel, TooltipWindowDrawsInTheTheme)
{
    const auto& techno = findGenreTheme ("Techno");
    ZuvoLookAndFeel lnf;
    lnf.applyTheme (techno);

    // No parent and a 700 ms delay; the window is used only for its colours and its look-and-feel.
    juce::TooltipWindow tooltipWindow (nullptr, 700);
    tooltipWindow.setLookAndFeel (&lnf);
    EXPECT_EQ (tooltipWindow.findColour (juce::TooltipWindow::backgroundColourId), techno.panel);
    EXPECT_EQ (tooltipWindow.findColour (juce::TooltipWindow::textColourId), techno.text);

    juce::Image image (juce::Image::ARGB, 200, 30, true);
    {
        juce::Graphics g (image);
        tooltipWindow.getLookAndFeel().drawTooltip (g, "Auto-ramp length.", 200, 30);
    }
    // The image starts transparent, so these pixels come from drawTooltip: row 2 lies inside the
    // fill, row 0 on the outline along the top edge.
    EXPECT_EQ (image.getPixelAt (100, 2), techno.panel);
    EXPECT_EQ (image.getPixelAt (100, 0), techno.outline);

    tooltipWindow.setLookAndFeel (nullptr);
}

TEST (ZuvoLookAndFeel, SwitchGeometryFollowsTheButtonHeight)
{
    struct Case
    {
        float width, height;
        bool on;
        juce::Rectangle<float> track, knob, label;
    };

    // The rule behind every row: the track is 0.7 of the height, at most 16, and 1.8 times as
    // wide, at x 2 and centred vertically; the knob is the track height less 4, sitting 2 inside
    // the left end when off and the right end when on; the label starts 8 past the track and runs
    // to the right edge. At 22 high: 0.7 x 22 = 15.4, width 27.72, y (22 - 15.4) / 2 = 3.3, knob
    // 11.4, on at 2 + 27.72 - 2 - 11.4 = 16.32. At 4 high the knob's 2.8 - 4 is negative and held
    // at 0.
    const Case cases[] = {
        // 40 high: the track is capped at 16
        { 120.0f, 40.0f, false, { 2.0f, 12.0f, 28.8f, 16.0f }, { 4.0f, 14.0f, 12.0f, 12.0f }, { 38.8f, 0.0f, 81.2f, 40.0f } },
        { 120.0f, 40.0f, true, { 2.0f, 12.0f, 28.8f, 16.0f }, { 16.8f, 14.0f, 12.0f, 12.0f }, { 38.8f, 0.0f, 81.2f, 40.0f } },
        // 10 high: 7 high, 12.6 wide
        { 120.0f, 10.0f, false, { 2.0f, 1.5f, 12.6f, 7.0f }, { 4.0f, 3.5f, 3.0f, 3.0f }, { 22.6f, 0.0f, 97.4f, 10.0f } },
        // the editor's switches: 120 x 22
        { 120.0f, 22.0f, true, { 2.0f, 3.3f, 27.72f, 15.4f }, { 16.32f, 5.3f, 11.4f, 11.4f }, { 37.72f, 0.0f, 82.28f, 22.0f } },
        // too small for anything: no negative sizes
        { 0.0f, 4.0f, true, { 2.0f, 0.6f, 5.04f, 2.8f }, { 6.24f, 2.6f, 0.0f, 0.0f }, { 15.04f, 0.0f, 0.0f, 4.0f } },
    };

    for (const auto& c : cases)
    {
        const auto g = Access::switchGeometry (c.width, c.height, c.on);
        // Products such as 1.8 x 15.4 are not exact in float, so rectangles are compared within
        // 1e-4 instead of for equality.
        const auto near = [] (juce::Rectangle<float> a, juce::Rectangle<float> b)
        {
            return std::abs (a.getX() - b.getX()) < 1.0e-4f && std::abs (a.getY() - b.getY()) < 1.0e-4f
                && std::abs (a.getWidth() - b.getWidth()) < 1.0e-4f && std::abs (a.getHeight() - b.getHeight()) < 1.0e-4f;
        };
        EXPECT_TRUE (near (g.track, c.track)) << c.height << (c.on ? " on: " : " off: ") << g.track.toString();
        EXPECT_TRUE (near (g.knob, c.knob)) << c.height << (c.on ? " on: " : " off: ") << g.knob.toString();
        EXPECT_TRUE (near (g.label, c.label)) << c.height << (c.on ? " on: " : " off: ") << g.label.toString();
    }
}

TEST (ZuvoLookAndFeel, ButtonFillPrefersDownOverHover)
{
    const auto& t = findGenreTheme ("House");

    struct Case
    {
        bool on, highlighted, down;
        juce::Colour expected;
    };

    // Down wins over highlighted and darkens by 0.2 whether or not the mouse is over the button;
    // highlighted alone brightens by 0.15; on swaps the panel base for the accent.
    const Case cases[] = {
        { false, false, false, t.panel },
        { false, true, false, t.panel.brighter (0.15f) },
        { false, true, true, t.panel.darker (0.2f) },
        { false, false, true, t.panel.darker (0.2f) },
        { true, false, false, t.accent },
        { true, true, false, t.accent.brighter (0.15f) },
        { true, true, true, t.accent.darker (0.2f) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Access::buttonFill (t, c.on, c.highlighted, c.down), c.expected)
            << "on " << c.on << " highlighted " << c.highlighted << " down " << c.down;

    // The pill is inset half a pixel on each side, so 80 x 26 becomes 79 x 25 from 0.5, 0.5, while
    // a zero size stays zero instead of going negative.
    EXPECT_EQ (Access::pillBounds (0, 0), juce::Rectangle<float> (0.5f, 0.5f, 0.0f, 0.0f));
    EXPECT_EQ (Access::pillBounds (80, 26), juce::Rectangle<float> (0.5f, 0.5f, 79.0f, 25.0f));
}

TEST (ZuvoLookAndFeel, FontsHaveTheirHeightsAndStyles)
{
    ZuvoLookAndFeel lnf;
    juce::TextButton button;
    juce::ComboBox box;

    struct Case
    {
        const char* what;
        juce::Font font;
        float height;
        bool bold;
    };

    // A 30-high button gets 13 and a 20-high one 11; every case is bold but the popup menu font.
    const Case cases[] = {
        { "button 30 high", lnf.getTextButtonFont (button, 30), 13.0f, true },
        { "button 20 high", lnf.getTextButtonFont (button, 20), 11.0f, true },
        { "combo box", lnf.getComboBoxFont (box), 12.0f, true },
        { "popup menu", lnf.getPopupMenuFont(), 15.0f, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.what;
        EXPECT_EQ (c.font.isBold(), c.bold) << c.what;
    }

    // A button of no height still gets a usable font (and no assertion).
    EXPECT_GT (lnf.getTextButtonFont (button, 0).getHeight(), 0.0f);
}

TEST (ZuvoLookAndFeel, ComboBoxTextSitsLeftOfTheArrow)
{
    ZuvoLookAndFeel lnf;
    juce::ComboBox box;
    box.setLookAndFeel (&lnf);

    struct Case
    {
        int width, height;
        juce::Rectangle<int> expected;
    };

    // The label starts 8 in and leaves 18 on the right for the arrow: 80 - 8 - 18 = 54, while at
    // 20 wide the same sum gives -6, held at 0.
    const Case cases[] = {
        { 80, 22, { 8, 0, 54, 22 } },
        { 20, 22, { 8, 0, 0, 22 } }, // narrower than its arrow: the label gets no width
    };

    for (const auto& c : cases)
    {
        box.setSize (c.width, c.height);
        juce::Label label;
        lnf.positionComboBoxText (box, label);
        EXPECT_EQ (label.getBounds(), c.expected) << c.width;
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centredLeft);
        EXPECT_TRUE (label.getFont().isBold());
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 12.0f);
    }

    box.setLookAndFeel (nullptr);
}

TEST (ZuvoLookAndFeel, SliderMarksTheValueOneOnlyInsideItsRange)
{
    struct Case
    {
        double minimum, maximum;
        std::optional<double> expected;
    };

    // The mark is the proportion (1 - minimum) / (maximum - minimum): 0 to 1.5 gives 2/3 and 1 to
    // 2 gives 0, so a 1 at the minimum is marked while a 1 at the maximum, as in 0 to 1, is not.
    const Case cases[] = {
        { 0.0, 1.5, 2.0 / 3.0 }, // the amount sliders
        { 0.0, 1.0, std::nullopt },
        { 1.0, 2.0, 0.0 },
        { 2.0, 3.0, std::nullopt },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setRange (c.minimum, c.maximum);
        const auto mark = Access::unityMark (slider);

        ASSERT_EQ (mark.has_value(), c.expected.has_value()) << c.minimum << ".." << c.maximum;
        if (mark)
        {
            EXPECT_NEAR (*mark, *c.expected, 1.0e-9) << c.minimum << ".." << c.maximum;
        }
    }
}

TEST (ZuvoLookAndFeel, ControlsPaintInTheThemeColours)
{
    const auto& trance = findGenreTheme ("Trance");
    ZuvoLookAndFeel lnf;
    lnf.applyTheme (trance);

    juce::ToggleButton toggle ("Auto ramp");
    toggle.setBounds (0, 0, 120, 22);
    // Track from x 2 to 29.72, y 3.3 to 18.7; the knob covers 4..15.4 when off, 16.32..27.72 when on.
    EXPECT_EQ (snapshot (toggle, lnf).getPixelAt (24, 11), trance.well);
    EXPECT_EQ (snapshot (toggle, lnf).getPixelAt (10, 11), trance.textDim);
    // Every snapshot repaints, so the new state shows in the next images: x 8 is now the track
    // left of the knob and x 22 the knob itself.
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (snapshot (toggle, lnf).getPixelAt (8, 11), trance.accent);
    EXPECT_EQ (snapshot (toggle, lnf).getPixelAt (22, 11), trance.text);

    juce::TextButton button ("ADV");
    button.setBounds (0, 0, 80, 26);
    // Point 8, 5 lies inside the pill, which fills with the panel colour when off and the accent
    // when on, as getButtonFill gives with no hover or press.
    EXPECT_EQ (snapshot (button, lnf).getPixelAt (8, 5), trance.panel);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (snapshot (button, lnf).getPixelAt (8, 5), trance.accent);

    juce::ComboBox box;
    box.setBounds (0, 0, 80, 22);
    EXPECT_EQ (snapshot (box, lnf).getPixelAt (60, 4), trance.panel);
    // the arrow: a triangle around (68, 11) in the text colour
    EXPECT_EQ (snapshot (box, lnf).getPixelAt (69, 10), trance.text);
}

TEST (ZuvoLookAndFeel, TinyControlsPaintWithoutFaults)
{
    ZuvoLookAndFeel lnf;
    juce::TextButton button ("ADV");
    juce::ToggleButton toggle ("Volume ride");
    juce::ComboBox box;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.5);

    juce::Component* controls[] = { &button, &toggle, &box, &slider };

    for (auto* control : controls)
    {
        // Sizes of one pixel and of 3 x 2; the only check is that each snapshot comes back valid.
        for (const auto size : { juce::Rectangle<int> (0, 0, 1, 1), juce::Rectangle<int> (0, 0, 3, 2) })
        {
            control->setBounds (size);
            EXPECT_TRUE (snapshot (*control, lnf).isValid());
        }
    }

    // The direct calls below use zero sizes and positions on a 4 x 4 image and carry no
    // expectation: returning is the pass.
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (image);
    // The button keeps the 3 x 2 bounds left by the loop and is drawn with an empty colour,
    // highlighted and down.
    lnf.drawButtonBackground (g, button, {}, true, true);
    lnf.drawComboBox (g, 0, 0, false, 0, 0, 0, 0, box);
    lnf.drawLinearSlider (g, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
}
} // namespace
