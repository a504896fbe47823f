// The state blob as a host keeps it: round trips to the byte, restores by preset name, and blobs
// that are broken, foreign or hostile.
#include "ProcessorTestHost.h"
#include "ScopedTolerantAssertions.h"

#include "presets/FactoryBank.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace
{
using namespace tovalix::test;

juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

/** The XML text inside a state blob. */
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

/** A blob in the framework's binary wrapper around any XML text. */
juce::MemoryBlock wrap (const juce::String& xmlText)
{
    juce::MemoryBlock block;

    if (const auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

    return block;
}

/** A blob in the framework's binary wrapper around any bytes, even ones that are not text. */
juce::MemoryBlock wrapBytes (const std::string& bytes)
{
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (bytes.size()));
    block.append (&length, 4);
    block.append (bytes.data(), bytes.size());
    block.append ("", 1);
    return block;
}

/** Every raw parameter value, in host order. */
std::vector<float> rawValues (ZuvoRiserAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* p : processor.getParameters())
        values.push_back (processor.parameters.getRawParameterValue (dynamic_cast<juce::RangedAudioParameter*> (p)->paramID)->load());

    return values;
}

/** Moves every parameter to a value of its own, away from its default. */
void setDistinctValues (ZuvoRiserAudioProcessor& processor, int seed)
{
    juce::Random random (seed);

    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (0.1f + 0.8f * random.nextFloat());
}

TEST (ProcessorState, RoundTripGivesIdenticalBytes)
{
    struct Case
    {
        const char* what;
        bool userPreset;
    };

    for (const auto& c : { Case { "factory preset", false }, Case { "user preset", true } })
    {
        SCOPED_TRACE (c.what);
        ZuvoRiserAudioProcessor source;
        setDistinctValues (source, 5);

        if (c.userPreset)
            source.loadUserPreset (makeUserPreset (source, 7, "Round Trip", 0.77f));

        const auto first = stateOf (source);

        ZuvoRiserAudioProcessor target;
        restore (target, first);
        const auto second = stateOf (target);
        EXPECT_EQ (first, second);

        restore (target, second);
        EXPECT_EQ (stateOf (target), first);
        EXPECT_EQ (target.isUserPresetActive(), c.userPreset);
        EXPECT_EQ (target.getActivePresetName(), source.getActivePresetName());

        const auto xml = xmlOf (first);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "ZuvoRiserState");
        EXPECT_EQ (xml->getStringAttribute ("presetName"), source.factoryPresets[static_cast<size_t> (source.getCurrentPresetIndex())].name);
        EXPECT_EQ (xml->hasAttribute ("userPreset"), c.userPreset);
    }
}

TEST (ProcessorState, RestoreBringsEveryValueBack)
{
    ZuvoRiserAudioProcessor processor;
    setDistinctValues (processor, 11);
    const auto saved = rawValues (processor);
    const auto blob = stateOf (processor);

    setDistinctValues (processor, 12);
    ASSERT_NE (rawValues (processor), saved);

    restore (processor, blob);
    EXPECT_EQ (rawValues (processor), saved);

    ZuvoRiserAudioProcessor fresh;
    restore (fresh, blob);
    EXPECT_EQ (rawValues (fresh), saved);
}

// A host compares the normalised values it saved with those it reads back after a restore,
// whatever it set in between: switches and choices too, which the state tree leaves alone when
// their plain value did not change.
TEST (ProcessorState, RestoredStateReadsBackItsNormalisedValues)
{
    for (const bool withUserPreset : { false, true })
    {
        SCOPED_TRACE (withUserPreset ? "user preset" : "factory preset");
        ZuvoRiserAudioProcessor processor;
        setDistinctValues (processor, 21);

        if (withUserPreset)
            processor.loadUserPreset (makeUserPreset (processor, 4, "Mine", 0.27f));

        const auto blob = stateOf (processor);
        EXPECT_EQ (processor.isUserPresetActive(), withUserPreset);

        // What the blob holds, as the normalised value of each parameter.
        const auto xml = xmlOf (blob);
        ASSERT_NE (xml, nullptr);
        std::map<juce::String, float> stored;

        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            stored[child->getStringAttribute ("id")] = static_cast<float> (child->getDoubleAttribute ("value"));

        ASSERT_EQ (stored.size(), static_cast<size_t> (processor.getParameters().size()));

        juce::Random random (5);

        for (int round = 0; round < 20; ++round)
        {
            // The host sets every parameter to any normalised value, then restores.
            for (auto* p : processor.getParameters())
                p->setValueNotifyingHost (random.nextFloat());

            restore (processor, blob);

            for (auto* p : processor.getParameters())
            {
                auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*p);
                EXPECT_NEAR (ranged.getValue(), ranged.convertTo0to1 (stored.at (ranged.paramID)), 1.0e-6)
                    << ranged.paramID << " in round " << round;
            }

            EXPECT_EQ (processor.isUserPresetActive(), withUserPreset);
        }
    }
}

TEST (ProcessorState, FactoryPresetIsFoundByItsName)
{
    struct Case
    {
        const char* presetName;
        int expectedIndex;
    };

    const Case cases[] = {
        { "Warehouse Siren", 11 },
        { "wAREHOUSE siren", 11 },
        { "Nothing Of That Name", 3 },
        { "", 3 },
    };

    for (const auto& c : cases)
    {
        ZuvoRiserAudioProcessor processor;
        processor.selectFactoryPreset (3);
        auto xml = xmlOf (stateOf (processor));
        xml->setAttribute ("presetName", c.presetName);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);

        ZuvoRiserAudioProcessor target;
        restore (target, blob);
        EXPECT_EQ (target.getCurrentPresetIndex(), c.expectedIndex) << c.presetName;
        EXPECT_FALSE (target.isUserPresetActive());
    }
}

TEST (ProcessorState, UserPresetTravelsWholeWhileTheAmountsComeFromTheParameters)
{
    ZuvoRiserAudioProcessor source;
    const auto user = makeUserPreset (source, 20, "Travelling", 0.55f);
    source.loadUserPreset (user);
    setParameter (source, "amt_reverb", 0.2f);
    const auto blob = stateOf (source);

    ZuvoRiserAudioProcessor target;
    prepare (target, 48000.0, 64);
    restore (target, blob);

    EXPECT_TRUE (target.isUserPresetActive());
    EXPECT_EQ (target.getActivePresetName(), "Travelling");
    EXPECT_EQ (target.getActivePresetGenre(), user.genre);
    EXPECT_FLOAT_EQ (target.getEffectAmounts()[static_cast<size_t> (EffectId::reverb)], 0.2f);
    EXPECT_FLOAT_EQ (target.getEffectAmounts()[static_cast<size_t> (EffectId::filter)], 0.5f);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    EXPECT_EQ (processCounted (target, buffer), 0u);
    EXPECT_TRUE (sameBlock (engineBlock (target), user.params));

    // Saved while a factory preset is active again: no user preset in the blob, and restoring it
    // drops the active one.
    source.selectFactoryPreset (4);
    restore (target, stateOf (source));
    EXPECT_FALSE (target.isUserPresetActive());
    EXPECT_EQ (target.getActivePresetName(), source.factoryPresets[4].name);
    EXPECT_EQ (processCounted (target, buffer), 0u);
    EXPECT_TRUE (sameBlock (engineBlock (target), target.factoryPresets[4].params));
}

// What a damaged, truncated, foreign or hostile blob does: nothing, or a safe reading.
TEST (ProcessorState, BlobsThatAreNotOursOrNotWhole)
{
    ZuvoRiserAudioProcessor reference;
    setDistinctValues (reference, 3);
    reference.loadUserPreset (makeUserPreset (reference, 9, "Kept", 0.9f));
    const auto good = stateOf (reference);
    const auto goodText = xmlOf (good)->toString();

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };

    juce::Random random (77);
    juce::MemoryBlock noise (4096);

    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char> (random.nextInt (256));

    juce::MemoryBlock magicOnly (good.getData(), 8);
    juce::MemoryBlock lyingLength (good);
    lyingLength[4] = '\xff';
    lyingLength[5] = '\xff';
    lyingLength[6] = '\xff';
    lyingLength[7] = '\x7f';
    juce::MemoryBlock plainXml (goodText.toRawUTF8(), goodText.getNumBytesAsUTF8());

    std::vector<Case> cases;
    cases.push_back ({ "random bytes", noise });
    cases.push_back ({ "the wrapper's magic alone", magicOnly });
    cases.push_back ({ "XML text without the wrapper", plainXml });
    cases.push_back ({ "another plug-in's state", wrap ("<OtherPluginState gain=\"0.5\"><PARAM id=\"intensity\" value=\"1\"/></OtherPluginState>") });
    cases.push_back ({ "a text that is not XML", wrap ("just words") });

    // Cut anywhere before the root's closing tag (its last bytes are the tag's end and a zero).
    for (size_t length = 1; length + 4 < good.getSize(); length += 7)
        cases.push_back ({ "truncated", juce::MemoryBlock (good.getData(), length) });

    ZuvoRiserAudioProcessor processor;
    setDistinctValues (processor, 4);
    processor.loadUserPreset (makeUserPreset (processor, 2, "Before", 0.2f));
    const auto before = stateOf (processor);

    for (const auto& c : cases)
    {
        restore (processor, c.blob);
        ASSERT_EQ (stateOf (processor), before) << c.what << " (" << c.blob.getSize() << " bytes)";
    }

    // A null pointer, an empty size and a negative size.
    processor.setStateInformation (nullptr, static_cast<int> (good.getSize()));
    processor.setStateInformation (good.getData(), 0);
    processor.setStateInformation (good.getData(), -5);
    EXPECT_EQ (stateOf (processor), before);
    EXPECT_TRUE (processor.isUserPresetActive());
    EXPECT_EQ (processor.getActivePresetName(), "Before");

    // The real blob, whole, still reads.
    restore (processor, good);
    EXPECT_EQ (stateOf (processor), good);
}

TEST (ProcessorState, HostileValuesAreReadSafely)
{
    struct Case
    {
        const char* what;
        const char* xml;
        float intensity;  // expected raw values afterwards
        float presetIndex;
        float rampBars;
        float amountFilter;
        bool userPreset;
    };

    const Case cases[] = {
        { "not-a-number values", R"(<ZuvoRiserState><PARAM id="intensity" value="nan"/><PARAM id="preset" value="NaN"/>
            <PARAM id="rampBars" value="-nan"/><PARAM id="amt_filter" value="nan"/></ZuvoRiserState>)", 0.0f, 0.0f, 1.0f, 1.0f, false },
        { "infinite values", R"(<ZuvoRiserState><PARAM id="intensity" value="inf"/><PARAM id="preset" value="-inf"/>
            <PARAM id="rampBars" value="1e999"/><PARAM id="amt_filter" value="-1e999"/></ZuvoRiserState>)", 0.0f, 0.0f, 1.0f, 1.0f, false },
        { "values beyond the ranges", R"(<ZuvoRiserState><PARAM id="intensity" value="1e30"/><PARAM id="preset" value="-3"/>
            <PARAM id="rampBars" value="99"/><PARAM id="amt_filter" value="7"/></ZuvoRiserState>)", 1.0f, 0.0f, 3.0f, 1.5f, false },
        { "words as values", R"(<ZuvoRiserState><PARAM id="intensity" value="loud"/><PARAM id="amt_filter" value=""/></ZuvoRiserState>)",
          0.0f, 0.0f, 1.0f, 0.0f, false },
        { "the tag in other letters", R"(<zuvoriserSTATE presetName="warehouse siren"><PARAM id="intensity" value="0.25"/></zuvoriserSTATE>)",
          0.25f, 11.0f, 1.0f, 1.0f, false },
        { "unknown, duplicate and nameless parameters", R"(<ZuvoRiserState><PARAM id="volume" value="9"/><PARAM value="1"/>
            <PARAM id="intensity" value="0.1"/><PARAM id="intensity" value="0.3"/><Other/></ZuvoRiserState>)", 0.3f, 0.0f, 1.0f, 1.0f, false },
        { "a value given twice", R"(<ZuvoRiserState><PARAM id="amt_filter" value="0.2" value="0.9"/><PARAM id="intensity" id="preset" value="0.4"/></ZuvoRiserState>)",
          0.4f, 0.0f, 1.0f, 0.2f, false },
        { "a user preset that is not JSON", R"(<ZuvoRiserState userPreset="{not json"><PARAM id="intensity" value="0.5"/></ZuvoRiserState>)",
          0.5f, 0.0f, 1.0f, 1.0f, false },
        { "a user preset of an empty object", R"(<ZuvoRiserState userPreset="{}"/>)", 0.0f, 0.0f, 1.0f, 1.0f, true },
        { "a user preset full of non-numbers", R"(<ZuvoRiserState userPreset="{&quot;name&quot;: &quot;X&quot;, &quot;pingPong&quot;: &quot;nan&quot;, &quot;amounts&quot;: {&quot;filter&quot;: &quot;inf&quot;}}"/>)",
          0.0f, 0.0f, 1.0f, 1.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ZuvoRiserAudioProcessor processor;
        prepare (processor, 44100.0, 256);
        processor.loadUserPreset (makeUserPreset (processor, 1, "Before", 0.3f));

        const auto blob = wrap (c.xml);
        ASSERT_GT (blob.getSize(), 0u);
        restore (processor, blob);

        EXPECT_TRUE (allRawValuesFinite (processor));
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("intensity")->load(), c.intensity);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("preset")->load(), c.presetIndex);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("rampBars")->load(), c.rampBars);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("amt_filter")->load(), c.amountFilter);
        EXPECT_EQ (processor.isUserPresetActive(), c.userPreset);

        // The state written afterwards is ours again, restores to the same values and plays cleanly.
        const auto values = rawValues (processor);
        const auto own = stateOf (processor);
        EXPECT_EQ (xmlOf (own)->getTagName(), "ZuvoRiserState");
        restore (processor, own);
        EXPECT_EQ (rawValues (processor), values);

        juce::AudioBuffer<float> buffer (2, 256);
        juce::Random random (5);

        for (int b = 0; b < 20; ++b)
        {
            fillNoise (buffer, random);
            EXPECT_EQ (processCounted (processor, buffer), 0u);
            ASSERT_EQ (countAbnormalSamples (buffer), 0);
        }
    }
}

TEST (ProcessorState, DeeplyNestedBlobDoesNotCrash)
{
    // Each level is a child of the last; a reader that recursed per level without a limit would
    // exhaust the stack long before the end.
    constexpr int depth = 200000;
    juce::MemoryOutputStream text;
    text << "<ZuvoRiserState>";

    for (int i = 0; i < depth; ++i)
        text << "<a>";

    for (int i = 0; i < depth; ++i)
        text << "</a>";

    text << "</ZuvoRiserState>";

    const auto blob = wrapBytes (text.toString().toStdString());

    ZuvoRiserAudioProcessor processor;
    const auto before = stateOf (processor);
    restore (processor, blob);
    EXPECT_EQ (stateOf (processor), before);
}

TEST (ProcessorState, MalformedTextIsReadSafely)
{
    // Bytes that are not UTF-8 inside an attribute: JUCE's reader, given them as they are, steps
    // past the end of the text.
    const std::string bytes = R"(<ZuvoRiserState><PARAM id="intensity" value="0.5"/><PARAM id=")"
                            + std::string (30, '\xff') + R"("volumeRide" value="0"/></ZuvoRiserState>)";

    ZuvoRiserAudioProcessor processor;
    const auto before = stateOf (processor);
    restore (processor, wrapBytes (bytes));

    // Read up to the first character that cannot be decoded, where the text ends: no longer XML.
    EXPECT_EQ (stateOf (processor), before);
    EXPECT_TRUE (allRawValuesFinite (processor));
}

// The fallback bank holds one preset. Whatever moves the "preset" choice, the host never hears NaN.
TEST (ProcessorState, SinglePresetBankNeverGivesTheHostNaN)
{
    struct HostListener final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float newValue) override { values.push_back (newValue); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::vector<float> values;
    };

    std::unique_ptr<ProcessorWithBank> processor;

    {
        // JUCE's choice parameter objects to a single choice in debug builds; that is the case
        // under test, so its construction-time checks are let through.
        ScopedTolerantAssertions tolerant;
        processor = std::make_unique<ProcessorWithBank> (makePresetBank ("not a bank"));
    }

    ASSERT_EQ (processor->factoryPresets.size(), 1u);
    ASSERT_EQ (processor->getNumPrograms(), 1);

    HostListener host;
    processor->addListener (&host);
    prepare (*processor, 48000.0, 128);

    processor->selectFactoryPreset (3);
    processor->setCurrentProgram (-4);
    setParameter (*processor, "preset", 2.0f);
    parameter (*processor, "preset").setValueNotifyingHost (0.8f);
    processor->loadUserPreset (makeUserPreset (*processor, 0, "Single", 0.6f));

    auto xml = xmlOf (stateOf (*processor));
    xml->getChildByAttribute ("id", "preset")->setAttribute ("value", 6);
    xml->setAttribute ("presetName", "Elsewhere");
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    restore (*processor, blob);

    juce::AudioBuffer<float> buffer (2, 128);
    juce::Random random (8);
    fillNoise (buffer, random);
    EXPECT_EQ (processCounted (*processor, buffer), 0u);
    EXPECT_EQ (countAbnormalSamples (buffer), 0);

    processor->removeListener (&host);

    EXPECT_FALSE (host.values.empty());

    for (const float value : host.values)
        EXPECT_TRUE (std::isfinite (value));

    EXPECT_TRUE (allRawValuesFinite (*processor));
    EXPECT_EQ (processor->getCurrentPresetIndex(), 0);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (5), "Classic Lift");
    EXPECT_EQ (xmlOf (stateOf (*processor))->getStringAttribute ("presetName"), "Classic Lift");
}
} // namespace
