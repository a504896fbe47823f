#pragma once

// What a test needs to drive the processor the way a plug-in host does.
#include "processor/PluginProcessor.h"

#include "engine/RiserEngineTestSupport.h"
#include "helpers/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

/** Read access to the processor's engine, for checks made while no block is being processed,
    and a block or a save run with the test acting between the preset hand-over's shared reads
    and writes.
*/
struct ZuvoRiserAudioProcessorProbe
{
    using Between = std::function<void (PresetHandOver::Step)>;

    static const RiserEngine& engine (const ZuvoRiserAudioProcessor& processor) { return processor.engine; }

    /** Processes one block as processBlock does, calling between (step) before each of the
        hand-over's shared reads and writes, on this same thread.
    */
    static void processPausing (ZuvoRiserAudioProcessor& processor, juce::AudioBuffer<float>& buffer, Between between)
    {
        processor.process (buffer, pauseFor (between));
    }

    /** saveUserPreset, calling between (step) before each of its hand-over's shared reads and
        writes; the first comes right after the file is written.
    */
    static juce::File saveUserPresetPausing (ZuvoRiserAudioProcessor& processor, const juce::String& name, Between between)
    {
        return processor.saveUserPreset (name, pauseFor (between));
    }

private:
    static ZuvoRiserAudioProcessor::HandOverPause pauseFor (Between& between)
    {
        ZuvoRiserAudioProcessor::HandOverPause pause;
        pause.function = [] (void* context, PresetHandOver::Step step) { (*static_cast<Between*> (context)) (step); };
        pause.context = &between;
        return pause;
    }
};

namespace tovalix::test
{
/** A play head whose position the test sets; an empty position stands for a host that gives none. */
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    /** A playing transport at a tempo and a position, in a time signature. */
    void play (double bpm, double ppq, int numerator = 4, int denominator = 4)
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        position = info;
    }

    /** Moves a playing transport on by a number of samples. */
    void advance (int samples, double sampleRate)
    {
        if (position.hasValue() && position->getPpqPosition().hasValue() && position->getBpm().hasValue())
            position->setPpqPosition (*position->getPpqPosition() + samples * *position->getBpm() / 60.0 / sampleRate);
    }

    juce::Optional<PositionInfo> position;
};

/** The processor built on a bank of the test's choosing. */
class ProcessorWithBank final : public ZuvoRiserAudioProcessor
{
public:
    explicit ProcessorWithBank (std::vector<RiserPreset> bank) : ZuvoRiserAudioProcessor (std::move (bank)) {}
};

/** Asks for a layout as a host does; false when the processor refuses it. */
inline bool setLayout (juce::AudioProcessor& processor, int inputs, int outputs)
{
    const auto set = [] (int channels) {
        return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    };

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set (inputs));
    layout.outputBuses.add (set (outputs));
    return processor.setBusesLayout (layout);
}

/** Sets the sample rate and block size and prepares, as a host does before playing. */
inline void prepare (juce::AudioProcessor& processor, double sampleRate, int blockSize)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

/** The parameter with an ID, as the host's list holds it. */
inline juce::RangedAudioParameter& parameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->paramID == id)
            return *ranged;

    ADD_FAILURE() << "no parameter " << id;
    throw std::runtime_error ("no parameter");
}

/** Sets a parameter to a plain value (a choice index, 0 or 1 for a switch) as host automation does. */
inline void setParameter (juce::AudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto& p = parameter (processor, id);
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
}

/** White noise of the given amplitude in every channel. */
inline void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float amplitude = 0.5f)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

/** Counts the samples that are NaN, infinite or subnormal. */
inline int countAbnormalSamples (const juce::AudioBuffer<float>& buffer)
{
    int abnormal = 0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto kind = std::fpclassify (buffer.getSample (channel, i));

            if (kind != FP_NORMAL && kind != FP_ZERO)
                ++abnormal;
        }

    return abnormal;
}

/** Runs one block the way the audio thread does and returns the heap allocations it made. */
inline std::size_t processCounted (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    ScopedAllocationCounter counter;
    processor.processBlock (buffer, midi);
    return counter.getCount();
}

/** Field-by-field equality of two preset blocks. */
inline bool sameBlock (const PresetParams& a, const PresetParams& b)
{
    for (size_t t = 0; t < a.macros.size(); ++t)
    {
        const auto& x = a.macros[t];
        const auto& y = b.macros[t];

        if (! juce::exactlyEqual (x.min, y.min) || ! juce::exactlyEqual (x.max, y.max) || x.shape != y.shape
            || ! juce::exactlyEqual (x.onset, y.onset) || ! juce::exactlyEqual (x.end, y.end)
            || ! juce::exactlyEqual (x.curve, y.curve))
            return false;
    }

    return a.hpSlope24 == b.hpSlope24 && a.delayDivision == b.delayDivision
        && juce::exactlyEqual (a.pingPong, b.pingPong) && juce::exactlyEqual (a.reverbDamping, b.reverbDamping);
}

/** The block the engine runs (the one it fades in, when it is morphing). Read only while no
    block is being processed.
*/
inline const PresetParams& engineBlock (const ZuvoRiserAudioProcessor& processor)
{
    return RiserEngineProbe::currentParams (ZuvoRiserAudioProcessorProbe::engine (processor));
}

/** A user preset whose block differs from every factory block: the factory block of the given
    index with one curve moved by a marker value.
*/
inline UserPreset makeUserPreset (const ZuvoRiserAudioProcessor& processor, int factoryIndex, const juce::String& name, float marker)
{
    const auto& factory = processor.factoryPresets[static_cast<size_t> (factoryIndex)];
    UserPreset preset;
    preset.name = name;
    preset.genre = factory.genre;
    preset.params = factory.params;
    preset.params[MacroTarget::reverbSize].max = marker;

    for (size_t effect = 0; effect < preset.amounts.size(); ++effect)
        preset.amounts[effect] = 0.5f + 0.1f * static_cast<float> (effect);

    return preset;
}

/** Every parameter's raw value is a finite number. */
inline bool allRawValuesFinite (ZuvoRiserAudioProcessor& processor)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! std::isfinite (processor.parameters.getRawParameterValue (ranged->paramID)->load())
                || ! std::isfinite (ranged->getValue()))
                return false;

    return true;
}
} // namespace tovalix::test
