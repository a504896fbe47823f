// Paint costs of the editor's design layer, INTENSITY knob and energy display: one frame into
// a 600 x 360 image (scale 1) or 1200 x 720 (scale 2) with the software renderer. The editor's
// timer fires every 33 ms; the whole at scale 1 should stay well below that (goal: 4 ms).
// Then the whole editor on a processor, every widget included (goal at scale 1: 5 ms), the
// cost of one tick of its timer, and the animation frame: what the window repaints on each
// tick while the auto-ramp plays (about 1.2 to 1.5 ms at scale 1 and below 5 ms at scale 2 on a
// quiet core).
#include "SteadyTransport.h"
#include "editor/EnergyVisual.h"
#include "editor/GenreTheme.h"
#include "editor/IntensityKnob.h"
#include "editor/OutputMeter.h"
#include "editor/PluginEditor.h"
#include "presets/FactoryBank.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <utility>

namespace
{
using Canvas = ZuvoRiserAudioProcessorEditor::Canvas;

enum class Piece
{
    canvas,
    knob,
    energy,
    whole
};

/** The three pieces at their design places, the knob and the energy display on the Canvas. */
struct Scene
{
    Scene()
    {
        canvas.setBounds (0, 0, 600, 360);
        canvas.knobArea = { 195.0f, 44.0f, 210.0f, 210.0f };
        canvas.intensity = 0.8f;
        canvas.addAndMakeVisible (energy);
        canvas.addAndMakeVisible (knob);
        energy.setBounds (18, 58, 172, 208);
        knob.setBounds (195, 44, 210, 210);

        const auto& theme = zuvo::findGenreTheme ("Drum & Bass"); // hexagon rings, streaks
        canvas.theme = &theme;
        knob.theme = &theme;
        energy.theme = &theme;

        intensity.setValueNotifyingHost (0.8f);

        // A busy display: full energy for a few seconds fills the ring and particle pools.
        energy.targetEnergy = 1.0f;
        for (int frame = 0; frame < 150; ++frame)
            energy.update (0.033f);
    }

    void paint (juce::Graphics& g, Piece piece)
    {
        switch (piece)
        {
            case Piece::canvas: // with its children hidden
            case Piece::whole: canvas.paintEntireComponent (g, false); break;
            case Piece::knob: paintAt (g, knob); break;
            case Piece::energy: paintAt (g, energy); break;
        }
    }

    static void paintAt (juce::Graphics& g, juce::Component& c)
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (c.getPosition());
        c.paintEntireComponent (g, false);
    }

    juce::AudioParameterFloat intensity { juce::ParameterID { "intensity", 1 }, "Intensity",
                                          juce::NormalisableRange<float> (0.0f, 1.0f, 0.0001f), 0.0f };
    Canvas canvas;
    zuvo::EnergyVisual energy;
    zuvo::IntensityKnob knob { intensity };
};

void paintFrame (benchmark::State& state, Piece piece)
{
    const auto scale = static_cast<int> (state.range (0));
    Scene scene;
    scene.energy.setVisible (piece == Piece::whole);
    scene.knob.setVisible (piece == Piece::whole);

    juce::Image image (juce::Image::ARGB, 600 * scale, 360 * scale, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
        scene.paint (g, piece);
        benchmark::DoNotOptimize (image.getPixelAt (300 * scale, 149 * scale));
    }

    state.SetLabel (std::to_string (600 * scale) + " x " + std::to_string (360 * scale));
}

void BM_PaintCanvas (benchmark::State& state) { paintFrame (state, Piece::canvas); }
void BM_PaintKnob (benchmark::State& state) { paintFrame (state, Piece::knob); }
void BM_PaintEnergyDisplay (benchmark::State& state) { paintFrame (state, Piece::energy); }
void BM_PaintCanvasKnobAndEnergyDisplay (benchmark::State& state) { paintFrame (state, Piece::whole); }

//==============================================================================
/** The whole editor on a processor, after two seconds of its timer with audio playing. */
struct EditorScene
{
    EditorScene()
    {
        processor.prepareToPlay (44100.0, 512);
        processor.selectFactoryPreset (findPresetsOfGenre (processor.factoryPresets, "Drum & Bass").getFirst());
        auto* intensity = processor.parameters.getParameter (ParameterIds::intensity);
        intensity->setValueNotifyingHost (intensity->convertTo0to1 (0.8f));

        for (int tick = 0; tick < 60; ++tick)
        {
            playBlock();
            juce::Thread::sleep (33);
            editor->timerCallback();
        }
    }

    ~EditorScene() { processor.releaseResources(); }

    void playBlock()
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.05f * static_cast<float> (i)));

        processor.processBlock (buffer, midi);
    }

    ZuvoRiserAudioProcessor processor;
    std::unique_ptr<ZuvoRiserAudioProcessorEditor> editor = std::make_unique<ZuvoRiserAudioProcessorEditor> (processor);
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;
};

void BM_PaintWholeEditor (benchmark::State& state)
{
    const auto scale = static_cast<int> (state.range (0));
    EditorScene scene;
    scene.editor->setSize (600 * scale, 360 * scale);

    juce::Image image (juce::Image::ARGB, 600 * scale, 360 * scale, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        scene.editor->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (300 * scale, 149 * scale));
    }

    state.SetLabel (std::to_string (600 * scale) + " x " + std::to_string (360 * scale));
}

void BM_EditorTimerTick (benchmark::State& state)
{
    EditorScene scene;

    // Each tick as in the window: a block of audio and 33 ms since the last one, neither timed.
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.playBlock();
        juce::Thread::sleep (33);
        state.ResumeTiming();

        scene.editor->timerCallback();
    }
}

//==============================================================================
/** The editor with audio going through and the energy display busy, either while the auto-ramp
    plays (a 16-bar ramp well on its way: the energy display and the meter move on every tick,
    the knob on every tick and the glow on every other one) or with INTENSITY held at 0.8. Each
    tick comes 33 ms after the last, as in the window.
*/
struct AnimatedEditorScene
{
    AnimatedEditorScene (int scale, bool rampPlays)
    {
        transport.playing = rampPlays;
        processor.setPlayHead (&transport);
        processor.prepareToPlay (sampleRate, blockSize);
        processor.selectFactoryPreset (findPresetsOfGenre (processor.factoryPresets, "Drum & Bass").getFirst());
        setParameter (ParameterIds::autoRamp, rampPlays ? 1.0f : 0.0f);
        setParameter (ParameterIds::rampBars, 2.0f); // 16 bars
        setParameter (ParameterIds::intensity, 0.8f);
        editor->setSize (600 * scale, 360 * scale);

        // The ramp to two thirds of its way, quickly, then two seconds of the window's life.
        while (rampPlays && transport.ppq < 0.68 * 64.0)
            playBlock();

        for (int i = 0; i < 60; ++i)
            tick();
    }

    ~AnimatedEditorScene()
    {
        processor.releaseResources();
        processor.setPlayHead (nullptr);
    }

    void setParameter (const juce::String& id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void playBlock()
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, (ch == 0 ? 0.5f : 0.35f) * std::sin (0.05f * static_cast<float> (i)));

        processor.processBlock (buffer, midi);
        transport.move (blockSize, sampleRate);
    }

    /** 33 ms of audio and of waiting, then the timer. */
    void tick()
    {
        const auto due = lastTick + 33.0;

        for (int i = 0; i < 3; ++i)
            playBlock();

        while (juce::Time::getMillisecondCounterHiRes() < due)
            juce::Thread::sleep (1);

        const auto glowBefore = canvas().intensity;
        const auto knobBefore = std::make_pair (knob().rampRunning, knob().rampValue);

        lastTick = juce::Time::getMillisecondCounterHiRes();
        editor->timerCallback();

        glowMoved = ! juce::exactlyEqual (glowBefore, canvas().intensity);
        knobMoved = knobBefore != std::make_pair (knob().rampRunning, knob().rampValue);
    }

    /** What the timer had the window repaint on its last tick, in the editor's pixels: the
        energy display and the meter always, the knob and the glow when they moved, or always
        when asked for every animated region.
    */
    juce::RectangleList<int> getRepaintedRegion (bool everyAnimatedRegion) const
    {
        juce::RectangleList<int> region;
        const auto add = [&] (juce::Component& c, juce::Rectangle<int> area) { region.add (editor->getLocalArea (&c, area)); };

        add (energy(), energy().getLocalBounds());
        add (meter(), meter().getLocalBounds());

        if (knobMoved || everyAnimatedRegion)
            add (knob(), knob().getLocalBounds());

        if (glowMoved || everyAnimatedRegion)
            add (canvas(), canvas().getGlowRepaintArea());

        return region;
    }

    Canvas& canvas() const { return *dynamic_cast<Canvas*> (editor->getChildComponent (0)); }
    zuvo::EnergyVisual& energy() const { return findOnCanvas<zuvo::EnergyVisual>(); }
    zuvo::IntensityKnob& knob() const { return findOnCanvas<zuvo::IntensityKnob>(); }
    zuvo::OutputMeter& meter() const { return findOnCanvas<zuvo::OutputMeter>(); }

    template <typename Widget>
    Widget& findOnCanvas() const
    {
        for (auto* child : canvas().getChildren())
            if (auto* widget = dynamic_cast<Widget*> (child))
                return *widget;

        std::abort();
    }

    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

    SteadyTransport transport { 174.0 }; // the tempo of Drum & Bass
    ZuvoRiserAudioProcessor processor;
    std::unique_ptr<ZuvoRiserAudioProcessorEditor> editor = std::make_unique<ZuvoRiserAudioProcessorEditor> (processor);
    bool glowMoved = false, knobMoved = false;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    double lastTick = juce::Time::getMillisecondCounterHiRes();
};

/** One animation frame after each tick, painted as the window does, through a clip of the
    repainted rectangles alone: while the ramp plays, what the timer repainted; with INTENSITY
    held, the energy display, the meter, the knob and its glow region all the same.
*/
void paintAnimationFrame (benchmark::State& state, bool rampPlays)
{
    const auto scale = static_cast<int> (state.range (0));
    AnimatedEditorScene scene (scale, rampPlays);
    juce::Image image (juce::Image::ARGB, 600 * scale, 360 * scale, true, juce::SoftwareImageType());

    // The window has shown the whole editor before it animates.
    {
        juce::Graphics g (image);
        scene.editor->paintEntireComponent (g, true);
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        scene.tick();
        const auto region = scene.getRepaintedRegion (! rampPlays);
        state.ResumeTiming();

        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, region);
        juce::Graphics g (context);
        scene.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (300 * scale, 149 * scale));
    }

    state.SetLabel (std::to_string (600 * scale) + " x " + std::to_string (360 * scale));
}

void BM_PaintAnimationFrame (benchmark::State& state) { paintAnimationFrame (state, true); }
void BM_PaintAnimationFrameHeldIntensity (benchmark::State& state) { paintAnimationFrame (state, false); }
} // namespace

BENCHMARK (BM_PaintCanvas)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PaintKnob)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PaintEnergyDisplay)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PaintCanvasKnobAndEnergyDisplay)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PaintWholeEditor)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorTimerTick)->Iterations (60)->Unit (benchmark::kMicrosecond);
// Each frame follows a real 33 ms tick: a fixed count keeps the runs short.
BENCHMARK (BM_PaintAnimationFrame)->Arg (1)->Arg (2)->Iterations (90)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PaintAnimationFrameHeldIntensity)->Arg (1)->Arg (2)->Iterations (90)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // The processor reads the user preset folder: keep the real one out of it.
    const auto home = juce::File::createTempFile ("-tovalix-benchmark-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");

    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    home.deleteRecursively();
    return 0;
}
