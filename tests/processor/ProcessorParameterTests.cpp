// The processor as a host lists it: fixed answers, buses, the sixteen parameters and their texts,
// and what the audio thread makes of raw values that are not numbers.
#include "ProcessorTestHost.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace tovalix::test;

// Checks answers that never change with state: a 10-second tail, no MIDI in or out,
// single-precision processing only, an editor, and one stereo input bus named "Input" and one
// stereo output bus named "Output".
TEST (ProcessorHost, FixedAnswers)
{
    ZuvoRiserAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Tovalix");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 10.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    // The processor offers none of its parameters as the bypass parameter.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");

    // The entry point hands over a new instance, which the unique_ptr deletes at the end of the
    // test; the dynamic_cast proves it is this processor's class and not some other
    // AudioProcessor.
    std::unique_ptr<juce::AudioProcessor> fromEntryPoint (createPluginFilter());
    ASSERT_NE (dynamic_cast<ZuvoRiserAudioProcessor*> (fromEntryPoint.get()), nullptr);
}

TEST (ProcessorHost, BusLayouts)
{
    struct Case
    {
        juce::AudioChannelSet in, out;
        bool accepted;
    };

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    // The accepted layouts are mono to mono, mono to stereo and stereo to stereo. A layout is
    // turned down if it narrows stereo to mono, uses any set other than mono or stereo (LCR,
    // quad), or disables either bus.
    const Case cases[] = {
        { mono, mono, true },
        { mono, stereo, true },
        { stereo, stereo, true },
        { stereo, mono, false },
        { juce::AudioChannelSet::createLCR(), stereo, false },
        { stereo, juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::disabled(), stereo, false },
        { stereo, juce::AudioChannelSet::disabled(), false },
    };

    ZuvoRiserAudioProcessor processor;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // Each layout has exactly one input and one output bus, so only the channel sets decide
        // the answer.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " to " << c.out.getDescription();
    }

    // A layout the processor turns down leaves the output bus at its two channels.
    EXPECT_FALSE (setLayout (processor, 2, 1));
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

TEST (ProcessorHost, SixteenParametersInHostOrder)
{
    // Kind picks the JUCE parameter class each entry must be, checked by dynamic_cast at the end
    // of the loop.
    enum class Kind { floating, choice, toggle };

    struct Case
    {
        const char* id;
        const char* name;
        Kind kind;
        float start, end, interval, defaultValue;
        bool automatable;
        const char* label;
    };

    // The table follows the order getParameters returns, which is the order a host indexes by.
    // Only the first four entries are automatable, and only "intensity" has a fine step and the
    // "%" label.
    const Case cases[] = {
        { "intensity", "Intensity", Kind::floating, 0.0f, 1.0f, 0.0001f, 0.0f, true, "%" },
        { "preset", "Preset", Kind::choice, 0.0f, 25.0f, 1.0f, 0.0f, true, "" },
        { "tailsRing", "Let Tails Ring", Kind::toggle, 0.0f, 1.0f, 1.0f, 0.0f, true, "" },
        { "autoRamp", "Auto Ramp", Kind::toggle, 0.0f, 1.0f, 1.0f, 0.0f, true, "" },
        { "volumeRide", "Volume Ride", Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, false, "" },
        { "rampBars", "Ramp Length", Kind::choice, 0.0f, 3.0f, 1.0f, 1.0f, false, "" },
        { "rampCurve", "Ramp Curve", Kind::choice, 0.0f, 1.0f, 1.0f, 0.0f, false, "" },
        { "amt_filter", "Filter Amount", Kind::floating, 0.0f, 1.5f, 0.01f, 1.0f, false, "" },
        { "amt_eq", "EQ Amount", Kind::floating, 0.0f, 1.5f, 0.01f, 1.0f, false, "" },
        { "amt_delay", "Delay Amount", Kind::floating, 0.0f, 1.5f, 0.01f, 1.0f, false, "" },
        { "amt_reverb", "Reverb Amount", Kind::floating, 0.0f, 1.5f, 0.01f, 1.0f, false, "" },
        { "amt_width", "Width Amount", Kind::floating, 0.0f, 1.5f, 0.01f, 1.0f, false, "" },
        { "amt_noise", "Noise Amount", Kind::floating, 0.0f, 1.5f, 0.01f, 1.0f, false, "" },
        { "amt_stutter", "Stutter Amount", Kind::floating, 0.0f, 1.5f, 0.01f, 1.0f, false, "" },
        { "amt_drive", "Drive Amount", Kind::floating, 0.0f, 1.5f, 0.01f, 1.0f, false, "" },
        { "amt_pitch", "Pitch Amount", Kind::floating, 0.0f, 1.5f, 0.01f, 1.0f, false, "" },
    };

    ZuvoRiserAudioProcessor processor;
    const auto& list = processor.getParameters();
    // An assert rather than an expect: with more than sixteen parameters, cases[i] would read past
    // the table.
    ASSERT_EQ (list.size(), 16);

    for (int i = 0; i < list.size(); ++i)
    {
        const auto& c = cases[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (p, nullptr) << c.id;

        EXPECT_EQ (p->paramID, c.id);
        // The argument is the longest name allowed; 100 is wider than any name here, so the full
        // name is compared.
        EXPECT_EQ (p->getName (100), c.name) << c.id;
        EXPECT_EQ (p->getVersionHint(), 1) << c.id;
        EXPECT_EQ (p->isAutomatable(), c.automatable) << c.id;
        EXPECT_EQ (p->getLabel(), c.label) << c.id;
        EXPECT_FALSE (p->isMetaParameter()) << c.id;
        EXPECT_FALSE (p->isOrientationInverted()) << c.id;
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter) << c.id;

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.start) << c.id;
        EXPECT_FLOAT_EQ (range.end, c.end) << c.id;
        EXPECT_FLOAT_EQ (range.interval, c.interval) << c.id;
        EXPECT_FLOAT_EQ (range.skew, 1.0f) << c.id;
        // getDefaultValue is normalised, so it is mapped back to plain units before comparing. For
        // example, rampBars has a default of 1 on 0 to 3, which is 1/3 normalised.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), c.defaultValue) << c.id;
        // The raw atomic holds the plain value, which for a fresh processor is the default.
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (c.id)->load(), c.defaultValue) << c.id;

        switch (c.kind)
        {
            case Kind::floating: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr) << c.id; break;
            case Kind::choice:   EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr) << c.id; break;
            case Kind::toggle:   EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr) << c.id; break;
        }
    }

    // A cast to a reference throws std::bad_cast if "preset" were not a choice parameter, which
    // fails the test instead of dereferencing null.
    auto& preset = dynamic_cast<juce::AudioParameterChoice&> (parameter (processor, "preset"));
    // The 26 choices match the range end of 25 in the table. Each choice has the same index as its
    // factory preset, so a choice index is a factory index.
    EXPECT_EQ (preset.choices.size(), 26);
    EXPECT_EQ (preset.choices[0], "Classic Lift");

    for (int i = 0; i < preset.choices.size(); ++i)
        EXPECT_EQ (preset.choices[i], processor.factoryPresets[static_cast<size_t> (i)].name);

    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter (processor, "rampBars")).choices, rampLengthChoices);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter (processor, "rampCurve")).choices, rampCurveChoices);
}

TEST (ProcessorHost, ParameterTextsBothWays)
{
    struct Case
    {
        const char* id;
        float plainValue;
        const char* text;
    };

    // Intensity prints as a rounded whole percent without a sign, so 0.375 gives "38". The amounts
    // append "%" and reach 150%, and the choices print their own texts.
    const Case toText[] = {
        { "intensity", 0.0f, "0" },
        { "intensity", 0.5f, "50" },
        { "intensity", 1.0f, "100" },
        { "intensity", 0.375f, "38" },
        { "amt_delay", 1.0f, "100%" },
        { "amt_delay", 0.0f, "0%" },
        { "amt_delay", 1.5f, "150%" },
        { "amt_pitch", 0.37f, "37%" },
        { "rampBars", 2.0f, "16 bars" },
        { "rampCurve", 1.0f, "Late surge" },
    };

    // Text reads as a percent, so "0.5" gives 0.005. Values out of range clamp, so "150" gives 1
    // and "200%" gives 1.5. A trailing "%" or space is tolerated, and text that is not a finite
    // number gives the range start of 0.
    const Case fromText[] = {
        { "intensity", 0.75f, "75" },
        { "intensity", 0.75f, "75 %" },
        { "intensity", 0.005f, "0.5" },
        { "intensity", 1.0f, "150" },
        { "intensity", 0.0f, "-10" },
        { "intensity", 0.0f, "nan" },
        { "intensity", 0.0f, "inf" },
        { "amt_drive", 1.5f, "200%" },
        { "amt_drive", 0.75f, "75%% " },
        { "amt_drive", 0.0f, "abc" },
        { "amt_drive", 0.0f, "-inf" },
    };

    ZuvoRiserAudioProcessor processor;

    for (const auto& c : toText)
    {
        auto& p = parameter (processor, c.id);
        // getText takes a normalised value, so each plain value is converted first.
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.plainValue), 100), c.text) << c.id << " " << c.plainValue;
    }

    for (const auto& c : fromText)
    {
        auto& p = parameter (processor, c.id);
        const float normalised = p.getValueForText (c.text);
        // Checked separately so that a NaN or infinite result is reported as such, not only as a
        // failed comparison.
        EXPECT_TRUE (std::isfinite (normalised)) << c.id << " '" << c.text << "'";
        EXPECT_NEAR (p.convertFrom0to1 (normalised), c.plainValue, 1.0e-6f) << c.id << " '" << c.text << "'";
    }
}

// A host may store anything in a parameter's value; what is not a number reads as the
// parameter's default wherever the processor reads it.
TEST (ProcessorHost, RawValuesThatAreNotNumbersReadAsDefaults)
{
    ZuvoRiserAudioProcessor processor;
    prepare (processor, 48000.0, 64);

    // Both are moved off their defaults (0 and 1) so that reading the default is distinguishable
    // from keeping the last value.
    for (const char* id : { "preset", "rampBars" })
        setParameter (processor, id, 3.0f);

    // At 0.2, an amount that later reads 1.0 must come from the default and not from the last good
    // value.
    for (int effect = 0; effect < numEffects; ++effect)
        setParameter (processor, ParameterIds::amount (effect), 0.2f);

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        // Storing straight into the atomic skips the parameter object and its range clamping, so
        // only the code that reads raw values ever sees the bad value.
        for (auto* p : processor.getParameters())
            processor.parameters.getRawParameterValue (dynamic_cast<juce::RangedAudioParameter*> (p)->paramID)->store (bad);

        EXPECT_EQ (processor.getCurrentPresetIndex(), 0) << bad;
        EXPECT_EQ (processor.getCurrentProgram(), 0) << bad;

        // Every amount reads as its default of 1, not the 0.2 set above.
        for (const float amount : processor.getEffectAmounts())
            EXPECT_FLOAT_EQ (amount, 1.0f) << bad;

        juce::AudioBuffer<float> buffer (2, 64);
        juce::Random random (7);
        fillNoise (buffer, random);
        // A copy of the input is kept for the sample-by-sample comparison below.
        juce::AudioBuffer<float> input (buffer);
        EXPECT_EQ (processCounted (processor, buffer), 0u);

        // INTENSITY reads as 0 (the engine passes the audio untouched), the ramp as off.
        EXPECT_EQ (processor.displayIntensity.load(), 0.0f) << bad;
        EXPECT_FALSE (processor.autoRampRunning.load()) << bad;
        EXPECT_EQ (countAbnormalSamples (buffer), 0) << bad;

        // Exact equality is required: with intensity read as 0, the output must be the input bit
        // for bit.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ (buffer.getSample (channel, i), input.getSample (channel, i)) << bad;

        // These are the table defaults: "volumeRide" on, "tailsRing" off.
        EXPECT_TRUE (ZuvoRiserAudioProcessorProbe::engine (processor).volumeRide) << bad;
        EXPECT_FALSE (ZuvoRiserAudioProcessorProbe::engine (processor).tailsRing) << bad;
    }
}

// With the ramp switched on, a NaN ramp length reads as its default of 8 bars.
TEST (ProcessorHost, RampLengthThatIsNotANumberReadsAsEightBars)
{
    ZuvoRiserAudioProcessor processor;
    FakePlayHead playHead;
    processor.setPlayHead (&playHead);
    prepare (processor, 48000.0, 64);
    setParameter (processor, "autoRamp", 1.0f);
    // The NaN is stored after "autoRamp" is switched on, so only the ramp length is not a number;
    // its default index of 1 stands for 8 bars.
    processor.parameters.getRawParameterValue ("rampBars")->store (std::numeric_limits<float>::quiet_NaN());

    playHead.play (120.0, 17.0); // one beat into the fifth bar: 1/32 of 8 bars of 4/4
    juce::AudioBuffer<float> buffer (2, 64);
    // Silence is enough, since only the displayed intensity is checked.
    buffer.clear();
    EXPECT_EQ (processCounted (processor, buffer), 0u);
    // Read as 16 bars instead, the same beat would give 1/64.
    EXPECT_FLOAT_EQ (processor.displayIntensity.load(), 1.0f / 32.0f);

    // The play head is declared after the processor and is destroyed before it, so the pointer is
    // cleared first.
    processor.setPlayHead (nullptr);
}
} // namespace
