/*
 * Tests the factory preset bank in three ways. The embedded bank is loaded once and its order,
 * names, genres and curves are compared with tables written out here. The raw shipped JSON is
 * checked directly for macro keys that the loader would otherwise turn into defaults without any
 * error. Genre and name lookups are exercised, and parsePresetBank and makePresetBank are fed bad
 * text to show how they fail and how makePresetBank falls back to a single Classic Lift block.
 */
#include "presets/FactoryBank.h"

#include "BinaryData.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>

namespace
{
using tovalix::test::sameParams;

// Holds the bank in a function-local static, so loadFactoryBank runs on the first call only and
// every test reads the same vector afterwards.
const std::vector<RiserPreset>& factoryBank()
{
    static const auto bank = loadFactoryBank();
    return bank;
}

// The rows table is the expected bank in order, so preset i is compared with row i and its
// position counts as much as its contents.
TEST (FactoryBank, EmbeddedBankHoldsTheTwentySixPresetsInOrder)
{
    // name, genre, hpSlope24, delay division, ping-pong, damping
    const struct { const char* name; const char* genre; bool slope24; int division; float pingPong, damping; } rows[] = {
        { "Classic Lift", "Classic", true, 3, 0.3f, 0.4f },
        { "Washed Out", "Classic", false, 5, 0.2f, 0.25f },
        { "Delay Tunnel", "Classic", true, 5, 0.65f, 0.5f },
        { "Bright Riser", "Classic", true, 3, 0.35f, 0.1f },
        { "Dark Pressure", "Classic", false, 5, 0.2f, 0.85f },
        { "Wide Open", "Classic", true, 3, 0.8f, 0.35f },
        { "Snare Roll Helper", "Classic", true, 0, 0.4f, 0.3f },
        { "Subtle Tension", "Classic", false, 3, 0.25f, 0.5f },
        { "Piano House Lift", "House", false, 3, 0.35f, 0.35f },
        { "Filter Disco Rise", "House", true, 4, 0.3f, 0.4f },
        { "Deep Sunset Swell", "House", false, 5, 0.25f, 0.6f },
        { "Warehouse Siren", "Techno", true, 2, 0.3f, 0.5f },
        { "Peak Time Pressure", "Techno", true, 3, 0.2f, 0.6f },
        { "Acid Tension", "Techno", false, 3, 0.5f, 0.45f },
        { "Euphoric Climb", "Trance", true, 3, 0.4f, 0.2f },
        { "Supersaw Ascension", "Trance", true, 5, 0.35f, 0.3f },
        { "Uplifter 138", "Trance", false, 5, 0.5f, 0.25f },
        { "Pre-Drop Chaos", "Dubstep", true, 2, 0.4f, 0.5f },
        { "Wobble Wind-Up", "Dubstep", true, 3, 0.3f, 0.55f },
        { "Riddim Ramp", "Dubstep", false, 5, 0.2f, 0.7f },
        { "Liquid Rise", "Drum & Bass", true, 3, 0.45f, 0.2f },
        { "Neuro Charge", "Drum & Bass", true, 0, 0.3f, 0.5f },
        { "Jungle Roll", "Drum & Bass", true, 0, 0.4f, 0.35f },
        { "Kawaii Lift", "Future Bass", true, 3, 0.5f, 0.25f },
        { "Chord Swell", "Future Bass", false, 5, 0.45f, 0.3f },
        { "Sparkle Build", "Future Bass", true, 3, 0.8f, 0.15f },
    };

    const auto& bank = factoryBank();
    // Stops the test before the loop if the sizes differ, since the loop indexes rows with the
    // bank's index and could otherwise read past the table.
    ASSERT_EQ (bank.size(), std::size (rows));

    juce::StringArray expectedNames;

    for (size_t i = 0; i < bank.size(); ++i)
    {
        const auto& row = rows[i];
        const auto& preset = bank[i];
        // Names are collected in bank order, so the final check also proves that getPresetNames
        // keeps that order.
        expectedNames.add (row.name);

        EXPECT_EQ (preset.name, row.name) << i;
        EXPECT_EQ (preset.genre, row.genre) << row.name;
        EXPECT_EQ (preset.params.hpSlope24, row.slope24) << row.name;
        EXPECT_EQ (preset.params.delayDivision, row.division) << row.name;
        // Exact float equality works here only because the reader turns each decimal in the text
        // into the same float as the literal in the table.
        EXPECT_EQ (preset.params.pingPong, row.pingPong) << row.name;
        EXPECT_EQ (preset.params.reverbDamping, row.damping) << row.name;

        // Every high-pass curve is geometric: exponential without curvature between positive ends.
        const auto& hp = preset.params[MacroTarget::hpCutoff];
        EXPECT_EQ (hp.shape, CurveShape::exponential) << row.name;
        EXPECT_EQ (hp.curve, 0.0f) << row.name;
        // A fixed lower end of 20 for every preset, together with an exponential shape and zero
        // curvature, gives every high-pass sweep a positive start.
        EXPECT_EQ (hp.min, 20.0f) << row.name;
    }

    // The order of getPresetNames must match the bank index, because lookups return positions in
    // this same order.
    EXPECT_EQ (getPresetNames (bank), expectedNames);
}

// A key spelt wrongly in the shipped text would leave its curve at the default without a word.
TEST (FactoryBank, ShippedTextNamesOnlyTheFifteenTargetsInItsMacros)
{
    juce::StringArray targets;

    // Builds the list of valid keys from getMacroTargetKey, so any key the model does not know
    // fails the check below.
    for (int i = 0; i < numMacroTargets; ++i)
        targets.add (getMacroTargetKey (i));

    // The count of 15 is pinned, so adding or removing a target shows up here as well as in the
    // bank tests.
    ASSERT_EQ (targets.size(), 15);

    // Parses the embedded bytes with juce::JSON itself instead of using loadFactoryBank, which
    // would accept an unknown key without complaint.
    const auto root = juce::JSON::parse (juce::String::fromUTF8 (BinaryData::presets_json, BinaryData::presets_jsonSize));
    // getArray returns null when "presets" is missing or is not an array, and the ASSERT below
    // catches that.
    const auto* presets = root["presets"].getArray();
    ASSERT_NE (presets, nullptr);
    ASSERT_EQ (presets->size(), 26);
    int macros = 0;

    for (const auto& preset : *presets)
    {
        const auto* object = preset["macros"].getDynamicObject();
        // Every shipped preset has to carry a "macros" object; a missing or non-object value ends
        // the test for that preset.
        ASSERT_NE (object, nullptr) << preset["name"].toString();

        for (const auto& property : object->getProperties())
        {
            // The false argument makes the match case-sensitive, so a key such as "hpcutoff"
            // counts as a spelling error.
            EXPECT_TRUE (targets.contains (property.name.toString(), false)) << preset["name"].toString() << ": " << property.name.toString();
            EXPECT_TRUE (property.value.isObject()) << preset["name"].toString() << ": " << property.name.toString();
            ++macros;
        }
    }

    // The total must be larger than the number of presets, so the loop cannot pass simply because
    // every "macros" object is empty.
    EXPECT_GT (macros, 26);
}

// Two genre presets, every field of the block as the bank must give it.
TEST (FactoryBank, GenrePresetsReadWhole)
{
    using S = CurveShape;

    // One row per preset, holding every field the block is compared on; the curves follow the
    // MacroTarget order named in the trailing comments.
    struct Expected
    {
        size_t index;
        const char* name;
        const char* genre;
        bool slope24;
        int division;
        float pingPong, damping;
        std::array<MacroCurve, numMacroTargets> curves; // min, max, shape, onset, end, curve
    };

    // Indices 8 and 12 are the positions of these two presets in the rows table of the first test.
    const Expected presets[] = {
        { 8, "Piano House Lift", "House", false, 3, 0.35f, 0.35f,
          { { { 20.0f, 900.0f, S::exponential, 0.0f, 1.0f, 0.0f },     // hpCutoff
              { 0.7f, 1.6f, S::linear, 0.0f, 1.0f, 0.0f },             // hpResonance
              { 0.0f, -12.0f, S::logarithmic, 0.0f, 1.0f, 0.0f },      // lowShelfGain
              { 0.0f, 4.0f, S::linear, 0.0f, 1.0f, 0.0f },             // highShelfGain
              { 0.0f, 0.25f, S::linear, 0.1f, 1.0f, 0.0f },            // delayMix
              { 0.1f, 0.55f, S::linear, 0.0f, 1.0f, 0.0f },            // delayFeedback
              { 0.0f, 0.35f, S::linear, 0.15f, 1.0f, 0.0f },           // reverbMix
              { 0.6f, 0.95f, S::sCurve, 0.0f, 1.0f, 0.0f },            // reverbSize
              { 1.0f, 1.6f, S::sCurve, 0.0f, 1.0f, 0.0f },             // stereoWidth
              { 0.0f, 2.0f, S::linear, 0.0f, 1.0f, 0.0f },             // outputGain
              { 0.0f, 0.18f, S::exponential, 0.3f, 1.0f, 2.0f },       // noiseLevel
              { 0.0f, 0.6f, S::linear, 0.6f, 1.0f, 0.0f },             // stutterDepth
              { 1.0f, 3.0f, S::linear, 0.6f, 1.0f, 0.0f },             // stutterRate
              { 0.0f, 0.2f, S::linear, 0.0f, 1.0f, 0.0f },             // driveAmount
              { 0.0f, 0.0f, S::linear, 0.0f, 1.0f, 0.0f } } } },       // pitchSemis
        { 12, "Peak Time Pressure", "Techno", true, 3, 0.2f, 0.6f,
          { { { 20.0f, 700.0f, S::exponential, 0.0f, 1.0f, 0.0f },
              { 0.7f, 1.6f, S::linear, 0.0f, 1.0f, 0.0f },
              { 0.0f, -12.0f, S::logarithmic, 0.0f, 1.0f, 0.0f },
              { 0.0f, 4.0f, S::linear, 0.0f, 1.0f, 0.0f },
              { 0.0f, 0.15f, S::linear, 0.3f, 1.0f, 0.0f },
              { 0.1f, 0.55f, S::linear, 0.0f, 1.0f, 0.0f },
              { 0.0f, 0.3f, S::linear, 0.2f, 1.0f, 0.0f },
              { 0.6f, 0.95f, S::sCurve, 0.0f, 1.0f, 0.0f },
              { 1.0f, 1.6f, S::sCurve, 0.0f, 1.0f, 0.0f },
              { 0.0f, 2.0f, S::linear, 0.0f, 1.0f, 0.0f },
              { 0.0f, 0.15f, S::exponential, 0.2f, 1.0f, 2.0f },
              { 0.0f, 0.8f, S::linear, 0.7f, 1.0f, 0.0f },
              { 2.0f, 3.0f, S::linear, 0.7f, 1.0f, 0.0f },
              { 0.0f, 0.7f, S::linear, 0.2f, 1.0f, 0.0f },
              { 0.0f, 0.0f, S::linear, 0.0f, 1.0f, 0.0f } } } },
    };

    for (const auto& e : presets)
    {
        const auto& preset = factoryBank()[e.index];
        EXPECT_EQ (preset.name, e.name);
        EXPECT_EQ (preset.genre, e.genre);

        // Starts from a default-constructed block and copies in every field the row lists, so
        // sameParams checks the whole block and not just the top-level values.
        PresetParams expected;
        expected.hpSlope24 = e.slope24;
        expected.delayDivision = e.division;
        expected.pingPong = e.pingPong;
        expected.reverbDamping = e.damping;
        expected.macros = e.curves;
        EXPECT_TRUE (sameParams (preset.params, expected)) << e.name;
    }
}

TEST (FactoryBank, FirstPresetIsTheDefaultBlock)
{
    const auto& first = factoryBank().front();
    EXPECT_EQ (first.name, "Classic Lift");
    EXPECT_EQ (first.genre, "Classic");
    // Classic Lift has to equal makeDefault exactly, because the fallback bank and untitled reads
    // both rely on that block.
    EXPECT_TRUE (sameParams (first.params, PresetParams::makeDefault()));
}

TEST (FactoryBank, MacrosLeftOutKeepTheDefaultCurves)
{
    const auto defaults = PresetParams::makeDefault();
    const auto& supersaw = factoryBank()[15];
    ASSERT_EQ (supersaw.name, "Supersaw Ascension");

    // Starts from the defaults and overrides only what the shipped text gives, so any macro that
    // is left out must come back with its default curve, including the default onset.
    auto expected = defaults;
    expected.delayDivision = 5;
    expected.pingPong = 0.35f;
    expected.reverbDamping = 0.3f;
    expected[MacroTarget::hpCutoff] = { 20.0f, 800.0f, CurveShape::exponential, 0.0f, 1.0f, 0.0f };
    expected[MacroTarget::reverbMix] = { 0.0f, 0.45f, CurveShape::linear, 0.15f, 1.0f, 0.0f };
    expected[MacroTarget::noiseLevel] = { 0.0f, 0.15f, CurveShape::exponential, 0.2f, 1.0f, 2.0f };
    // The pitch rise starts at half intensity with curvature 2.5 and reaches 12 semitones at the
    // top.
    expected[MacroTarget::pitchSemis] = { 0.0f, 12.0f, CurveShape::exponential, 0.5f, 1.0f, 2.5f };
    EXPECT_TRUE (sameParams (supersaw.params, expected));

    // Pre-Drop Chaos keeps the default delay and reverb mixes with their onsets.
    const auto& chaos = factoryBank()[17];
    // These onsets, 0.1 and 0.15, are the default ones; they survive because the preset never
    // names these macros.
    EXPECT_EQ (chaos.params[MacroTarget::delayMix].onset, 0.1f);
    EXPECT_EQ (chaos.params[MacroTarget::reverbMix].onset, 0.15f);

    // A macro given without onset starts at 0: Delay Tunnel's delay mix.
    const auto& tunnel = factoryBank()[2];
    // Delay Tunnel names delayMix without an onset, so the reader starts that curve from onset 0
    // and not from the default 0.1.
    EXPECT_EQ (tunnel.params[MacroTarget::delayMix].onset, 0.0f);
    EXPECT_EQ (tunnel.params[MacroTarget::delayMix].shape, CurveShape::sCurve);

    // Only Snare Roll Helper gives an end: its high-pass reaches 1500 Hz at INTENSITY 0.9.
    const auto& snare = factoryBank()[6].params[MacroTarget::hpCutoff];
    EXPECT_EQ (snare.end, 0.9f);
    // With onset 0 and end 0.9, intensity 0.9 is already the top of the span, so map returns the
    // maximum of 1500.
    EXPECT_FLOAT_EQ (snare.map (0.9f), 1500.0f);
    // Intensity 0.45 is half of the 0 to 0.9 span, so the geometric midpoint is 20 × (1500/20)^0.5
    // = 20√75, about 173.2 Hz.
    EXPECT_NEAR (snare.map (0.45f), 20.0f * std::sqrt (75.0f), 1.0e-3f);
}

TEST (FactoryBank, LooksUpGenresAndNames)
{
    const auto& bank = factoryBank();

    // Genre matching ignores case; a genre that no preset uses gives an empty array rather than an
    // error.
    EXPECT_EQ (findPresetsOfGenre (bank, "house"), juce::Array<int> ({ 8, 9, 10 }));
    EXPECT_EQ (findPresetsOfGenre (bank, "Classic"), juce::Array<int> ({ 0, 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ (findPresetsOfGenre (bank, "FUTURE BASS"), juce::Array<int> ({ 23, 24, 25 }));
    EXPECT_TRUE (findPresetsOfGenre (bank, "Jazz").isEmpty());

    EXPECT_EQ (findPresetByName (bank, "classic lift"), 0);
    EXPECT_EQ (findPresetByName (bank, "SPARKLE BUILD"), 25);
    EXPECT_EQ (findPresetByName (bank, "No Such Preset"), -1);

    // Two names that differ only in case: the lookup returns the first one, at index 1, not the
    // later "twin".
    const std::vector<RiserPreset> twins { { "A", "Classic", {} }, { "Twin", "House", {} }, { "twin", "Techno", {} } };
    EXPECT_EQ (findPresetByName (twins, "TWIN"), 1);
    // An empty bank gives -1, the same answer as a name that is not found.
    EXPECT_EQ (findPresetByName ({}, "A"), -1);
}

TEST (FactoryBank, BankTextFailuresFallBackToClassicLift)
{
    juce::var unused;
    const juce::String invalid ("{\"presets\": [ {\"name\": \"A\" ");
    // The expected message is taken from JUCE's own parser, so the test does not hard-code that
    // text.
    const auto parserMessage = juce::JSON::parse (invalid, unused).getErrorMessage();
    ASSERT_TRUE (parserMessage.isNotEmpty());

    // The error text separates two failures: no usable "presets" array (not an object, wrong key,
    // top-level array, empty text), or an array that yields no object elements.
    const struct { juce::String text; juce::String error; } cases[] = {
        { invalid, parserMessage },
        { "{\"presets\": {\"name\": \"A\"}}", "missing 'presets' array" },
        { "{\"version\": 1}", "missing 'presets' array" },
        { "[{\"presets\": []}]", "missing 'presets' array" },
        { "", "missing 'presets' array" },
        { "{\"presets\": []}", "no presets found" },
        { "{\"presets\": [1, \"A\", true, null]}", "no presets found" },
    };

    for (const auto& c : cases)
    {
        // The output starts with three entries, to prove that a failed parse clears it instead of
        // leaving stale presets behind.
        std::vector<RiserPreset> presets (3);
        juce::String error;
        EXPECT_FALSE (parsePresetBank (c.text, presets, error)) << c.text;
        EXPECT_EQ (error, c.error) << c.text;
        EXPECT_TRUE (presets.empty()) << c.text;

        // On the same bad text, makePresetBank never comes back empty; it gives exactly one block,
        // Classic Lift with the default params.
        const auto bank = makePresetBank (c.text);
        ASSERT_EQ (bank.size(), 1u) << c.text;
        EXPECT_EQ (bank[0].name, "Classic Lift");
        EXPECT_EQ (bank[0].genre, "Classic");
        EXPECT_TRUE (sameParams (bank[0].params, PresetParams::makeDefault()));
    }
}

TEST (FactoryBank, ElementsThatAreNoObjectsAreSkipped)
{
    std::vector<RiserPreset> presets;
    // The error is set beforehand so the test can show that a successful parse leaves it
    // untouched.
    juce::String error ("untouched");

    // Of the five elements, the number, the string and the null are dropped; the object and the
    // empty array each become a preset.
    ASSERT_TRUE (parsePresetBank (R"({"presets": [1, {"name": "One", "genre": "techno"}, "x", [], null]})", presets, error));
    EXPECT_EQ (error, "untouched");
    ASSERT_EQ (presets.size(), 2u);
    EXPECT_EQ (presets[0].name, "One");
    EXPECT_EQ (presets[0].genre, "techno");

    // A nested array counts as an object with no keys.
    EXPECT_EQ (presets[1].name, "Untitled");
    EXPECT_EQ (presets[1].genre, "Classic");
    EXPECT_TRUE (sameParams (presets[1].params, PresetParams::makeDefault()));
}
} // namespace
