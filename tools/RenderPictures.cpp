// Renders the editor to PNG files, without a window, for looking at it: the real editor on a
// processor with audio going through it, whole and piece by piece, so the pictures show what
// the window shows.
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
#include <optional>
#include <type_traits>

namespace
{
using Canvas = ZuvoRiserAudioProcessorEditor::Canvas;

juce::String fileNameFor (const juce::String& themeName)
{
    return themeName.toLowerCase().replace (" & ", "-and-").replaceCharacter (' ', '-');
}

class PictureWriter
{
public:
    explicit PictureWriter (juce::File folderToUse) : folder (std::move (folderToUse)) {}

    /** Writes a snapshot of the component (with or without its children), over the background
        colour when it is given.
    */
    bool write (juce::Component& component, const juce::String& name, float scale = 1.0f,
                std::optional<juce::Rectangle<int>> area = std::nullopt,
                std::optional<juce::Colour> background = std::nullopt, bool withChildren = true)
    {
        auto image = component.createComponentSnapshot (area.value_or (component.getLocalBounds()), true, scale);

        if (! withChildren)
        {
            image.clear (image.getBounds());
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.setOrigin (-area.value_or (component.getLocalBounds()).getPosition());
            component.paint (g);
        }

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

//==============================================================================
/** A host's transport that plays from a position, for the auto-ramp. */
class Transport final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! playing)
            return {};

        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setPpqPosition (ppq);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }

    bool playing = false;
    double ppq = 0.0;
};

/** The editor of a processor, with audio going through, run by its own timer in real time. */
class EditorSession
{
public:
    EditorSession()
    {
        processor.setPlayHead (&transport);
        processor.prepareToPlay (44100.0, 512);
        editor.reset (dynamic_cast<ZuvoRiserAudioProcessorEditor*> (processor.createEditor()));
        jassert (editor != nullptr);

        // Hit tests and the button search below look at visible components only.
        editor->setVisible (true);
    }

    ~EditorSession()
    {
        editor.reset();
        processor.releaseResources();
        processor.setPlayHead (nullptr);
    }

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void selectGenre (const juce::String& genre)
    {
        processor.selectFactoryPreset (findPresetsOfGenre (processor.factoryPresets, genre).getFirst());
    }

    /** Plays a block of a steady sine at these levels through the processor. */
    void playBlock (float left, float right)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, (ch == 0 ? left : right) * std::sin (0.06f * static_cast<float> (i)));

        processor.processBlock (buffer, midi);
    }

    /** Runs the editor's timer for the given number of ticks, 33 ms apart, with audio playing. */
    void run (int ticks, float left = 0.5f, float right = 0.35f)
    {
        for (int tick = 0; tick < ticks; ++tick)
        {
            playBlock (left, right);
            juce::Thread::sleep (33);
            editor->timerCallback();
        }
    }

    Canvas& canvas() const { return *dynamic_cast<Canvas*> (editor->getChildComponent (0)); }

    /** The first widget of that type on the Canvas (for buttons: of that text). */
    template <typename Widget>
    Widget& find (const juce::String& buttonText = {}) const
    {
        for (auto* child : canvas().getChildren())
        {
            auto* widget = dynamic_cast<Widget*> (child);

            if constexpr (std::is_base_of_v<juce::Button, Widget>)
            {
                if (widget != nullptr && widget->getButtonText() == buttonText)
                    return *widget;
            }
            else
            {
                if (widget != nullptr)
                    return *widget;
            }
        }

        std::fprintf (stderr, "the editor has no such widget\n");
        std::abort();
    }

    /** An area of the Canvas, in the editor's pixels. */
    juce::Rectangle<int> onEditor (juce::Rectangle<int> canvasArea) const
    {
        return editor->getLocalArea (&canvas(), canvasArea).getIntersection (editor->getLocalBounds());
    }

    Transport transport;
    ZuvoRiserAudioProcessor processor;
    std::unique_ptr<ZuvoRiserAudioProcessorEditor> editor;
};

void renderEditors (PictureWriter& writer)
{
    EditorSession session;
    auto& editor = *session.editor;
    auto& knob = session.find<zuvo::IntensityKnob>();
    auto& energy = session.find<zuvo::EnergyVisual>();
    auto& meter = session.find<zuvo::OutputMeter>();
    auto& pill = session.find<zuvo::GenrePill>();
    auto& advanced = session.find<juce::TextButton> ("ADV");

    for (const auto& genre : getGenreNames())
    {
        session.selectGenre (genre);
        const auto& theme = zuvo::findGenreTheme (genre);

        // The energy display at full energy shows the genre's ring shape and particle style.
        session.setParameter (ParameterIds::intensity, 1.0f);
        session.run (90);
        writer.write (energy, "energy-" + fileNameFor (genre) + "-high", 2.0f, {}, theme.bgBottom);

        // At twice the density, as on a high-resolution screen, with the music well below full
        // scale on the meter.
        session.setParameter (ParameterIds::intensity, 0.7f);
        session.run (45, 0.2f, 0.14f);
        writer.write (editor, "editor-" + fileNameFor (genre), 2.0f);
        writer.write (session.canvas(), "canvas-" + fileNameFor (genre), 1.0f, {}, {}, false);

        advanced.setToggleState (true, juce::sendNotificationSync);
        writer.write (editor, "editor-advanced-" + fileNameFor (genre), 2.0f);
        advanced.setToggleState (false, juce::sendNotificationSync);
    }

    // The knob and the energy display for the README, from the editor at scale 2.
    for (const auto* genre : { "Trance", "Dubstep" })
    {
        session.selectGenre (genre);
        session.setParameter (ParameterIds::intensity, 0.8f);
        session.run (120);
        // From below the genre pill, which sits above the knob's right side.
        const auto panelAndKnob = Canvas::leftPanelArea.getUnion (knob.getBounds()).expanded (6).withTrimmedRight (6)
                                      .withTop (pill.getBottom() + 2);
        writer.write (editor, "knob-and-energy-" + fileNameFor (genre), 2.0f, session.onEditor (panelAndKnob));
    }

    // At rest, the energy display shows its slow particles.
    session.selectGenre ("Classic");
    session.setParameter (ParameterIds::intensity, 0.15f);
    session.run (90);
    writer.write (energy, "energy-classic-low", 2.0f, {}, zuvo::findGenreTheme ("Classic").bgBottom);

    // The knob at 0, 50 and 100 %.
    for (const auto value : { 0.0f, 0.5f, 1.0f })
    {
        session.setParameter (ParameterIds::intensity, value);
        session.run (2);
        writer.write (knob, "knob-" + juce::String (juce::roundToInt (value * 100.0f)), 2.0f, {}, knob.theme->bgBottom);
    }

    // While the auto-ramp plays, three quarters of the way through its 8 bars.
    session.setParameter (ParameterIds::intensity, 0.2f);
    session.setParameter (ParameterIds::autoRamp, 1.0f);
    session.transport.playing = true;
    session.playBlock (0.5f, 0.35f);
    session.transport.ppq = 24.0;
    session.run (1);
    writer.write (knob, "knob-auto-ramp-75", 2.0f, {}, knob.theme->bgBottom);
    session.transport.playing = false;
    session.setParameter (ParameterIds::autoRamp, 0.0f);

    // The meter: left at -6 dB, right falling away from a full-scale hit.
    session.setParameter (ParameterIds::intensity, 0.0f);
    session.run (1, 0.5f, 1.0f);
    session.run (20, 0.5f, 0.0f);
    writer.write (meter, "meter", 3.0f, {}, meter.theme->bgBottom);

    // The window at its smallest, its design size and its largest, and off the ratio.
    session.selectGenre ("Trance");
    session.setParameter (ParameterIds::intensity, 0.7f);
    session.run (30);

    for (const auto size : { juce::Point<int> (450, 270), juce::Point<int> (600, 360), juce::Point<int> (1200, 720),
                             juce::Point<int> (600, 420) })
    {
        editor.setSize (size.x, size.y);
        writer.write (editor, "editor-size-" + juce::String (size.x) + "x" + juce::String (size.y));
    }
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

    // A click on the middle of the preset selector.
    juce::Component* selector = nullptr;

    if (auto* canvas = editor->getNumChildComponents() > 0 ? editor->getChildComponent (0) : nullptr)
        for (auto* child : canvas->getChildren())
            if (child->getTitle() == "Preset")
                selector = child;

    if (selector != nullptr)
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

    // The look-and-feel's sliders and buttons in two themes.
    {
        ControlSheet sheet;

        for (const auto* name : { "Classic", "Techno" })
        {
            sheet.setTheme (zuvo::findGenreTheme (name));
            writer.write (sheet, "controls-" + fileNameFor (name), 2.0f);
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
