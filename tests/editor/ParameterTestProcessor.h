#pragma once

#include "processor/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovalix::test
{
/** A processor that holds the plug-in's parameter layout and nothing else: the editor's
    controls attach to the real parameters (ranges, steps, defaults) without an engine behind them.
*/
class ParameterTestProcessor final : public juce::AudioProcessor
{
public:
    ParameterTestProcessor() = default;

    juce::RangedAudioParameter& getIntensity() noexcept { return *state.getParameter (ParameterIds::intensity); }

    const juce::String getName() const override { return "ParameterTest"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::AudioProcessorValueTreeState state { *this, nullptr, stateTypeId, makeParameterLayout ({ "Classic Lift" }) };
};

/** Counts what a parameter reports: value changes and gesture begins and ends, with the
    deepest nesting of gestures seen and the changes sent while no gesture was open.
*/
class ParameterRecorder final : public juce::AudioProcessorParameter::Listener
{
public:
    struct Counts
    {
        int valueChanges = 0;
        int gestureBegins = 0;
        int gestureEnds = 0;
        int openGestures = 0;
        int deepestNesting = 0;
        int changesOutsideGestures = 0;
    };

    explicit ParameterRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterRecorder() override { parameter.removeListener (this); }

    Counts counts;

private:
    void parameterValueChanged (int, float) override
    {
        ++counts.valueChanges;

        if (counts.openGestures == 0)
            ++counts.changesOutsideGestures;
    }

    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
        {
            ++counts.gestureBegins;
            counts.deepestNesting = std::max (counts.deepestNesting, ++counts.openGestures);
        }
        else
        {
            ++counts.gestureEnds;
            --counts.openGestures;
        }
    }

    juce::AudioProcessorParameter& parameter;
};
} // namespace tovalix::test
