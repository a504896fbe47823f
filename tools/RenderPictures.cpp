// Renders the editor's painted pieces to PNG files, without a window, for looking at them:
//   TovalixPictures <output folder>
// and, with a display, the standalone application's window with the preset menu open:
//   TovalixPictures --standalone <output folder>
#include "editor/EnergyVisual.h"
#include "editor/GenreTheme.h"
#include "editor/IntensityKnob.h"
#include "editor/OutputMeter.h"
#include "editor/PluginEditor.h"
#include "editor/ZuvoLookAndFeel.h"
#include "helpers/WindowSupport.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"
#include "presets/FactoryBank.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
using Canvas = ZuvoRiserAudioProcessorEditor::Canvas;

// Where the editor puts its pieces, in design pixels.
const juce::Rectangle<int> knobBounds { 195, 44, 210, 210 };
const juce::Rectangle<int> energyBounds { 18, 58, 172, 208 };
const juce::Rectangle<int> meterBounds { 546, 64, 28, 196 };

constexpr float frameSeconds = 0.033f;

juce::String fileNameFor (const juce::String& themeName)
{
    return themeName.toLowerCase().replace (" & ", "-and-").replaceCharacter (' ', '-');
}

class PictureWriter
{
public:
    explicit PictureWriter (juce::File folderToUse) : folder (std::move (folderToUse)) {}

    /** Writes a snapshot of the component, over the background colour when it is given. */
    bool write (juce::Component& component, const juce::String& name, float scale = 1.0f,
                std::optional<juce::Rectangle<int>> area = std::nullopt,
                std::optional<juce::Colour> background = std::nullopt)
    {
        auto image = component.createComponentSnapshot (area.value_or (component.getLocalBounds()), true, scale);

        if (background.has_value())
        {
            juce::Image opaque (juce::Image::RGB, image.getWidth(), image.getHeight(), false);
            juce::Graphics g (opaque);
            g.fillAll (*background);
            g.drawImageAt (image, 0, 0);
            image = opaque;
        }

        return writeImage (image, name);
    }

    /** Writes an image as name.png in the folder. */
    bool writeImage (const juce::Image& image, const juce::String& name)
    {
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();

        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
            ok = false;
            return false;
        }

        std::printf ("%s\n", file.getFullPathName().toRawUTF8());
        return true;
    }

    bool ok = true;

private:
    juce::File folder;
};

/** A Canvas with the knob, the energy display, the meter and the framework's controls at their
    places, as the editor puts them together.
*/
struct Composition
{
    explicit Composition (juce::RangedAudioParameter& intensity) : knob (intensity)
    {
        canvas.setBounds (0, 0, 600, 360);
        canvas.knobArea = knobBounds.toFloat();
        canvas.setLookAndFeel (&lookAndFeel);

        juce::Component* children[] = { &energy, &knob, &meter, &autoRamp, &rampBars, &volumeRide, &tailsRing, &advanced };
        for (auto* child : children)
            canvas.addAndMakeVisible (child);

        energy.setBounds (energyBounds);
        knob.setBounds (knobBounds);
        meter.setBounds (meterBounds);
        autoRamp.setBounds (418, 84, 120, 22);
        rampBars.setBounds (420, 110, 80, 22);
        volumeRide.setBounds (418, 152, 120, 22);
        tailsRing.setBounds (418, 178, 120, 22);
        advanced.setBounds (500, 14, 80, 26);

        rampBars.addItemList ({ "4 bars", "8 bars", "16 bars", "32 bars" }, 1);
        rampBars.setSelectedId (2, juce::dontSendNotification);
        volumeRide.setToggleState (true, juce::dontSendNotification);
    }

    ~Composition() { canvas.setLookAndFeel (nullptr); }

    void setTheme (const zuvo::GenreTheme& theme)
    {
        lookAndFeel.applyTheme (theme);
        canvas.theme = &theme;
        energy.theme = &theme;
        knob.theme = &theme;
        meter.theme = &theme;
        canvas.sendLookAndFeelChange();
    }

    /** Runs the animation and the meter for the given time, as the editor's timer would. */
    void animate (float intensity, float seconds, float left, float right)
    {
        canvas.intensity = intensity;
        energy.targetEnergy = intensity;

        for (auto t = 0.0f; t < seconds; t += frameSeconds)
        {
            energy.update (frameSeconds);
            meter.setLevels (left, right);
        }
    }

    zuvo::ZuvoLookAndFeel lookAndFeel;
    Canvas canvas;
    zuvo::EnergyVisual energy;
    zuvo::IntensityKnob knob;
    zuvo::OutputMeter meter;
    juce::ToggleButton autoRamp { "Auto ramp" };
    juce::ComboBox rampBars;
    juce::ToggleButton volumeRide { "Volume ride" };
    juce::ToggleButton tailsRing { "Let tails ring" };
    juce::TextButton advanced { "ADV" };
};

/** The look-and-feel's slider and button states side by side: an amount slider (0 to 1.5) at
    its minimum, at 1.0 and at its maximum, and the "ADV" button off and on.
*/
struct ControlSheet : juce::Component
{
    ControlSheet()
    {
        setSize (260, 150);
        setLookAndFeel (&lookAndFeel);

        for (size_t i = 0; i < sliders.size(); ++i)
        {
            auto& slider = sliders[i];
            slider.setSliderStyle (juce::Slider::LinearHorizontal);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            slider.setRange (0.0, 1.5);
            slider.setValue (0.75 * static_cast<double> (i), juce::dontSendNotification);
            slider.setBounds (10, 10 + 26 * static_cast<int> (i), 240, 20);
            addAndMakeVisible (slider);
        }

        off.setBounds (10, 100, 80, 26);
        on.setBounds (100, 100, 80, 26);
        on.setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (off);
        addAndMakeVisible (on);
    }

    ~ControlSheet() override { setLookAndFeel (nullptr); }

    void setTheme (const zuvo::GenreTheme& t)
    {
        theme = &t;
        lookAndFeel.applyTheme (t);
        sendLookAndFeelChange();
    }

    void paint (juce::Graphics& g) override { g.fillAll (theme->panel); }

    zuvo::ZuvoLookAndFeel lookAndFeel;
    const zuvo::GenreTheme* theme = &zuvo::findGenreTheme ("Classic");
    std::array<juce::Slider, 3> sliders;
    juce::TextButton off { "ADV" }, on { "ADV" };
};

void setParameter (juce::RangedAudioParameter& parameter, float value)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

//==============================================================================
// The whole editor, as its window shows it.

/** Plays a block of a steady sine through the processor, so that the meter has peaks to show. */
void playBlock (ZuvoRiserAudioProcessor& processor, float level)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, (ch == 0 ? level : 0.7f * level) * std::sin (0.06f * static_cast<float> (i)));

    processor.processBlock (buffer, midi);
}

/** Runs the editor's timer in real time for the given number of ticks, with audio playing. */
void runEditor (ZuvoRiserAudioProcessorEditor& editor, ZuvoRiserAudioProcessor& processor, int ticks)
{
    for (int tick = 0; tick < ticks; ++tick)
    {
        playBlock (processor, 0.5f);
        juce::Thread::sleep (33);
        editor.timerCallback();
    }
}

void renderEditors (PictureWriter& writer)
{
    ZuvoRiserAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    setParameter (*processor.parameters.getParameter (ParameterIds::intensity), 0.7f);

    std::unique_ptr<juce::AudioProcessorEditor> owned (processor.createEditor());
    auto& editor = dynamic_cast<ZuvoRiserAudioProcessorEditor&> (*owned);

    // The "ADV" button sits at (500, 14, 80, 26) on the Canvas; only a visible editor finds it.
    editor.setVisible (true);
    auto* advanced = dynamic_cast<juce::Button*> (editor.getComponentAt (540, 27));

    for (const auto& genre : getGenreNames())
    {
        processor.selectFactoryPreset (findPresetsOfGenre (processor.factoryPresets, genre).getFirst());
        runEditor (editor, processor, 45);
        writer.write (editor, "editor-" + fileNameFor (genre));

        if (advanced != nullptr)
        {
            advanced->setToggleState (true, juce::sendNotificationSync);
            writer.write (editor, "editor-advanced-" + fileNameFor (genre));
            advanced->setToggleState (false, juce::sendNotificationSync);
        }
    }

    // The window at its smallest, its design size and its largest, and off the ratio.
    processor.selectFactoryPreset (findPresetsOfGenre (processor.factoryPresets, "Trance").getFirst());
    runEditor (editor, processor, 30);

    for (const auto size : { juce::Point<int> (450, 270), juce::Point<int> (600, 360), juce::Point<int> (1200, 720),
                             juce::Point<int> (600, 420) })
    {
        editor.setSize (size.x, size.y);
        writer.write (editor, "editor-size-" + juce::String (size.x) + "x" + juce::String (size.y));
    }

    processor.releaseResources();
}

//==============================================================================
// The standalone application's window under a display, with the preset menu open.

int renderStandaloneWindow (const juce::File& folder)
{
    if (! tovalix::test::hasDisplay() || ! folder.createDirectory())
    {
        std::fprintf (stderr, "--standalone needs a display (DISPLAY) and a folder it can write\n");
        return 1;
    }

    auto window = std::make_unique<juce::StandaloneFilterWindow> (
        "Tovalix", juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        std::make_unique<juce::StandalonePluginHolder> (nullptr, false));
    window->setTopLeftPosition (40, 40);
    window->setVisible (true);

    auto* editor = window->getAudioProcessor() != nullptr ? window->getAudioProcessor()->getActiveEditor() : nullptr;

    if (! tovalix::test::runMessageLoopUntil ([&] { return window->isShowing(); }, 5000) || editor == nullptr)
    {
        std::fprintf (stderr, "the standalone window did not open\n");
        return 1;
    }

    tovalix::test::runMessageLoopFor (500);

    // A click on the middle of the preset selector, at (185, 276, 230, 36) on the Canvas.
    if (auto* selector = editor->getComponentAt (300, 294))
    {
        const auto now = juce::Time::getCurrentTime();
        const auto centre = selector->getLocalBounds().getCentre().toFloat();
        selector->mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys::leftButtonModifier,
                               0.0f, 0.0f, 0.0f, 0.0f, 0.0f, selector, selector, now, centre, now, 1, false });
    }

    tovalix::test::runMessageLoopFor (800);

    // The screen as the X server holds it, cut to the window and its menu.
    auto area = window->getScreenBounds();

    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->isVisible())
            area = area.getUnion (c->getScreenBounds());

    const auto screen = juce::File::createTempFile (".png");
    juce::ChildProcess capture;
    bool captured = capture.start (juce::StringArray { "import", "-window", "root", screen.getFullPathName() });

    if (captured)
    {
        tovalix::test::runMessageLoopUntil ([&] { return ! capture.isRunning(); }, 20000);
        captured = capture.getExitCode() == 0;
    }

    const auto image = captured ? juce::ImageFileFormat::loadFrom (screen) : juce::Image();
    screen.deleteFile();
    juce::PopupMenu::dismissAllActiveMenus();
    tovalix::test::runMessageLoopFor (200);
    window.reset();

    if (! image.isValid())
    {
        std::fprintf (stderr, "could not capture the screen with ImageMagick's import\n");
        return 1;
    }

    PictureWriter writer (folder);
    return writer.writeImage (image.getClippedImage (area.expanded (8).getIntersection (image.getBounds())), "standalone-menu") ? 0 : 1;
}

int render (const juce::File& folder)
{
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "could not create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    PictureWriter writer (folder);
    juce::AudioParameterFloat intensity (juce::ParameterID { "intensity", 1 }, "Intensity",
                                         juce::NormalisableRange<float> (0.0f, 1.0f, 0.0001f), 0.0f);

    // The design layer alone in each theme, glow at INTENSITY 0.6.
    for (const auto& theme : zuvo::getGenreThemes())
    {
        Canvas canvas;
        canvas.setBounds (0, 0, 600, 360);
        canvas.theme = &theme;
        canvas.knobArea = knobBounds.toFloat();
        canvas.intensity = 0.6f;
        writer.write (canvas, "canvas-" + fileNameFor (theme.name));
    }

    // The knob at 0, 0.5 and 1, and while the auto-ramp plays.
    {
        zuvo::IntensityKnob knob (intensity);
        knob.setBounds (knobBounds.withZeroOrigin());

        for (const auto value : { 0.0f, 0.5f, 1.0f })
        {
            setParameter (intensity, value);
            writer.write (knob, "knob-" + juce::String (juce::roundToInt (value * 100.0f)), 2.0f, {}, knob.theme->bgBottom);
        }

        setParameter (intensity, 0.2f);
        knob.rampRunning = true;
        knob.rampValue = 0.75f;
        writer.write (knob, "knob-auto-ramp-75", 2.0f, {}, knob.theme->bgBottom);
    }

    // The energy display after five seconds at low and at high energy, from its fixed seed; the
    // high one in every theme for the ring shapes and particle styles.
    for (const auto& theme : zuvo::getGenreThemes())
    {
        for (const auto energyLevel : { 0.15f, 1.0f })
        {
            if (energyLevel < 1.0f && theme.name != "Classic")
                continue;

            zuvo::EnergyVisual energy;
            energy.setBounds (energyBounds.withZeroOrigin());
            energy.theme = &theme;
            energy.targetEnergy = energyLevel;

            for (int frame = 0; frame < 150; ++frame)
                energy.update (frameSeconds);

            writer.write (energy, "energy-" + fileNameFor (theme.name) + (energyLevel < 1.0f ? "-low" : "-high"), 2.0f, {},
                          theme.bgBottom);
        }
    }

    // The meter: left at -6 dB, right falling away from a full-scale hit.
    {
        zuvo::OutputMeter meter;
        meter.setBounds (meterBounds.withZeroOrigin());
        meter.setLevels (0.5f, 1.0f);

        for (int frame = 0; frame < 20; ++frame)
            meter.setLevels (0.5f, 0.0f);

        writer.write (meter, "meter", 3.0f, {}, meter.theme->bgBottom);
    }

    // The look-and-feel's sliders and buttons in two themes.
    {
        ControlSheet sheet;

        for (const auto* name : { "Classic", "Techno" })
        {
            sheet.setTheme (zuvo::findGenreTheme (name));
            writer.write (sheet, "controls-" + fileNameFor (name), 2.0f);
        }
    }

    // Everything together, and the knob beside the energy display for the README, in two themes.
    {
        Composition composition (intensity);

        for (const auto& theme : zuvo::getGenreThemes())
        {
            composition.setTheme (theme);
            setParameter (intensity, 0.7f);
            composition.animate (0.7f, 5.0f, 0.6f, 0.45f);
            writer.write (composition.canvas, "composition-" + fileNameFor (theme.name));
        }

        for (const auto* name : { "Trance", "Dubstep" })
        {
            composition.setTheme (zuvo::findGenreTheme (name));
            setParameter (intensity, 0.8f);
            composition.animate (0.8f, 5.0f, 0.6f, 0.45f);
            writer.write (composition.canvas, "knob-and-energy-" + fileNameFor (name), 2.0f,
                          juce::Rectangle<int> { 6, 40, 398, 236 });
        }
    }

    renderEditors (writer);
    return writer.ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // The processor reads and writes the user preset folder: keep it away from the real one.
    const auto home = juce::File::createTempFile ("-tovalix-pictures-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");

    int result = 1;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        const bool standalone = argc > 1 && juce::String (argv[1]) == "--standalone";
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > (standalone ? 2 : 1) ? argv[standalone ? 2 : 1]
                                                                                                                : "pictures");
        result = standalone ? renderStandaloneWindow (folder) : render (folder);
    }

    home.deleteRecursively();
    return result;
}
