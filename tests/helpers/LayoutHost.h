#pragma once

#include "processor/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovalix::test
{
/** The smallest processor that holds the plug-in's parameter layout (or one of a test's own):
    controls and attachments can work on the real parameters (ranges, steps, defaults, gestures)
    with no engine behind them.
*/
class LayoutHost final : public juce::AudioProcessor
{
public:
    explicit LayoutHost (const juce::StringArray& presetNames = { "First", "Second" })
        : LayoutHost (makeParameterLayout (presetNames))
    {
    }

    /** A host on a layout of the test's own, for controls facing missing or odd parameters. */
    explicit LayoutHost (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : state (*this, nullptr, stateTypeId, std::move (layout))
    {
    }

    /** The parameter of that ID; the ID must exist. */
    juce::RangedAudioParameter& parameter (const juce::String& parameterId) { return *state.getParameter (parameterId); }

    const juce::String getName() const override { return "LayoutHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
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

    juce::AudioProcessorValueTreeState state;
};
} // namespace tovalix::test
