#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovalix::test
{
/** A processor that owns nothing but an "intensity" parameter shaped like the real one:
    0 to 1 in steps of 0.0001, default 0. Gestures need a parameter that belongs to a processor.
*/
class IntensityTestProcessor final : public juce::AudioProcessor
{
public:
    IntensityTestProcessor()
    {
        auto owned = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "intensity", 1 }, "Intensity",
                                                                  juce::NormalisableRange<float> (0.0f, 1.0f, 0.0001f), 0.0f);
        intensity = owned.get();
        addParameter (owned.release());
    }

    juce::AudioParameterFloat& getIntensity() noexcept { return *intensity; }

    const juce::String getName() const override { return "IntensityTest"; }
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
    juce::AudioParameterFloat* intensity = nullptr;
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
