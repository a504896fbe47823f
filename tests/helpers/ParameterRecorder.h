#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tovalix::test
{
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
