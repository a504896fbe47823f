/*
 * Builds the plug-in's host parameter layout and the percentage text shown and typed for its
 * values. makeParameterLayout adds INTENSITY, the preset choice, three switches, two choices the
 * host cannot automate, then one amount per effect. Displayed values pass through wholePercent;
 * typed text passes through parsePercentText, then textToIntensity or textToAmount clamp it to
 * their parameter's range.
 */
#include "processor/Parameters.h"

#include "presets/PresetModel.h"

#include <limits>

namespace
{
/** The "preset" choice when the bank holds a single preset (the fallback bank). JUCE's choice
    parameter divides by the number of choices minus one, which would hand the host NaN as the
    parameter's value; with one choice every normalised value here is 0 and the index is 0.
*/
class SingleChoiceParameter final : public juce::AudioParameterChoice
{
public:
    SingleChoiceParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                           const juce::StringArray& choiceNames)
        : juce::AudioParameterChoice (parameterId, parameterName, choiceNames, 0)
    {
    }

    // Replaces the base range, so the host and JUCE convert through singleRange rather than
    // through the choice count.
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return singleRange; }

private:
    float getDefaultValue() const override { return 0.0f; }

    // Ignores start, end and value; serves as all three conversion functions of singleRange, so
    // any value maps to 0.
    static float toZero (float, float, float) noexcept { return 0.0f; }

    const juce::NormalisableRange<float> singleRange { 0.0f, 1.0f, toZero, toZero, toZero };
};

// Rounds to the nearest whole percent: 0.257 becomes 25.7, then "26"; 1.5 becomes "150".
juce::String wholePercent (float value)
{
    // A value that is not a number shows as 0 rather than as garbage.
    const float percent = std::isfinite (value) ? value * 100.0f : 0.0f;
    return juce::String (juce::roundToInt (percent));
}
} // namespace

juce::String ParameterIds::amount (int effect)
{
    return juce::String ("amt_") + getEffectKey (effect);
}

juce::String effectDisplayName (int effect)
{
    // One name per effect index; the amount parameters below take their names from this order.
    static constexpr const char* names[numEffects] = {
        "Filter", "EQ", "Delay", "Reverb", "Width", "Noise", "Stutter", "Drive", "Pitch"
    };

    // An index outside the array gives the empty text rather than reading past it.
    return effect >= 0 && effect < numEffects ? juce::String (names[effect]) : juce::String();
}

juce::String intensityToText (float value, int)
{
    return wholePercent (value);
}

juce::String amountToText (float value, int)
{
    return wholePercent (value) + "%";
}

float parsePercentText (const juce::String& text)
{
    // Only trailing '%' and blanks are trimmed: "50 %" reads as 50, so 0.5; "abc" reads as 0.
    const double number = text.trimCharactersAtEnd ("% ").getDoubleValue();

    if (! std::isfinite (number))
        return 0.0f;

    // A finite number beyond the float range saturates instead of becoming infinite.
    constexpr double largest = static_cast<double> (std::numeric_limits<float>::max());
    // For example 1e39, which lies beyond the float range, is clamped to the largest float before
    // the division by 100.
    return static_cast<float> (juce::jlimit (-largest, largest, number)) / 100.0f;
}

float textToIntensity (const juce::String& text)
{
    // "150" gives 1.5, which is limited to 1; "-20" gives -0.2, limited to 0.
    return juce::jlimit (0.0f, 1.0f, parsePercentText (text));
}

float textToAmount (const juce::String& text)
{
    // "200%" gives 2, limited to 1.5; "150%" stays 1.5.
    return juce::jlimit (0.0f, 1.5f, parsePercentText (text));
}

juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout (const juce::StringArray& presetNames)
{
    using FloatAttributes = juce::AudioParameterFloatAttributes;
    using Float = juce::AudioParameterFloat;
    using Choice = juce::AudioParameterChoice;
    using Bool = juce::AudioParameterBool;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Linear range from 0 to 1 in steps of 0.0001.
    layout.add (std::make_unique<Float> (juce::ParameterID { ParameterIds::intensity, 1 }, "Intensity",
                                         juce::NormalisableRange<float> (0.0f, 1.0f, 0.0001f, 1.0f),
                                         ParameterDefaults::intensity,
                                         FloatAttributes().withLabel ("%")
                                                          .withStringFromValueFunction (intensityToText)
                                                          .withValueFromStringFunction (textToIntensity)));

    const juce::ParameterID presetId { ParameterIds::preset, 1 };

    // A bank with at most one name gets SingleChoiceParameter, so the host never receives NaN for
    // "preset".
    if (presetNames.size() > 1)
        layout.add (std::make_unique<Choice> (presetId, "Preset", presetNames, ParameterDefaults::presetIndex));
    else
        layout.add (std::make_unique<SingleChoiceParameter> (presetId, "Preset", presetNames));

    // Only "Volume Ride" is kept from host automation; "Let Tails Ring" and "Auto Ramp" remain
    // automatable.
    const auto hostHidden = juce::AudioParameterBoolAttributes().withAutomatable (false);

    layout.add (std::make_unique<Bool> (juce::ParameterID { ParameterIds::tailsRing, 1 }, "Let Tails Ring",
                                        ParameterDefaults::tailsRing));
    layout.add (std::make_unique<Bool> (juce::ParameterID { ParameterIds::autoRamp, 1 }, "Auto Ramp",
                                        ParameterDefaults::autoRamp));
    layout.add (std::make_unique<Bool> (juce::ParameterID { ParameterIds::volumeRide, 1 }, "Volume Ride",
                                        ParameterDefaults::volumeRide, hostHidden));

    const auto hiddenChoice = juce::AudioParameterChoiceAttributes().withAutomatable (false);

    // The processor turns the index into bars as 4 << index: the default index 1 gives 8 bars, and
    // index 3 gives 32.
    layout.add (std::make_unique<Choice> (juce::ParameterID { ParameterIds::rampBars, 1 }, "Ramp Length",
                                          rampLengthChoices, ParameterDefaults::rampBarsIndex, hiddenChoice));
    layout.add (std::make_unique<Choice> (juce::ParameterID { ParameterIds::rampCurve, 1 }, "Ramp Curve",
                                          rampCurveChoices, ParameterDefaults::rampCurveIndex, hiddenChoice));

    // Each amount runs linearly from 0 to 1.5 in steps of 0.01 and cannot be automated, so it
    // changes only from the UI or from a loaded preset.
    for (int effect = 0; effect < numEffects; ++effect)
        layout.add (std::make_unique<Float> (juce::ParameterID { ParameterIds::amount (effect), 1 },
                                             effectDisplayName (effect) + " Amount",
                                             juce::NormalisableRange<float> (0.0f, 1.5f, 0.01f, 1.0f),
                                             ParameterDefaults::amount,
                                             FloatAttributes().withAutomatable (false)
                                                              .withStringFromValueFunction (amountToText)
                                                              .withValueFromStringFunction (textToAmount)));

    return layout;
}
