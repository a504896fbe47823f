// Paint costs of the editor's design layer, INTENSITY knob and energy display: one frame into
// a 600 x 360 image (scale 1) or 1200 x 720 (scale 2) with the software renderer. The editor's
// timer fires every 33 ms; the whole at scale 1 should stay well below that (goal: 4 ms).
#include "editor/EnergyVisual.h"
#include "editor/GenreTheme.h"
#include "editor/IntensityKnob.h"
#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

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
} // namespace

BENCHMARK (BM_PaintCanvas)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PaintKnob)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PaintEnergyDisplay)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PaintCanvasKnobAndEnergyDisplay)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
