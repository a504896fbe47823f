/*
 * Tests the preset JSON layer: the text forms of delay divisions and curve shapes, how
 * presetFromJson fills, clamps and rejects values, what presetToJson writes, and a round trip of
 * varied blocks through both a var and text. Reader cases are written as changes to
 * untitledDefault(), which is the result for an object with no keys, and checkReaderCases applies
 * each change before comparing name, genre and params. The lambda unchanged therefore claims that
 * a given JSON reads exactly like an empty object.
 */
#include "presets/PresetJson.h"

#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
using tovalix::test::sameParams;

// Fails the test if the JSON in a case does not parse, so a typo in the test input cannot pass
// silently as a void var.
juce::var parse (const juce::String& text)
{
    juce::var result;
    const auto parsed = juce::JSON::parse (text, result);
    EXPECT_TRUE (parsed.wasOk()) << parsed.getErrorMessage() << " in " << text;
    return result;
}

/** What presetFromJson gives for an object with no keys: "Classic Lift" as "Untitled". */
RiserPreset untitledDefault()
{
    return { "Untitled", "Classic", PresetParams::makeDefault() };
}

// Returns a reference, so the change lambdas can assign straight into the expected preset's curve.
MacroCurve& curveOf (RiserPreset& preset, MacroTarget target)
{
    return preset.params[target];
}

/** A JSON object and how the read preset differs from untitledDefault(). */
struct ReaderCase
{
    const char* json;
    // Edits a fresh copy of untitledDefault() into the preset that is expected from json.
    std::function<void (RiserPreset&)> change;
};

// Each case builds its own expected copy, and the json text is streamed with each failure so the
// case that failed can be found.
void checkReaderCases (std::initializer_list<ReaderCase> cases)
{
    for (const auto& c : cases)
    {
        auto expected = untitledDefault();
        c.change (expected);

        const auto read = presetFromJson (parse (c.json));
        EXPECT_EQ (read.name, expected.name) << c.json;
        EXPECT_EQ (read.genre, expected.genre) << c.json;
        EXPECT_TRUE (sameParams (read.params, expected.params)) << c.json;
    }
}

const auto unchanged = [] (RiserPreset&) {};

//==============================================================================
TEST (PresetJsonText, DelayDivisionConversions)
{
    // Index i and texts[i] must convert both ways, covering all seven divisions from 0 to 6.
    const char* texts[] = { "1/16", "1/8T", "1/8", "1/8D", "1/4", "1/4D", "1/2" };

    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (delayDivisionToText (i), texts[i]);
        EXPECT_EQ (delayDivisionFromText (texts[i]), i);
    }

    // Any index outside 0 to 6 is written as the text of division 3.
    EXPECT_EQ (delayDivisionToText (-1), "1/8D");
    EXPECT_EQ (delayDivisionToText (7), "1/8D");

    // Reading ignores case and surrounding whitespace ("\t1/4d\n" gives 5). Unknown text, empty
    // text, a bare number or a space inside the text all give 3.
    const struct { const char* text; int division; } cases[] = {
        { "1/8d", 3 }, { " 1/4 ", 4 }, { "1/8t", 1 }, { "\t1/4d\n", 5 },
        { "1/32", 3 }, { "", 3 }, { "4", 3 }, { "1 /4", 3 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (delayDivisionFromText (c.text), c.division) << "'" << c.text << "'";
}

TEST (PresetJsonText, CurveShapeConversions)
{
    // Shapes 0 to 3 map to their short names; any other value, negative included, is written as
    // "linear".
    EXPECT_EQ (curveShapeToText (0), "linear");
    EXPECT_EQ (curveShapeToText (1), "exp");
    EXPECT_EQ (curveShapeToText (2), "scurve");
    EXPECT_EQ (curveShapeToText (3), "log");
    EXPECT_EQ (curveShapeToText (4), "linear");
    EXPECT_EQ (curveShapeToText (-1), "linear");

    // Reading accepts the short and long names in any case, with surrounding whitespace. "1" is
    // not taken as an index, and text with a space inside is not matched, so both fall back to
    // linear.
    const struct { const char* text; CurveShape shape; } cases[] = {
        { "linear", CurveShape::linear },       { "exp", CurveShape::exponential },
        { " Exponential ", CurveShape::exponential }, { "SCURVE", CurveShape::sCurve },
        { "S-Curve", CurveShape::sCurve },      { "s", CurveShape::sCurve },
        { "log", CurveShape::logarithmic },     { "Logarithmic\n", CurveShape::logarithmic },
        { "1", CurveShape::linear },            { "cubic", CurveShape::linear },
        { "", CurveShape::linear },             { "ex p", CurveShape::linear },
    };

    for (const auto& c : cases)
        EXPECT_EQ (curveShapeFromText (c.text), c.shape) << "'" << c.text << "'";
}

//==============================================================================
TEST (PresetJsonReader, ObjectWithoutKeysIsClassicLiftUntitled)
{
    // An array reads like an empty object. Keys spelt with the wrong case are ignored, so the
    // third object also gives the default.
    for (const char* json : { "{}", "[]", R"({"unknown": 1, "Name": "X", "HPSLOPE": 12})" })
    {
        const auto read = presetFromJson (parse (json));
        EXPECT_EQ (read.name, "Untitled") << json;
        EXPECT_EQ (read.genre, "Classic") << json;
        EXPECT_TRUE (sameParams (read.params, PresetParams::makeDefault())) << json;
    }

    // A void var, with no object behind it, also reads as the default block.
    const auto fromVoid = presetFromJson (juce::var());
    EXPECT_TRUE (sameParams (fromVoid.params, PresetParams::makeDefault()));
}

TEST (PresetJsonReader, TopLevelDefaultsAndClamps)
{
    // An empty name is kept as given, but a genre is accepted only if it matches a catalogue
    // genre, ignoring case; it then keeps its own spelling. A leading space or a non-text genre
    // leaves Classic. A slope below 24 (23.9, or "12" read as a number) means 12 dB, and 24 or
    // more means 24. Unknown or non-text divisions end at 3, the default. Ping-pong and damping
    // are clamped to 0 to 1; a present non-numeric value such as "soft" or null reads as 0 and not
    // as the default.
    checkReaderCases ({
        { R"({"name": ""})", [] (RiserPreset& p) { p.name = ""; } },
        { R"({"name": "Riser", "genre": "house"})", [] (RiserPreset& p) { p.name = "Riser"; p.genre = "house"; } },
        { R"({"genre": "DRUM & BASS"})", [] (RiserPreset& p) { p.genre = "DRUM & BASS"; } },
        { R"({"genre": "Jazz"})", unchanged },
        { R"({"genre": " House"})", unchanged },
        { R"({"genre": 3})", unchanged },

        { R"({"hpSlope": 12})", [] (RiserPreset& p) { p.params.hpSlope24 = false; } },
        { R"({"hpSlope": 18})", [] (RiserPreset& p) { p.params.hpSlope24 = false; } },
        { R"({"hpSlope": 23.9})", [] (RiserPreset& p) { p.params.hpSlope24 = false; } },
        { R"({"hpSlope": "12"})", [] (RiserPreset& p) { p.params.hpSlope24 = false; } },
        { R"({"hpSlope": 24})", unchanged },
        { R"({"hpSlope": 48})", unchanged },
        { R"({"hpSlope": 24.5})", unchanged },

        { R"({"delayDivision": "1/8d"})", unchanged },
        { R"({"delayDivision": " 1/4 "})", [] (RiserPreset& p) { p.params.delayDivision = 4; } },
        { R"({"delayDivision": "1/8t"})", [] (RiserPreset& p) { p.params.delayDivision = 1; } },
        { R"({"delayDivision": "1/2"})", [] (RiserPreset& p) { p.params.delayDivision = 6; } },
        { R"({"delayDivision": "1/32"})", unchanged },
        { R"({"delayDivision": ""})", unchanged },
        { R"({"delayDivision": 4})", unchanged },

        { R"({"pingPong": 1.5})", [] (RiserPreset& p) { p.params.pingPong = 1.0f; } },
        { R"({"reverbDamping": -0.2})", [] (RiserPreset& p) { p.params.reverbDamping = 0.0f; } },
        { R"({"pingPong": "0.7"})", [] (RiserPreset& p) { p.params.pingPong = 0.7f; } },
        { R"({"pingPong": true})", [] (RiserPreset& p) { p.params.pingPong = 1.0f; } },
        { R"({"reverbDamping": "soft"})", [] (RiserPreset& p) { p.params.reverbDamping = 0.0f; } },
        { R"({"reverbDamping": null})", [] (RiserPreset& p) { p.params.reverbDamping = 0.0f; } },
    });
}

TEST (PresetJsonReader, MacroDefaultsAndClamps)
{
    // An end below onset + 0.01 is raised to it (0.6 gives 0.61), and the end is capped at 1
    // (onset 1 and onset 0.995 both end at 1). Onset is clamped to 0 or above and curvature to 0
    // or above. A shape must be text, so 1 gives linear. min and max are not clamped, and numeric
    // strings or true convert to numbers. A macro that is not an object, a key with the wrong
    // case, or a "macros" value that is not an object leaves every curve at its default.
    checkReaderCases ({
        // A macro that is present starts from onset 0, end 1, curve 0, not from its default curve's.
        { R"({"macros": {"delayMix": {"max": 0.5}}})", [] (RiserPreset& p) {
              curveOf (p, MacroTarget::delayMix) = { 0.0f, 0.5f, CurveShape::linear, 0.0f, 1.0f, 0.0f }; } },
        { R"({"macros": {"delayMix": []}})", [] (RiserPreset& p) { curveOf (p, MacroTarget::delayMix).onset = 0.0f; } },
        { R"({"macros": {"reverbMix": {"onset": 0.6, "end": 0.4}}})", [] (RiserPreset& p) {
              curveOf (p, MacroTarget::reverbMix).onset = 0.6f;
              curveOf (p, MacroTarget::reverbMix).end = 0.6f + 0.01f; } },
        { R"({"macros": {"reverbMix": {"onset": 1}}})", [] (RiserPreset& p) {
              curveOf (p, MacroTarget::reverbMix).onset = 1.0f;
              curveOf (p, MacroTarget::reverbMix).end = 1.0f; } },
        { R"({"macros": {"reverbMix": {"onset": 0.995}}})", [] (RiserPreset& p) {
              curveOf (p, MacroTarget::reverbMix).onset = 0.995f; } },
        { R"({"macros": {"delayMix": {"onset": -0.5, "end": 1.5}}})", [] (RiserPreset& p) {
              curveOf (p, MacroTarget::delayMix).onset = 0.0f; } },
        { R"({"macros": {"stutterRate": {"curve": -2}}})", unchanged },
        { R"({"macros": {"stutterRate": {"curve": 3.5}}})", [] (RiserPreset& p) { curveOf (p, MacroTarget::stutterRate).curve = 3.5f; } },
        { R"({"macros": {"outputGain": {"shape": "S-Curve"}}})", [] (RiserPreset& p) {
              curveOf (p, MacroTarget::outputGain).shape = CurveShape::sCurve; } },
        { R"({"macros": {"reverbSize": {"shape": 1}}})", [] (RiserPreset& p) {
              curveOf (p, MacroTarget::reverbSize).shape = CurveShape::linear; } },
        { R"({"macros": {"lowShelfGain": {"min": 1}}})", [] (RiserPreset& p) { curveOf (p, MacroTarget::lowShelfGain).min = 1.0f; } },
        { R"({"macros": {"pitchSemis": {"min": "3", "max": true}}})", [] (RiserPreset& p) {
              curveOf (p, MacroTarget::pitchSemis).min = 3.0f;
              curveOf (p, MacroTarget::pitchSemis).max = 1.0f; } },
        { R"({"macros": {"hpCutoff": 5}})", unchanged },
        { R"({"macros": {"hpcutoff": {"max": 5}}})", unchanged },
        { R"({"macros": []})", unchanged },
        { R"({"macros": 7})", unchanged },
    });
}

// Non-finite numbers and numbers beyond float range used to pass every clamp.
TEST (PresetJsonReader, NonFiniteNumbersCountAsMissing)
{
    // Values beyond float range or non-finite count as missing, so the default stays; the only
    // change in the delayMix case is onset 0, which comes from the macro being present.
    checkReaderCases ({
        { R"({"pingPong": 1e39})", unchanged },
        { R"({"pingPong": "-inf"})", unchanged },
        { R"({"reverbDamping": "nan"})", unchanged },
        { R"({"hpSlope": 1e300})", unchanged },
        { R"({"hpSlope": -1e300})", unchanged },
        { R"({"hpSlope": "NaN"})", unchanged },
        { R"({"macros": {"delayMix": {"min": "nan", "max": 1e39, "onset": "nan", "end": "inf", "curve": "inf"}}})",
          [] (RiserPreset& p) { curveOf (p, MacroTarget::delayMix).onset = 0.0f; } },
        { R"({"macros": {"hpCutoff": {"min": -1e39, "max": "-inf", "shape": "exp"}}})", unchanged },
    });
}

TEST (PresetJsonReader, NameThatIsNoTextCountsAsMissing)
{
    // Only a text value sets the name; numbers, null, arrays and objects leave "Untitled", while
    // "5" as text is kept.
    checkReaderCases ({
        { R"({"name": 5})", unchanged },
        { R"({"name": null})", unchanged },
        { R"({"name": ["Riser"]})", unchanged },
        { R"({"name": {"text": "Riser"}})", unchanged },
        { R"({"name": "5"})", [] (RiserPreset& p) { p.name = "5"; } },
    });
}

//==============================================================================
TEST (PresetJsonWriter, WritesEveryKeyInOrderWithItsType)
{
    // Writing makeDefault checks the fixed key order and the JSON type of each top-level value,
    // with hpSlope written as an integer and the division as text.
    const auto json = presetToJson ("Lift", "House", PresetParams::makeDefault());
    const auto& props = json.getDynamicObject()->getProperties();

    juce::StringArray keys;
    for (const auto& p : props)
        keys.add (p.name.toString());

    EXPECT_EQ (keys.joinIntoString (","), "name,genre,hpSlope,delayDivision,pingPong,reverbDamping,macros");
    EXPECT_TRUE (json["hpSlope"].isInt());
    EXPECT_TRUE (json["delayDivision"].isString());
    EXPECT_TRUE (json["pingPong"].isDouble());
    EXPECT_TRUE (json["reverbDamping"].isDouble());

    const auto& macros = json["macros"].getDynamicObject()->getProperties();
    // The macros appear in getMacroTargetKey order; each holds the six keys in a fixed order, with
    // shape as a string and every other value as a double.
    ASSERT_EQ (macros.size(), numMacroTargets);

    for (int i = 0; i < numMacroTargets; ++i)
    {
        EXPECT_EQ (macros.getName (i).toString(), getMacroTargetKey (i));

        juce::StringArray curveKeys;
        for (const auto& p : macros.getValueAt (i).getDynamicObject()->getProperties())
        {
            curveKeys.add (p.name.toString());
            EXPECT_EQ (p.value.isString(), p.name.toString() == "shape") << getMacroTargetKey (i) << "." << p.name.toString();
            EXPECT_EQ (p.value.isDouble(), p.name.toString() != "shape") << getMacroTargetKey (i) << "." << p.name.toString();
        }

        EXPECT_EQ (curveKeys.joinIntoString (","), "min,max,shape,onset,end,curve");
    }
}

TEST (PresetJsonWriter, WritesValuesAsTheyAre)
{
    // The writer does not clamp. Division 9 is written as "1/8D" through delayDivisionToText,
    // ping-pong 2 stays 2, an unknown shape 7 becomes "linear", and a reversed onset and end are
    // kept.
    PresetParams params;
    params.hpSlope24 = false;
    params.delayDivision = 9;
    params.pingPong = 2.0f;
    params[MacroTarget::pitchSemis] = { 12.0f, -3.0f, static_cast<CurveShape> (7), 0.8f, 0.2f, -1.0f };
    params[MacroTarget::noiseLevel].shape = CurveShape::logarithmic;

    const auto json = presetToJson ("", "Jazz", params);
    EXPECT_EQ (json["name"].toString(), "");
    EXPECT_EQ (json["genre"].toString(), "Jazz");
    EXPECT_EQ (static_cast<int> (json["hpSlope"]), 12);
    EXPECT_EQ (json["delayDivision"].toString(), "1/8D");
    EXPECT_EQ (static_cast<double> (json["pingPong"]), 2.0);

    const auto& pitch = json["macros"]["pitchSemis"];
    EXPECT_EQ (static_cast<double> (pitch["min"]), 12.0);
    EXPECT_EQ (static_cast<double> (pitch["max"]), -3.0);
    EXPECT_EQ (pitch["shape"].toString(), "linear");
    // Onset and end are compared as floats widened to double, so the writer must not round through
    // a decimal form.
    EXPECT_EQ (static_cast<double> (pitch["onset"]), static_cast<double> (0.8f));
    EXPECT_EQ (static_cast<double> (pitch["end"]), static_cast<double> (0.2f));
    EXPECT_EQ (static_cast<double> (pitch["curve"]), -1.0);
    EXPECT_EQ (json["macros"]["noiseLevel"]["shape"].toString(), "log");
}

// juce::JSON writes a non-finite double as null, which a reader takes for 0.
TEST (PresetJsonWriter, NeverWritesNull)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    auto params = PresetParams::makeDefault();
    params.pingPong = nan;
    params.reverbDamping = -inf;
    // Every field of hpCutoff is non-finite; when it is read back it must equal the default
    // hpCutoff curve, with the exponential shape kept.
    params[MacroTarget::hpCutoff] = { nan, inf, CurveShape::exponential, nan, inf, nan };
    params[MacroTarget::delayMix].min = -inf;

    const auto text = juce::JSON::toString (presetToJson ("N", "Classic", params));
    EXPECT_FALSE (text.contains ("null")) << text;

    // Each one is written as the value a reader gives when it is missing.
    EXPECT_TRUE (sameParams (presetFromJson (parse (text)).params, PresetParams::makeDefault()));
}

TEST (PresetJson, WrittenBlocksReadBackExactly)
{
    // A fixed seed makes the 50 varied blocks the same on every run.
    juce::Random random (20240611);

    for (int i = 0; i < 50; ++i)
    {
        const auto params = tovalix::test::makeVariedParams (random);
        // Quotes, a backslash and UTF-8 text in the name check the escaping when the preset is
        // written to text and read back.
        const auto name = "Preset \"" + juce::String (i) + "\" \\ " + juce::String::fromUTF8 ("\xc3\xa9");
        // Genres are lowercased to check that the reader keeps a matching genre's own spelling.
        const auto genre = getGenreNames()[i % 7].toLowerCase();
        const auto json = presetToJson (name, genre, params);

        // Each block is read back both from the var directly and after a trip through JSON text,
        // so float values must survive their text form exactly.
        for (const auto& read : { presetFromJson (json), presetFromJson (parse (juce::JSON::toString (json))) })
        {
            EXPECT_EQ (read.name, name);
            EXPECT_EQ (read.genre, genre);
            EXPECT_TRUE (sameParams (read.params, params)) << "block " << i;
        }
    }
}
} // namespace
