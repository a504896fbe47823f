// What ZuvoRiserAudioProcessor::processBlock costs over the engine alone doing the same work.
//
//   cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVALIX_BUILD_BENCHMARKS=ON
//   cmake --build build --target processor_benchmark
//   build/processor_benchmark --benchmark_counters_tabular=true --benchmark_repetitions=8 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//
// Both process stereo white noise at -12 dBFS, 48 kHz, blocks of 512 samples, with the factory
// preset "Warehouse Siren" and INTENSITY swept by the auto-ramp: 32 bars at 128 bpm under a fake
// playing transport, which stops for one block at the ramp's end and plays again from bar 1.
// The engine alone receives exactly the calls the processor makes for each block. Counters:
// "ns/frame" (processor time per stereo frame, steadier than the wall clock on a busy machine)
// and "x realtime" (audio duration / that time). HOME points at a temporary folder meanwhile.
#include "SteadyTransport.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double bpm = 128.0;
constexpr int presetIndex = 11;  // "Warehouse Siren"
constexpr int rampBarsIndex = 3; // 32 bars
constexpr double rampLength = 32.0 * 4.0;

/** A transport that plays through the ramp, stops for one block at its end and starts again. */
struct LoopingTransport
{
    /** Moves on by one block. */
    void advance() noexcept
    {
        if (! head.playing)
        {
            head.playing = true;
            head.ppq = 0.0;
            return;
        }

        head.move (blockSize, sampleRate);

        if (head.ppq >= rampLength)
            head.playing = false;
    }

    /** The ramp's value for the block at the current position, as the processor works it out. */
    float rampValue() const noexcept { return head.playing ? static_cast<float> (head.ppq / rampLength) : 0.0f; }

    /** The sample at which the ramp ends inside the coming block; blockSize when it does not. */
    int dropSample() const noexcept
    {
        const double s = (rampLength - head.ppq) * 60.0 / bpm * sampleRate;
        return head.playing && s > 0.0 && s < blockSize ? juce::jlimit (1, blockSize - 1, static_cast<int> (std::ceil (s))) : blockSize;
    }

    SteadyTransport head { bpm };
};

/** A second of white noise at -12 dBFS per channel, read round and round. */
class NoiseSource
{
public:
    NoiseSource() : noise (2, static_cast<int> (sampleRate))
    {
        juce::Random random (42);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (c, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
    }

    void fill (juce::AudioBuffer<float>& block)
    {
        if (position + blockSize > noise.getNumSamples())
            position = 0;

        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, noise, c, position, blockSize);

        position += blockSize;
    }

private:
    juce::AudioBuffer<float> noise;
    int position = 0;
};

/** Times the loop in processor time and turns it into the two counters. */
class FrameCounter
{
public:
    explicit FrameCounter (benchmark::State& s) : state (s) {}

    ~FrameCounter()
    {
        const double seconds = static_cast<double> (std::clock() - start) / CLOCKS_PER_SEC;

        if (frames > 0.0 && seconds > 0.0)
        {
            state.counters["ns/frame"] = seconds * 1.0e9 / frames;
            state.counters["x realtime"] = frames / sampleRate / seconds;
        }
    }

    void add() noexcept { frames += blockSize; }

private:
    benchmark::State& state;
    double frames = 0.0;
    std::clock_t start = std::clock();
};

void setParameter (juce::AudioProcessor& processor, const juce::String& id, float plainValue)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->paramID == id)
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (plainValue));
}

void processorBlock (benchmark::State& state)
{
    ZuvoRiserAudioProcessor processor;
    LoopingTransport transport;
    processor.setPlayHead (&transport.head);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    setParameter (processor, "preset", static_cast<float> (presetIndex));
    setParameter (processor, "rampBars", static_cast<float> (rampBarsIndex));
    setParameter (processor, "autoRamp", 1.0f);

    NoiseSource source;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    FrameCounter counter (state);

    for (auto _ : state)
    {
        source.fill (block);
        processor.processBlock (block, midi);
        transport.advance();
        benchmark::ClobberMemory();
        counter.add();
    }

    state.SetLabel ("processor");
    processor.setPlayHead (nullptr);
}

void engineAloneBlock (benchmark::State& state)
{
    const auto bank = ZuvoRiserAudioProcessor().factoryPresets;

    RiserEngine engine;
    engine.setPresetParams (bank[presetIndex].params);
    engine.setIntensity (0.0f);
    engine.setAmounts (makeDefaultAmounts());
    engine.setTransportRunning (false);
    engine.prepare (sampleRate, 2);

    LoopingTransport transport;
    juce::ScopedNoDenormals noDenormals;
    NoiseSource source;
    juce::AudioBuffer<float> block (2, blockSize);
    FrameCounter counter (state);

    for (auto _ : state)
    {
        source.fill (block);

        engine.tailsRing = false;
        engine.volumeRide = true;
        engine.setAmounts (makeDefaultAmounts());
        engine.setTempo (bpm);
        engine.setPlayPosition (transport.head.ppq, transport.head.playing);
        engine.setTransportRunning (transport.head.playing);
        engine.setIntensity (transport.rampValue());

        const int drop = transport.dropSample();
        float* channels[2] = { block.getWritePointer (0), block.getWritePointer (1) };
        engine.process (channels, 2, drop);

        if (drop < blockSize)
        {
            engine.setIntensity (0.0f);
            float* rest[2] = { channels[0] + drop, channels[1] + drop };
            engine.process (rest, 2, blockSize - drop);
        }

        transport.advance();
        benchmark::ClobberMemory();
        counter.add();
    }

    state.SetLabel ("engine alone");
}
} // namespace

BENCHMARK (engineAloneBlock)->MinTime (3.0);
BENCHMARK (processorBlock)->MinTime (3.0);

int main (int argc, char** argv)
{
    // The processor finds its user preset folder, and moves legacy presets into it, under HOME:
    // a private one keeps the benchmark away from the user's own presets.
    char homePattern[] = "/tmp/tovalix-benchmark-home-XXXXXX";

    if (::mkdtemp (homePattern) == nullptr)
        return 1;

    ::setenv ("HOME", homePattern, 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("XDG_DATA_HOME");

    int result = 0;

    {
        // The processor's parameters run a timer, which wants JUCE's message manager.
        juce::ScopedJuceInitialiser_GUI juceInitialiser;

        benchmark::Initialize (&argc, argv);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();

        benchmark::Shutdown();
    }

    juce::File (homePattern).deleteRecursively();
    return result;
}
