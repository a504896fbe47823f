/*
 * Checks the plugin editor against its design: the 600 by 360 layout and stacking of its widgets,
 * scaling by window width, resize limits, the switches and ramp-length box bound to parameters,
 * tooltips and genre themes, and what each timer tick hands to the knob, glow, meter and energy
 * display. EditorTestAccess reaches the editor's private widgets and state. Most tests share
 * EditorTest, whose tick() runs the timer callback directly, so the results of a tick can be
 * checked at once. Pixel tests compare the picture painted from kept layers with a fresh one. The
 * last tests open the editor in a real desktop window and run only when a display exists.
 */
#include "editor/PluginEditor.h"
#include "processor/Parameters.h"
#include "EditorTestProcessor.h"
#include "MouseEvents.h"
#include "PixelChecks.h"
#include "helpers/WindowSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace zuvo
{
// Forwards to the editor's private widgets, state and static frame-time helper, returning
// references, so tests read and change the live members. meterLevelDb indexes levelDb by channel
// directly, so the tests pass only 0 or 1.
struct EditorTestAccess
{
    using Editor = ZuvoRiserAudioProcessorEditor;

    static Editor::Canvas& canvas (Editor& e) { return e.canvas; }
    static EnergyVisual& energyVisual (Editor& e) { return e.energyVisual; }
    static IntensityKnob& knob (Editor& e) { return e.intensityKnob; }
    static PresetSelector& presetSelector (Editor& e) { return e.presetSelector; }
    static GenrePill& genrePill (Editor& e) { return e.genrePill; }
    static OutputMeter& outputMeter (Editor& e) { return e.outputMeter; }
    static AdvancedPanel& advancedPanel (Editor& e) { return e.advancedPanel; }
    static juce::TextButton& advancedButton (Editor& e) { return e.advancedButton; }
    static juce::ToggleButton& tailsRing (Editor& e) { return e.tailsRingToggle; }
    static juce::ToggleButton& volumeRide (Editor& e) { return e.volumeRideToggle; }
    static juce::ToggleButton& autoRamp (Editor& e) { return e.autoRampToggle; }
    static juce::ComboBox& rampBars (Editor& e) { return e.rampBarsBox; }
    static juce::TooltipWindow& tooltipWindow (Editor& e) { return e.tooltipWindow; }
    static ZuvoLookAndFeel& lookAndFeel (Editor& e) { return e.lookAndFeel; }
    static const juce::String& currentGenre (const Editor& e) { return e.currentGenre; }
    static double& lastFrameSeconds (Editor& e) { return e.lastFrameSeconds; }
    // Forwards to the editor's clamp of the time between two frames, which EditorFrameTime checks
    // for stalls and backward clocks.
    static float frameTime (double previous, double now) { return Editor::getFrameTime (previous, now); }
    static float meterLevelDb (const Editor& e, size_t channel) { return e.outputMeter.levelDb[channel]; }
    static float energyClock (const Editor& e) { return e.energyVisual.time; }
};
} // namespace zuvo

namespace
{
using Editor = ZuvoRiserAudioProcessorEditor;
using Access = zuvo::EditorTestAccess;
using zuvo::findGenreTheme;
using namespace tovalix::test;

// The id must name a parameter the processor's state holds, because the returned pointer is
// dereferenced directly.
juce::RangedAudioParameter& parameter (ZuvoRiserAudioProcessor& p, const juce::String& id)
{
    return *p.parameters.getParameter (id);
}

/** The scale of a uniform scaling transform, or -1 when it is anything else. */
float uniformScale (const juce::AffineTransform& t)
{
    // Every entry but the two diagonal ones must be within 1e-6 of zero, and the two diagonal ones
    // must match. A pure scale of 0.75 gives mat00 = mat11 = 0.75 and returns 0.75. A scale with
    // any translation or shear returns -1, so the scaling tests also catch an offset canvas.
    const bool uniform = std::abs (t.mat00 - t.mat11) < 1.0e-6f && std::abs (t.mat01) < 1.0e-6f
                      && std::abs (t.mat10) < 1.0e-6f && std::abs (t.mat02) < 1.0e-6f && std::abs (t.mat12) < 1.0e-6f;
    return uniform ? t.mat00 : -1.0f;
}

// Base classes are built before members, so CleanHome empties the private home before the
// processor below is built. Each test's processor therefore starts with no user presets.
class EditorTest : public ::testing::Test, private CleanHome
{
protected:
    // The processor is declared before the editor, so it exists when the editor is built from it
    // and outlives it, since members are destroyed in reverse order.
    ZuvoRiserAudioProcessor processor;
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (processor);

    // Runs the editor's timer callback synchronously, so a test sees one tick's effect without
    // waiting for the 33 ms timer.
    void tick() { editor->timerCallback(); }
};

TEST_F (EditorTest, OpensAtTheDesignSizeWithEveryWidgetInPlace)
{
    // At its design size the canvas transform is the identity, so widget bounds below are also the
    // design coordinates.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 600, 360));
    auto& e = *editor;

    struct Case
    {
        juce::Component& widget;
        juce::Rectangle<int> bounds;
    };

    // Bounds are in canvas coordinates. The advanced panel overlaps both the knob and the column
    // of options to its right, which the click tests rely on.
    const Case cases[] = {
        { Access::canvas (e), { 0, 0, 600, 360 } },
        { Access::energyVisual (e), { 18, 58, 172, 208 } },
        { Access::knob (e), { 195, 44, 210, 210 } },
        { Access::presetSelector (e), { 185, 276, 230, 36 } },
        { Access::genrePill (e), { 352, 14, 138, 26 } },
        { Access::advancedButton (e), { 500, 14, 80, 26 } },
        { Access::advancedPanel (e), { 198, 44, 388, 226 } },
        { Access::autoRamp (e), { 418, 84, 120, 22 } },
        { Access::rampBars (e), { 420, 110, 80, 22 } },
        { Access::volumeRide (e), { 418, 152, 120, 22 } },
        { Access::tailsRing (e), { 418, 178, 120, 22 } },
        { Access::outputMeter (e), { 546, 64, 28, 196 } },
    };

    // The title and name in the message tell which widget failed, since the loop has no other
    // label.
    for (const auto& c : cases)
        EXPECT_EQ (c.widget.getBounds(), c.bounds) << c.widget.getTitle() << " " << c.widget.getName();

    // The canvas keeps the knob's area in floats, matching the knob's integer bounds.
    EXPECT_EQ (Access::canvas (e).knobArea, juce::Rectangle<float> (195.0f, 44.0f, 210.0f, 210.0f));
    EXPECT_EQ (Access::advancedButton (e).getButtonText(), "ADV");
    EXPECT_EQ (Access::tailsRing (e).getButtonText(), "Let tails ring");
    EXPECT_EQ (Access::volumeRide (e).getButtonText(), "Volume ride");
    EXPECT_EQ (Access::autoRamp (e).getButtonText(), "Auto ramp");
}

// Child index order is paint order, from index 0 at the bottom. The advanced panel is last, so it
// lies above every other widget and is the only hidden one.
TEST_F (EditorTest, WidgetsLieOnTheCanvasFromBottomToTopWithTheAdvancedPanelHiddenOnTop)
{
    auto& e = *editor;
    auto& canvas = Access::canvas (e);

    // Only the canvas and the tooltip window are direct children of the editor. Every other widget
    // belongs to the canvas, so one transform on the canvas scales them all.
    EXPECT_EQ (canvas.getParentComponent(), editor.get());
    EXPECT_EQ (Access::tooltipWindow (e).getParentComponent(), editor.get());

    const juce::Component* expected[] = { &Access::energyVisual (e), &Access::knob (e), &Access::presetSelector (e),
                                           &Access::genrePill (e), &Access::outputMeter (e), &Access::tailsRing (e),
                                           &Access::volumeRide (e), &Access::autoRamp (e), &Access::rampBars (e),
                                           &Access::advancedButton (e), &Access::advancedPanel (e) };

    // This is an ASSERT, so a wrong child count stops the test before the loop indexes past the
    // end of expected.
    ASSERT_EQ (canvas.getNumChildComponents(), static_cast<int> (std::size (expected)));

    for (int i = 0; i < canvas.getNumChildComponents(); ++i)
    {
        EXPECT_EQ (canvas.getChildComponent (i), expected[i]) << "child " << i;
        EXPECT_EQ (canvas.getChildComponent (i)->isVisible(), expected[i] != &Access::advancedPanel (e)) << "child " << i;
    }

    // The button's toggle state is off, matching the hidden panel.
    EXPECT_FALSE (Access::advancedButton (e).getToggleState());
}

TEST_F (EditorTest, AdvButtonShowsAndHidesThePanel)
{
    auto& button = Access::advancedButton (*editor);
    auto& panel = Access::advancedPanel (*editor);

    auto& canvas = Access::canvas (*editor);
    editor->setVisible (true); // hit tests look at visible components only

    // Three clicks show, hide and show again. triggerClick posts its click, so each round runs the
    // message loop, for up to a second, until the panel reaches the expected visibility.
    for (const bool shown : { true, false, true })
    {
        button.triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.isVisible() == shown; }, 1000));
        EXPECT_EQ (button.getToggleState(), shown);

        // Shown, the panel takes the clicks over the knob and the options; the header and the
        // preset selector stay in reach.
        const auto* overKnob = canvas.getComponentAt (300, 150);
        // (300, 150) lies on the knob and (470, 160) on the volume-ride switch, and both lie
        // inside the panel's bounds of 198 to 586 by 44 to 270.
        const auto* overOptions = canvas.getComponentAt (470, 160);
        EXPECT_EQ (overKnob == &panel || panel.isParentOf (overKnob), shown);
        EXPECT_EQ (overOptions == &panel || panel.isParentOf (overOptions), shown);
        // These three points lie outside the panel (y 27 is above 44 and y 294 is below 270), so
        // the same widgets answer whether it is shown or not.
        EXPECT_EQ (canvas.getComponentAt (421, 27), &Access::genrePill (*editor));
        EXPECT_EQ (canvas.getComponentAt (540, 27), &button);
        EXPECT_EQ (canvas.getComponentAt (300, 294), &Access::presetSelector (*editor));
    }
}

TEST_F (EditorTest, CanvasScalesWithTheWidthAlone)
{
    struct Case
    {
        int width, height;
        float scale;
    };

    // Only the width sets the scale. 450 wide gives 450 / 600 = 0.75, 800 by 360 gives 1.333 even
    // though the height alone would give 1, and 600 by 700 stays at 1 despite the extra height.
    const Case cases[] = { { 450, 270, 0.75f }, { 600, 360, 1.0f }, { 1200, 720, 2.0f }, { 800, 360, 800.0f / 600.0f }, { 600, 700, 1.0f } };

    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        EXPECT_FLOAT_EQ (uniformScale (Access::canvas (*editor).getTransform()), c.scale) << c.width << " x " << c.height;
        // Only the transform changes with the window; the canvas always keeps its design bounds.
        EXPECT_EQ (Access::canvas (*editor).getBounds(), juce::Rectangle<int> (0, 0, 600, 360));
    }
}

TEST_F (EditorTest, AZeroWidthKeepsThePreviousScale)
{
    // A width of 0 would give a scale of 0, so the editor keeps the 1.5 set by the 900-wide
    // window.
    editor->setSize (900, 540);
    editor->setSize (0, 540);
    EXPECT_FLOAT_EQ (uniformScale (Access::canvas (*editor).getTransform()), 1.5f);

    // Scaling resumes with the next real width: 450 gives 0.75.
    editor->setSize (450, 270);
    EXPECT_FLOAT_EQ (uniformScale (Access::canvas (*editor).getTransform()), 0.75f);
}

TEST_F (EditorTest, ResizesOnlyWithinItsLimitsAtTheDesignRatio)
{
    EXPECT_TRUE (editor->isResizable());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 450);
    EXPECT_EQ (constrainer->getMinimumHeight(), 270);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1200);
    EXPECT_EQ (constrainer->getMaximumHeight(), 720);
    // The constrainer fixes the ratio at 600 / 360, about 1.667, so every allowed size keeps the
    // design's shape.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 600.0 / 360.0);

    auto bounds = juce::Rectangle<int> (0, 0, 2000, 900);
    // The flags stand for a drag of the bottom-right corner. The constrainer clamps the 2000 by
    // 900 request to the maximum, 1200 by 720, keeping the ratio.
    constrainer->checkBounds (bounds, editor->getBounds(), {}, false, false, true, true);
    EXPECT_EQ (bounds.getWidth(), 1200);
    EXPECT_EQ (bounds.getHeight(), 720);
}

TEST_F (EditorTest, AStripBeyondTheScaledCanvasShowsTheThemesBottomColour)
{
    processor.selectFactoryPreset (presetsOfGenre (processor.factoryPresets, "Trance").front());
    // The tick applies the Trance theme. At 600 by 500 the scale stays 1, so the canvas ends at y
    // 360 and row 450 lies in the strip the editor fills itself.
    tick();
    editor->setSize (600, 500);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    // Alpha is forced to 1 on both sides so that only the colours are compared.
    EXPECT_EQ (image.getPixelAt (300, 450).withAlpha (1.0f), findGenreTheme ("Trance").bgBottom.withAlpha (1.0f));
}

TEST_F (EditorTest, SwitchesAndRampLengthShowAndSetTheirParameters)
{
    struct Case
    {
        juce::ToggleButton& toggle;
        const char* id;
        bool initially;
    };

    // Volume ride starts on, and the other two switches start off.
    const Case cases[] = {
        { Access::tailsRing (*editor), ParameterIds::tailsRing, false },
        { Access::volumeRide (*editor), ParameterIds::volumeRide, true },
        { Access::autoRamp (*editor), ParameterIds::autoRamp, false },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (processor, c.id);
        EXPECT_EQ (c.toggle.getToggleState(), c.initially) << c.id;

        // Moving the parameter to the opposite state updates the toggle synchronously, since it is
        // checked at once.
        p.setValueNotifyingHost (c.initially ? 0.0f : 1.0f);
        EXPECT_EQ (c.toggle.getToggleState(), ! c.initially) << c.id;

        // The click sets the parameter back to its initial state. triggerClick is posted, so the
        // loop waits up to a second, reading values above 0.5 as on.
        c.toggle.triggerClick();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return (p.getValue() > 0.5f) == c.initially; }, 1000)) << c.id;
    }

    auto& box = Access::rampBars (*editor);
    auto& bars = parameter (processor, ParameterIds::rampBars);
    const juce::StringArray choices { "4 bars", "8 bars", "16 bars", "32 bars" };

    ASSERT_EQ (box.getNumItems(), choices.size());

    for (int i = 0; i < choices.size(); ++i)
    {
        EXPECT_EQ (box.getItemText (i), choices[i]);
        // Item ids are 1-based: the item at index i has id i + 1, so "4 bars" is id 1.
        EXPECT_EQ (box.getItemId (i), i + 1);
    }

    // The box starts on id 2, "8 bars".
    EXPECT_EQ (box.getSelectedId(), 2);
    // The parameter's real value is the 0-based choice index. A value of 3 selects id 4, "32
    // bars", and picking id 1 sets it back to 0.
    bars.setValueNotifyingHost (bars.convertTo0to1 (3.0f));
    EXPECT_EQ (box.getSelectedId(), 4);
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (bars.convertFrom0to1 (bars.getValue()), 0.0f);
}

TEST_F (EditorTest, TooltipsExplainTheControls)
{
    auto& e = *editor;

    struct Case
    {
        juce::SettableTooltipClient& widget;
        const char* text;
    };

    // The texts are compared exactly, so any change of wording must be repeated here.
    const Case cases[] = {
        { Access::tailsRing (e), "Off: reverb and delay tails are cut the moment INTENSITY drops to 0. On: they ring out." },
        { Access::volumeRide (e), "Gently raises the output as the low end is filtered away, so the buildup doesn't feel quieter." },
        { Access::autoRamp (e), "Press play and Tovalix ramps INTENSITY by itself over the chosen number of bars, then drops to 0 on the next downbeat. No automation clip needed." },
        { Access::rampBars (e), "Auto-ramp length. The ramp starts at the bar where playback starts." },
        { Access::advancedButton (e), "Advanced: set how much each effect moves." },
        { Access::genrePill (e), "Genre: switches theme and loads that genre's first preset." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.widget.getTooltip(), c.text);

}

TEST_F (EditorTest, TooltipsAndCanvasDrawInTheGenreLookWhileTheEditorKeepsTheFrameworks)
{
    auto& lookAndFeel = Access::lookAndFeel (*editor);

    // The tooltip window, the canvas and the switches draw with the editor's own look-and-feel
    // member, while the editor itself keeps the framework default.
    EXPECT_EQ (&Access::tooltipWindow (*editor).getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ (&Access::canvas (*editor).getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ (&Access::tailsRing (*editor).getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ (&editor->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());

    processor.selectFactoryPreset (presetsOfGenre (processor.factoryPresets, "Dubstep").front());
    tick();
    // After a tick switches the genre, tooltips take the Dubstep theme's panel colour as their
    // background.
    EXPECT_EQ (Access::tooltipWindow (*editor).findColour (juce::TooltipWindow::backgroundColourId), findGenreTheme ("Dubstep").panel);
}

TEST (EditorFirstPaint, IsAlreadyInTheActiveGenresTheme)
{
    // Without the fixture, this test clears the home itself and selects Techno before the editor
    // exists. The constructor must therefore theme everything at once, with no tick.
    clearTemporaryHome();
    ZuvoRiserAudioProcessor processor;
    const auto& techno = findGenreTheme ("Techno");
    processor.selectFactoryPreset (presetsOfGenre (processor.factoryPresets, "Techno").front());

    Editor editor (processor);

    EXPECT_EQ (Access::currentGenre (editor), "Techno");
    EXPECT_EQ (Access::canvas (editor).theme, &techno);

    // Themes are compared by address, so every widget must hold the very object findGenreTheme
    // returns.
    for (const auto* theme : { Access::energyVisual (editor).theme, Access::knob (editor).theme, Access::presetSelector (editor).theme,
                               Access::genrePill (editor).theme, Access::outputMeter (editor).theme, Access::advancedPanel (editor).theme })
        EXPECT_EQ (theme, &techno);

    // The look-and-feel's menu background is the Techno panel colour, so menus opened from the
    // editor match the theme.
    EXPECT_EQ (Access::lookAndFeel (editor).findColour (juce::PopupMenu::backgroundColourId), techno.panel);

    // The background in the top corner, where only the Canvas paints, matches a Techno Canvas.
    ZuvoRiserAudioProcessorEditor::Canvas reference;
    // A lone canvas with the same theme gives the expected colour at (3, 3), where nothing else
    // paints.
    reference.theme = &techno;
    reference.setSize (600, 360);
    const auto expected = reference.createComponentSnapshot (reference.getLocalBounds()).getPixelAt (3, 3);
    EXPECT_EQ (editor.createComponentSnapshot (editor.getLocalBounds()).getPixelAt (3, 3), expected);
}

TEST_F (EditorTest, TimerRunsEvery33Milliseconds)
{
    EXPECT_TRUE (editor->isTimerRunning());
    // The editor's timer interval is 33 ms.
    EXPECT_EQ (editor->getTimerInterval(), 33);
}

TEST_F (EditorTest, TimerReThemesWhenTheActiveGenreChanges)
{
    const auto& bank = processor.factoryPresets;
    const auto house = presetsOfGenre (bank, "House");
    // The bank must hold at least two House presets; only the first is selected below.
    ASSERT_GE (house.size(), 2u);

    processor.selectFactoryPreset (house[0]);
    tick();
    EXPECT_EQ (Access::canvas (*editor).theme, &findGenreTheme ("House"));
    EXPECT_EQ (Access::genrePill (*editor).theme, &findGenreTheme ("House"));
    // Switches draw their tick in the theme's accent colour.
    EXPECT_EQ (Access::lookAndFeel (*editor).findColour (juce::ToggleButton::tickColourId), findGenreTheme ("House").accent);

    struct Case
    {
        const char* genre;
        const char* theme;
    };

    // A user preset may spell a genre in another case, or name one without a theme.
    const Case cases[] = { { "house", "House" }, { "Drum & Bass", "Drum & Bass" }, { "Polka", "Classic" }, { "Trance", "Trance" } };

    for (const auto& c : cases)
    {
        UserPreset mine;
        mine.name = "Mine";
        mine.genre = c.genre;
        processor.loadUserPreset (mine);
        tick();
        // currentGenre keeps the genre exactly as the preset spells it: "house" stays lower case
        // while its theme is House's, and "Polka" gets the Classic theme.
        EXPECT_EQ (Access::currentGenre (*editor), c.genre);
        EXPECT_EQ (Access::canvas (*editor).theme, &findGenreTheme (c.theme)) << c.genre;
        EXPECT_EQ (Access::advancedPanel (*editor).theme, &findGenreTheme (c.theme)) << c.genre;
    }
}

TEST_F (EditorTest, TimerShowsThePresetName)
{
    // The factory bank must hold at least nine presets, since indices 7 and 8 are selected.
    processor.selectFactoryPreset (7);
    tick();
    EXPECT_EQ (processor.getActivePresetName(), processor.factoryPresets[7].name);

    UserPreset mine;
    mine.name = "Night Drive";
    processor.loadUserPreset (mine);
    tick();

    // The name reaches the screen: the selector's picture changes with it.
    const auto before = Access::presetSelector (*editor).createComponentSnapshot ({ 0, 0, 230, 36 });
    // The snapshot before shows the user preset's name and the one after shows factory preset 8's,
    // so a selector that ignored the name would give equal pictures.
    processor.selectFactoryPreset (8);
    tick();
    const auto after = Access::presetSelector (*editor).createComponentSnapshot ({ 0, 0, 230, 36 });

    bool differs = false;

    // The scan stops at the first differing pixel.
    for (int y = 0; y < 36 && ! differs; ++y)
        for (int x = 0; x < 230 && ! differs; ++x)
            differs = before.getPixelAt (x, y) != after.getPixelAt (x, y);

    EXPECT_TRUE (differs);
}

TEST_F (EditorTest, TimerHandsTheRampToTheKnobOnlyWhenItMatters)
{
    auto& knob = Access::knob (*editor);

    struct Step
    {
        bool running;
        float shown;
        bool knobRunning;
        float knobValue;
    };

    // With no ramp running, the knob keeps a rampValue of 0 whatever the intensity. While one
    // runs, the knob takes a new value only when it has moved far enough from the last one handed
    // over: 0.0004 from 0.3 is ignored, while 0.001 is passed on. The energy display's target
    // follows every tick regardless.
    const Step steps[] = {
        { false, 0.3f, false, 0.0f },     // user moves: the knob shows its own value
        { true, 0.3f, true, 0.3f },       // the ramp starts
        { true, 0.3004f, true, 0.3f },    // too small a move
        { true, 0.301f, true, 0.301f },   // enough
        { false, 0.0f, false, 0.0f },     // the ramp stops
        { false, 0.7f, false, 0.0f },
    };

    for (const auto& s : steps)
    {
        processor.autoRampRunning.store (s.running);
        processor.displayIntensity.store (s.shown);
        tick();
        EXPECT_EQ (knob.rampRunning, s.knobRunning) << s.shown;
        EXPECT_FLOAT_EQ (knob.rampValue, s.knobValue) << s.shown;
        EXPECT_FLOAT_EQ (Access::energyVisual (*editor).targetEnergy, s.shown);
    }
}

TEST_F (EditorTest, TimerMovesTheGlowOnceTheIntensityHasMovedEnough)
{
    auto& canvas = Access::canvas (*editor);

    // The glow changes only when the intensity moves far enough from the last applied value. From
    // 0, moves of 0.001 and 0.002 are ignored and 0.003 is taken. From 0.003, a move of 0.001 is
    // ignored and one of 0.0025 is taken.
    const std::pair<float, float> steps[] = { { 0.001f, 0.0f }, { 0.002f, 0.0f }, { 0.003f, 0.003f }, { 0.004f, 0.003f },
                                              { 0.0055f, 0.0055f }, { 1.4f, 1.4f } };

    for (const auto& [shown, glow] : steps)
    {
        processor.displayIntensity.store (shown);
        tick();
        // The canvas takes 1.4 unclamped, while the energy target, checked after the loop, is
        // capped at 1.0.
        EXPECT_FLOAT_EQ (canvas.intensity, glow) << shown;
    }

    EXPECT_FLOAT_EQ (Access::energyVisual (*editor).targetEnergy, 1.0f);
}

TEST (EditorFrameTime, IsClampedBetweenNothingAndATenthOfASecond)
{
    // 33 ms passes through, a stall of 2 s is clamped to 0.1, and a backward clock or no time at
    // all gives 0.
    const std::tuple<double, double, float> cases[] = { { 10.0, 10.033, 0.033f }, { 10.0, 12.0, 0.1f }, { 10.0, 9.0, 0.0f }, { 0.0, 0.0, 0.0f } };

    for (const auto& [previous, now, expected] : cases)
        EXPECT_NEAR (Access::frameTime (previous, now), expected, 1.0e-6f) << previous << " -> " << now;
}

// Left and right peaks differ by 6 dB: each bar shows its own channel's.
TEST_F (EditorTest, TimerFeedsTheMeterChannelByChannel)
{
    // The processor is prepared before a block goes through processBlock.
    processor.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // The left channel's sine has amplitude 0.5 and the right's 0.25, so their peaks differ by 20
    // log10 2, about 6.02 dB.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, (ch == 0 ? 0.5f : 0.25f) * std::sin (0.05f * static_cast<float> (i)));

    processor.processBlock (buffer, midi);
    tick();

    // The tick has already read and reset the peaks, so reading them again gives 0.
    EXPECT_FLOAT_EQ (processor.readAndResetPeak (0), 0.0f); // taken by the tick
    EXPECT_FLOAT_EQ (processor.readAndResetPeak (1), 0.0f);

    for (size_t ch = 0; ch < 2; ++ch)
    {
        // what came out of the block, in dB
        const auto peak = buffer.getMagnitude (static_cast<int> (ch), 0, buffer.getNumSamples());
        // This guards that the processed block still carries the signal, so the dB comparison
        // below is meaningful.
        ASSERT_GT (peak, 0.2f);
        EXPECT_NEAR (Access::meterLevelDb (*editor, ch), 20.0f * std::log10 (peak), 1.0e-4f) << "channel " << ch;
    }

    EXPECT_NEAR (Access::meterLevelDb (*editor, 0) - Access::meterLevelDb (*editor, 1), 6.02f, 0.05f);

    // silence on the next tick: both bars fall by 1.2 dB
    const auto before = std::array { Access::meterLevelDb (*editor, 0), Access::meterLevelDb (*editor, 1) };
    tick();

    for (size_t ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (Access::meterLevelDb (*editor, ch), before[ch] - 1.2f, 1.0e-4f) << "channel " << ch;

    processor.releaseResources();
}

// The energy display moves on by the time since the last tick, between 0 and a tenth of a second.
TEST_F (EditorTest, TimerAdvancesTheEnergyDisplayByTheTimeSinceTheLastTick)
{
    struct Case
    {
        double secondsSinceLastTick;
        float lowest, highest;
    };

    const Case cases[] = {
        { 0.05, 0.05f, 0.07f }, // a late tick (the test itself takes a little time)
        { 2.0, 0.1f, 0.1f },    // a stall of two seconds steps a tenth
        { -5.0, 0.0f, 0.0f },   // a clock that went back steps nothing
    };

    for (const auto& c : cases)
    {
        const auto before = Access::energyClock (*editor);
        // Places the last frame the given number of seconds in the past on the same counter, in
        // seconds, so the tick measures that gap. A negative gap puts the last frame in the
        // future.
        Access::lastFrameSeconds (*editor) = juce::Time::getMillisecondCounterHiRes() * 0.001 - c.secondsSinceLastTick;
        tick();
        const auto step = Access::energyClock (*editor) - before;
        EXPECT_GE (step, c.lowest - 1.0e-6f) << c.secondsSinceLastTick;
        EXPECT_LE (step, c.highest + 1.0e-6f) << c.secondsSinceLastTick;
    }
}

/** The editor as its window shows it, at the window's size and the screen's scale. */
juce::Image picture (Editor& editor, float screenScale = 1.0f)
{
    // The snapshot is clipped to the editor's bounds and rendered at the given screen scale.
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, screenScale);
}

// The design layer is kept as images between paints; the window must show what painting
// every layer afresh shows: at scale 1 and 2 (a window of twice the size, or a screen of twice
// the density), in two genres, and after the genre changes under a kept layer. A clipped
// fill in JUCE ends one level short along a clip's right edge, where the kept images meet the
// glow: one level is all that may differ.
TEST_F (EditorTest, KeptLayersPaintWhatAFreshPaintPaints)
{
    // A running ramp at 0.83 makes the knob's ramp and the glow appear in the picture.
    processor.autoRampRunning.store (true);
    processor.displayIntensity.store (0.83f);

    for (const auto& [width, screenScale] : { std::pair (600, 1.0f), std::pair (1200, 1.0f), std::pair (600, 2.0f) })
    {
        // The height keeps the design ratio: 1200 wide gives 720.
        editor->setSize (width, width * 360 / 600);

        for (const auto* genre : { "Trance", "Dubstep" })
        {
            SCOPED_TRACE (juce::String (genre) + ", " + juce::String (width) + " wide, screen scale " + juce::String (screenScale));
            processor.selectFactoryPreset (presetsOfGenre (processor.factoryPresets, genre).front());
            tick();

            // Thirty updates of 33 ms move the energy display about a second past its start.
            for (int i = 0; i < 30; ++i)
                Access::energyVisual (*editor).update (0.033f);

            const auto kept = picture (*editor, screenScale);
            // kept is the picture from the editor as it stands; fresh is what paintReference
            // returns when given the same snapshot call.
            const auto fresh = paintReference ([&, scale = screenScale] { return picture (*editor, scale); });

            EXPECT_LE (maxChannelDifference (kept, fresh), 1);
        }
    }
}

// Each tick repaints only what moved, through a clip of those regions over the last frame: with
// the kept layers drawn back into part of the window, the frame must be what painting those
// regions afresh gives, at both scales.
TEST_F (EditorTest, ATicksRepaintWithKeptLayersMatchesAFreshOne)
{
    // Drum & Bass is selected and the ramp runs, so the knob and glow draw their moving parts.
    processor.selectFactoryPreset (presetsOfGenre (processor.factoryPresets, "Drum & Bass").front());
    processor.autoRampRunning.store (true);

    for (const auto scale : { 1, 2 })
    {
        editor->setSize (600 * scale, 360 * scale);
        processor.displayIntensity.store (0.5f);
        tick();
        // lastFrame is the whole picture at intensity 0.5, before anything moves.
        const auto lastFrame = picture (*editor);

        // Changing the intensity and both meter levels gives the next tick something to repaint in
        // each region.
        processor.displayIntensity.store (0.7f);
        Access::outputMeter (*editor).setLevels (0.8f, 0.2f);
        tick();

        juce::RectangleList<int> regions;
        auto& canvas = Access::canvas (*editor);

        // Each region is a moving widget's bounds, or the canvas's glow area, converted to editor
        // coordinates, so the regions follow the scale.
        for (auto* widget : std::initializer_list<juce::Component*> { &Access::energyVisual (*editor), &Access::outputMeter (*editor),
                                                                       &Access::knob (*editor) })
            regions.add (editor->getLocalArea (widget, widget->getLocalBounds()));

        regions.add (editor->getLocalArea (&canvas, canvas.getGlowRepaintArea()));

        // Paints the whole editor over a copy of the last frame through a renderer clipped to the
        // regions, so pixels outside them keep the last frame.
        const auto repaint = [&]
        {
            auto frame = lastFrame.createCopy();
            juce::LowLevelGraphicsSoftwareRenderer context (frame, {}, regions);
            juce::Graphics g (context);
            editor->paintEntireComponent (g, true);
            return frame;
        };

        const auto kept = repaint();
        EXPECT_LE (maxChannelDifference (kept, paintReference (repaint)), 1) << "scale " << scale;
        // Proves the regions really changed. Without it, a repaint that drew nothing would match
        // the fresh repaint trivially.
        EXPECT_GT (maxChannelDifference (kept, lastFrame), 1) << "the regions were painted";
    }
}

// JUCE paints a parent beneath a transformed child, opaque or not, and the Canvas is transformed
// at every width but the design's: the editor's own paint must leave the Canvas's area alone and
// fill only what lies beyond it (below it, in a window of another ratio).
TEST_F (EditorTest, PaintsNothingBeneathTheCanvas)
{
    // Sizes at the design ratio plus 600 by 420, which leaves a strip 60 rows tall below the
    // canvas.
    for (const auto size : { juce::Point<int> (450, 270), { 600, 360 }, { 750, 450 }, { 1200, 720 }, { 600, 420 } })
    {
        editor->setSize (size.x, size.y);
        // The image starts fully transparent, so any pixel with alpha was painted by the editor
        // itself.
        juce::Image image (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            // Only the editor's own paint runs here; its children are not painted.
            editor->paint (g);
        }

        // The canvas's scaled height follows from the width alone: 750 wide gives 450 rows.
        const auto canvasBottom = size.x * 360 / 600;
        int painted = 0, wrong = 0;

        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                painted += pixel.getAlpha() != 0 ? 1 : 0;
                // Above the canvas bottom every pixel must stay transparent; below it every pixel
                // must be exactly the theme's bottom colour.
                wrong += (y < canvasBottom ? pixel.getAlpha() != 0 : pixel != Access::canvas (*editor).theme->bgBottom) ? 1 : 0;
            }

        EXPECT_EQ (wrong, 0) << size.x << " x " << size.y;
        // The painted count equals the strip's area: 600 by 420 gives 600 × 60 = 36000, and sizes
        // at the design ratio give 0.
        EXPECT_EQ (painted, size.x * (size.y - canvasBottom)) << size.x << " x " << size.y;
    }
}

// A window places the editor below its title bar and border, so on a screen of fractional scale
// the editor's origin falls between device pixels: the kept layers and the energy display's
// shortcuts must still give what a fresh paint gives, at every size and scale.
TEST_F (EditorTest, KeptLayersMatchAFreshPaintWhereverAWindowPlacesTheEditor)
{
    processor.selectFactoryPreset (presetsOfGenre (processor.factoryPresets, "Drum & Bass").front());
    processor.autoRampRunning.store (true);

    for (int i = 0; i < 30; ++i)
        Access::energyVisual (*editor).update (0.033f);

    // A plain component stands for the host window, so the editor can be placed at an offset
    // within it.
    juce::Component window;
    window.addAndMakeVisible (*editor);

    // An origin of (4, 30) stands for a border and title bar; combined with fractional screen
    // scales, it puts the editor's origin between device pixels.
    for (const auto origin : { juce::Point<int> (0, 0), juce::Point<int> (4, 30) })
        for (const auto width : { 450, 600, 750, 960, 1200 })
        {
            editor->setBounds (origin.x, origin.y, width, width * 360 / 600);
            // The window leaves a margin of 4 pixels to the right of and below the editor.
            window.setSize (editor->getRight() + 4, editor->getBottom() + 4);

            for (const auto screenScale : { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f })
                for (const auto glow : { 0.83f, 0.4f }) // the kept layer made anew, then its glow alone
                {
                    processor.displayIntensity.store (glow);
                    tick();
                    const auto kept = paintAsAWindow (window, screenScale);
                    const auto fresh = paintReference ([&] { return paintAsAWindow (window, screenScale); });

                    EXPECT_LE (maxChannelDifference (kept, fresh), 1) << width << " wide at (" << origin.x << ", " << origin.y
                                                                      << "), screen scale " << screenScale << ", glow " << glow;
                }
        }

    // Detaches the editor from the local window before the test ends; the fixture destroys the
    // editor after that.
    window.removeChildComponent (editor.get());
}

TEST (EditorOfTheProcessor, IsTheRealEditor)
{
    clearTemporaryHome();
    ZuvoRiserAudioProcessor processor;
    EXPECT_TRUE (processor.hasEditor());

    // createEditor returns a raw pointer, which the unique_ptr then owns and deletes at the end of
    // the test.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<Editor*> (editor.get()), nullptr);
    // The editor holds a reference to the processor that made it.
    EXPECT_EQ (&editor->processor, &processor);
}
} // namespace

//==============================================================================
// With a display (scripts/test.sh provides one): the editor in real windows.
namespace
{
// Open popup menus and combo box lists count as modal components, so this number shows whether any
// is still open.
int numModalComponents()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

/** The editor in a desktop window of its own, as a host shows it. */
class EditorWindowTest : public ::testing::Test, private CleanHome
{
protected:
    // These tests need a desktop window and are skipped without a display.
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no display (DISPLAY unset): scripts/test.sh runs these under a virtual X server";

        // Records the desktop's component count so TearDown and the tests can tell whether
        // anything was left behind.
        desktopComponentsBefore = juce::Desktop::getInstance().getNumComponents();
        processor = std::make_unique<ZuvoRiserAudioProcessor>();
        window = std::make_unique<juce::DocumentWindow> ("Tovalix", juce::Colours::black, 0, true);
        // The window owns the editor and sizes itself to fit it.
        window->setContentOwned (processor->createEditor(), true);
        window->setVisible (true);
        // Waits up to five seconds for the window to show before any test clicks into it.
        ASSERT_TRUE (runMessageLoopUntil ([this] { return window->isShowing(); }, 5000));
    }

    void TearDown() override
    {
        // The window, which owns the editor, goes first, so the editor never outlives its
        // processor.
        window.reset();
        processor.reset();
        // Runs the message loop, for up to two seconds, until the desktop is back to its starting
        // count of components.
        runMessageLoopUntil ([this] { return juce::Desktop::getInstance().getNumComponents() <= desktopComponentsBefore; }, 2000);
    }

    // The window's content must be this editor; the cast result is dereferenced directly.
    Editor& editor() { return *dynamic_cast<Editor*> (window->getContentComponent()); }

    /** Closes the editor as a host does when its window goes, then lets every pending callback run. */
    void closeEditor()
    {
        // Deletes the owned editor, and the 300 ms loop lets any pending asynchronous work run
        // before the checks.
        window->clearContentComponent();
        runMessageLoopFor (300);
    }

    int desktopComponentsBefore = 0;
    std::unique_ptr<ZuvoRiserAudioProcessor> processor;
    std::unique_ptr<juce::DocumentWindow> window;
};

TEST_F (EditorWindowTest, ClosingWithThePresetMenuOpenLeavesNothingBehind)
{
    auto& selector = Access::presetSelector (editor());
    // A press at the middle of the 230 by 36 selector opens the preset menu.
    selector.mouseDown (clickAt (selector, { 115.0f, 18.0f }));
    ASSERT_TRUE (runMessageLoopUntil ([] { return numModalComponents() > 0; }, 5000)) << "the menu did not open";

    closeEditor();

    EXPECT_EQ (numModalComponents(), 0);
    // Besides the starting count, only the window itself may remain, so the menu's own window is
    // gone.
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponentsBefore + 1); // the window alone
}

TEST_F (EditorWindowTest, ClosingWithTheGenreMenuOpenLeavesNothingBehind)
{
    auto& pill = Access::genrePill (editor());
    const auto presetBefore = processor->getCurrentPresetIndex();
    pill.mouseDown (clickAt (pill, { 20.0f, 10.0f }));
    ASSERT_TRUE (runMessageLoopUntil ([] { return numModalComponents() > 0; }, 5000)) << "the menu did not open";

    closeEditor();

    EXPECT_EQ (numModalComponents(), 0);
    // Closing the editor must not apply a genre choice, so the current preset stays as it was.
    EXPECT_EQ (processor->getCurrentPresetIndex(), presetBefore);
}

TEST_F (EditorWindowTest, ClosingWithTheRampLengthListOpenLeavesNothingBehind)
{
    // Opens the ramp-length list directly, as a click on the box would.
    Access::rampBars (editor()).showPopup();
    ASSERT_TRUE (runMessageLoopUntil ([] { return numModalComponents() > 0; }, 5000)) << "the list did not open";

    closeEditor();

    EXPECT_EQ (numModalComponents(), 0);
}

TEST_F (EditorWindowTest, AMenuChoiceArrivesAfterTheMenuCloses)
{
    auto& pill = Access::genrePill (editor());
    pill.mouseDown (clickAt (pill, { 20.0f, 10.0f }));
    ASSERT_TRUE (runMessageLoopUntil ([] { return numModalComponents() > 0; }, 5000));

    // Dismisses every active menu without a choice, then waits until no modal component remains.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (runMessageLoopUntil ([] { return numModalComponents() == 0; }, 2000));

    // The pill can open its menu again: the first one is really gone.
    pill.mouseDown (clickAt (pill, { 20.0f, 10.0f }));
    // A second menu opens, which shows the pill is not still holding the first one.
    EXPECT_TRUE (runMessageLoopUntil ([] { return numModalComponents() > 0; }, 5000));
    closeEditor();
    EXPECT_EQ (numModalComponents(), 0);
}
} // namespace
