// Renders the editor's painted pieces to PNG files, without a window, for looking at them:
//   TovalixPictures <output folder>
#include "editor/EnergyVisual.h"
#include "editor/GenreTheme.h"
#include "editor/IntensityKnob.h"
#include "editor/OutputMeter.h"
#include "editor/PluginEditor.h"
#include "editor/ZuvoLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdio>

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

    return writer.ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "pictures");
    return render (folder);
}
