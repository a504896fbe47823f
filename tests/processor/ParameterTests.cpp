// The parameter texts and the layout for banks of unusual sizes.
#include "processor/Parameters.h"

#include "presets/PresetModel.h"
#include "ScopedTolerantAssertions.h"
#include "helpers/LayoutHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using tovalix::test::LayoutHost;

/** Records every value the parameter reports to its listeners, as a host does. */
struct ValueRecorder final : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool) override {}

    std::vector<float> values;
};

TEST (ParameterTexts, TypedTextsReadAsPercentages)
{
    struct Case
    {
        const char* text;
        float intensity;
        float amount;
    };

    const Case cases[] = {
        { "75", 0.75f, 0.75f },
        { "75%", 0.75f, 0.75f },
        { "75 %", 0.75f, 0.75f },
        { "75%% ", 0.75f, 0.75f },
        { "0.5", 0.005f, 0.005f },
        { "150", 1.0f, 1.5f },
        { "200%", 1.0f, 1.5f },
        { "-10", 0.0f, 0.0f },
        { "abc", 0.0f, 0.0f },
        { "", 0.0f, 0.0f },
        { "12abc", 0.12f, 0.12f },
        { "nan", 0.0f, 0.0f },
        { "NaN%", 0.0f, 0.0f },
        { "inf", 0.0f, 0.0f },
        { "-inf", 0.0f, 0.0f },
        { "1e40", 1.0f, 1.5f },
        { "-1e40", 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (textToIntensity (c.text), c.intensity) << "'" << c.text << "'";
        EXPECT_FLOAT_EQ (textToAmount (c.text), c.amount) << "'" << c.text << "'";
        EXPECT_TRUE (std::isfinite (parsePercentText (c.text))) << "'" << c.text << "'";
    }
}

TEST (ParameterTexts, ValuesShowAsWholePercentages)
{
    struct Case
    {
        float value;
        const char* intensity;
        const char* amount;
    };

    const Case cases[] = {
        { 0.0f, "0", "0%" },
        { 0.5f, "50", "50%" },
        { 1.0f, "100", "100%" },
        { 1.5f, "150", "150%" },
        { 0.125f, "12", "12%" }, // a half goes to the even neighbour
        { 0.375f, "38", "38%" },
        { 0.004f, "0", "0%" },
        { std::nanf (""), "0", "0%" },
        { -std::numeric_limits<float>::infinity(), "0", "0%" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (intensityToText (c.value, 10), c.intensity) << c.value;
        EXPECT_EQ (amountToText (c.value, 3), c.amount) << c.value;
    }
}

TEST (ParameterTexts, EffectDisplayNames)
{
    const juce::StringArray expected { "Filter", "EQ", "Delay", "Reverb", "Width", "Noise", "Stutter", "Drive", "Pitch" };

    for (int effect = 0; effect < numEffects; ++effect)
        EXPECT_EQ (effectDisplayName (effect), expected[effect]);

    EXPECT_TRUE (effectDisplayName (-1).isEmpty());
    EXPECT_TRUE (effectDisplayName (numEffects).isEmpty());
}

TEST (ParameterLayout, ChoiceListsAndStateIdentifiers)
{
    EXPECT_EQ (rampLengthChoices, juce::StringArray ({ "4 bars", "8 bars", "16 bars", "32 bars" }));
    EXPECT_EQ (rampCurveChoices, juce::StringArray ({ "Linear", "Late surge" }));
    EXPECT_EQ (stateTypeId.toString(), "ZuvoRiserState");
    EXPECT_EQ (presetNameId.toString(), "presetName");
    EXPECT_EQ (userPresetId.toString(), "userPreset");

    LayoutHost host ({ "A", "B", "C" });
    auto* rampBars = dynamic_cast<juce::AudioParameterChoice*> (host.state.getParameter ("rampBars"));
    ASSERT_NE (rampBars, nullptr);
    EXPECT_EQ (rampBars->getCurrentChoiceName(), "8 bars");
    EXPECT_EQ (host.state.getParameter ("preset")->getNumSteps(), 3);
}

// The fallback bank holds one preset; JUCE's choice parameter would divide by zero with one
// choice. Nothing the host reads from or gives to "preset" may come out as NaN.
TEST (ParameterLayout, SinglePresetChoiceNeverGivesTheHostNaN)
{
    std::unique_ptr<LayoutHost> host;

    {
        // JUCE's choice parameter objects to a single choice in debug builds; that is the case
        // under test, so its construction-time checks are let through.
        tovalix::test::ScopedTolerantAssertions tolerant;
        host = std::make_unique<LayoutHost> (juce::StringArray { "Classic Lift" });
    }

    auto* preset = dynamic_cast<juce::AudioParameterChoice*> (host->state.getParameter ("preset"));
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->choices, juce::StringArray { "Classic Lift" });

    // What the host sees: the parameter through its plain interface.
    juce::AudioProcessorParameter& hosted = *preset;
    ValueRecorder recorder;
    hosted.addListener (&recorder);

    EXPECT_EQ (hosted.getValue(), 0.0f);
    EXPECT_EQ (hosted.getDefaultValue(), 0.0f);
    EXPECT_EQ (preset->convertTo0to1 (3.0f), 0.0f);

    for (const float normalised : { 0.0f, 0.4f, 1.0f })
    {
        hosted.setValueNotifyingHost (normalised);
        EXPECT_EQ (preset->getIndex(), 0);
        EXPECT_EQ (hosted.getValue(), 0.0f);
        EXPECT_EQ (hosted.getText (normalised, 20), "Classic Lift");
        EXPECT_EQ (host->state.getRawParameterValue ("preset")->load(), 0.0f);
    }

    // A restored state that names another index.
    auto tree = host->state.copyState();
    tree.getChildWithProperty ("id", "preset").setProperty ("value", 3.0f, nullptr);
    host->state.replaceState (tree);

    EXPECT_EQ (host->state.getRawParameterValue ("preset")->load(), 0.0f);
    EXPECT_EQ (hosted.getValueForText ("Classic Lift"), 0.0f);

    hosted.removeListener (&recorder);

    for (const float value : recorder.values)
        EXPECT_TRUE (std::isfinite (value));
}
} // namespace
