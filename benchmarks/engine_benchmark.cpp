// What RiserEngine::process costs, against a bare juce::Reverb on the same audio.
//
//   build-engine/engine_benchmark --benchmark_counters_tabular=true
//
// Each benchmark processes blocks of white noise at -12 dBFS. Counters: "ns/frame" (wall time per
// sample frame: one sample on every channel) and "x realtime" (audio duration / processing time).
#include "engine/RiserEngine.h"
#include "../tests/engine/RiserEngineTestSupport.h" // the hand-built "Warehouse Siren"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
enum class Scenario
{
    idle,             // INTENSITY 0: the audio passes untouched
    settled,          // "Classic Lift" at a steady INTENSITY 0.7
    sweep,            // "Classic Lift" with INTENSITY sweeping: coefficients change every sample
    everyEffect,      // "Warehouse Siren" at INTENSITY 1 with every amount at 1.5, settled
    everyEffectSweep, // the same with INTENSITY sweeping
    morph,            // a preset change every 100 ms at INTENSITY 0.7
    tails             // INTENSITY 0 with the tails ringing on
};

const char* scenarioName (Scenario s)
{
    switch (s)
    {
        case Scenario::idle:             return "idle";
        case Scenario::settled:          return "settled";
        case Scenario::sweep:            return "sweep";
        case Scenario::everyEffect:      return "everyEffect";
        case Scenario::everyEffectSweep: return "everyEffectSweep";
        case Scenario::morph:            return "morph";
        case Scenario::tails:            return "tails";
    }

    return "";
}

/** Classic Lift with delay and reverb sends from INTENSITY 0 on, so that noise at the input
    keeps the tails above the silence threshold and the engine holds for as long as it runs.
*/
PresetParams ringingLift()
{
    PresetParams p = PresetParams::makeDefault();
    p[MacroTarget::delayMix] = { 0.1f, 0.35f, CurveShape::linear, 0.0f, 1.0f, 0.0f };
    p[MacroTarget::reverbMix] = { 0.2f, 0.45f, CurveShape::linear, 0.0f, 1.0f, 0.0f };
    return p;
}

/** A second of white noise at -12 dBFS per channel, read round and round. */
struct NoiseSource
{
    juce::AudioBuffer<float> noise;
    int position = 0;

    NoiseSource (int channels, int length) : noise (channels, length)
    {
        juce::Random random (42);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                noise.setSample (c, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
    }

    /** Copies the next block into the working buffer. */
    void fill (juce::AudioBuffer<float>& block, int numSamples)
    {
        if (position + numSamples > noise.getNumSamples())
            position = 0;

        for (int c = 0; c < block.getNumChannels(); ++c)
            block.copyFrom (c, 0, noise, c, position, numSamples);

        position += numSamples;
    }
};

/** Times the benchmark loop and turns it into the two counters. */
class FrameCounter
{
public:
    FrameCounter (benchmark::State& s, double rate) : state (s), sampleRate (rate) {}

    ~FrameCounter()
    {
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

        if (frames > 0.0 && seconds.count() > 0.0)
        {
            state.counters["ns/frame"] = seconds.count() * 1.0e9 / frames;
            state.counters["x realtime"] = frames / sampleRate / seconds.count();
        }
    }

    void add (int blockSize) noexcept { frames += blockSize; }

private:
    benchmark::State& state;
    double sampleRate;
    double frames = 0.0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

/** Arguments: scenario, sample rate, channels, block size. */
void engineProcess (benchmark::State& state)
{
    const auto scenario = static_cast<Scenario> (state.range (0));
    const auto sampleRate = static_cast<double> (state.range (1));
    const auto channels = static_cast<int> (state.range (2));
    const auto blockSize = static_cast<int> (state.range (3));
    state.SetLabel (scenarioName (scenario));

    const bool everyEffect = scenario == Scenario::everyEffect || scenario == Scenario::everyEffectSweep;
    const bool sweeping = scenario == Scenario::sweep || scenario == Scenario::everyEffectSweep;
    const auto firstPreset = everyEffect ? riser_test::warehouseSiren()
                                         : (scenario == Scenario::tails ? ringingLift() : PresetParams::makeDefault());

    RiserEngine engine;
    engine.setPresetParams (firstPreset);
    engine.setAmounts (everyEffect ? EffectAmounts { 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f } : makeDefaultAmounts());
    engine.setIntensity (scenario == Scenario::idle ? 0.0f : (everyEffect || scenario == Scenario::tails ? 1.0f : 0.7f));
    engine.tailsRing = scenario == Scenario::tails;
    engine.prepare (sampleRate, channels);

    juce::ScopedNoDenormals noDenormals;
    NoiseSource source (channels, static_cast<int> (sampleRate));
    juce::AudioBuffer<float> block (channels, blockSize);
    const int rate = static_cast<int> (sampleRate);

    auto processBlock = [&]
    {
        source.fill (block, blockSize);
        engine.process (block.getArrayOfWritePointers(), channels, blockSize);
    };

    if (scenario == Scenario::tails)
    {
        // Half a second of full riser, then INTENSITY falls away and the tails hold.
        for (int i = 0; i < rate / 2; i += blockSize)
            processBlock();

        engine.setIntensity (0.0f);
    }

    // A triangle from INTENSITY 0.05 to 1 and back every 4 seconds, set once per block as the
    // processor does; the engine's smoothers take it from there.
    const double sweepStep = 2.0 * 0.95 * blockSize / (4.0 * sampleRate);
    double sweepPhase = 0.0;

    const int morphInterval = rate / 10;
    const auto secondPreset = riser_test::warehouseSiren();
    int sinceMorph = 0;
    bool onSecond = false;
    FrameCounter counter (state, sampleRate);

    for (auto _ : state)
    {
        if (sweeping)
        {
            sweepPhase += sweepStep;

            if (sweepPhase >= 2.0 * 0.95)
                sweepPhase -= 2.0 * 0.95;

            const double level = sweepPhase < 0.95 ? sweepPhase : 2.0 * 0.95 - sweepPhase;
            engine.setIntensity (static_cast<float> (0.05 + level));
        }
        else if (scenario == Scenario::morph && (sinceMorph += blockSize) >= morphInterval)
        {
            sinceMorph -= morphInterval;
            onSecond = ! onSecond;
            engine.setPresetParams (onSecond ? secondPreset : firstPreset);
        }

        processBlock();
        benchmark::ClobberMemory();
        counter.add (blockSize);
    }
}

/** The reference: juce::Reverb alone on the same stereo noise, in the same blocks. */
void bareJuceReverb (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    const auto blockSize = static_cast<int> (state.range (1));

    juce::Reverb reverb;
    reverb.setSampleRate (sampleRate);
    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.92f;
    parameters.damping = 0.5f;
    reverb.setParameters (parameters);

    juce::ScopedNoDenormals noDenormals;
    NoiseSource source (2, static_cast<int> (sampleRate));
    juce::AudioBuffer<float> block (2, blockSize);
    FrameCounter counter (state, sampleRate);

    for (auto _ : state)
    {
        source.fill (block, blockSize);
        reverb.processStereo (block.getWritePointer (0), block.getWritePointer (1), blockSize);
        benchmark::ClobberMemory();
        counter.add (blockSize);
    }
}

constexpr std::array<int, 3> sampleRates { 44100, 48000, 96000 };
constexpr std::array<int, 4> blockSizes { 32, 128, 512, 1024 };

void engineArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "scenario", "rate", "channels", "block" });

    for (int scenario = 0; scenario <= static_cast<int> (Scenario::tails); ++scenario)
        for (int rate : sampleRates)
            for (int channels : { 2, 1 })
                for (int blockSize : blockSizes)
                    b->Args ({ scenario, rate, channels, blockSize });
}

void reverbArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "block" });

    for (int rate : sampleRates)
        for (int blockSize : blockSizes)
            b->Args ({ rate, blockSize });
}
} // namespace

BENCHMARK (bareJuceReverb)->Apply (reverbArguments);
BENCHMARK (engineProcess)->Apply (engineArguments);

BENCHMARK_MAIN();
