/*
 * Converts presets between PresetParams and juce::var trees, and maps delay divisions and curve
 * shapes to and from text. The reader starts from PresetParams::makeDefault and overwrites each
 * field through small readers. These readers turn absent, mistyped or non-finite values into
 * fallbacks and clamp fractions, so any object yields a usable preset. The writer replaces
 * non-finite floats with those same fallbacks, so a written preset reads back without nulls.
 */
#include "presets/PresetJson.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
// Indexed by the DelayDivision and CurveShape values, so reordering an entry changes what stored
// texts read back as.
constexpr const char* delayDivisionTexts[] = { "1/16", "1/8T", "1/8", "1/8D", "1/4", "1/4D", "1/2" };
constexpr const char* curveShapeTexts[] = { "linear", "exp", "scurve", "log" };
constexpr int defaultDelayDivision = static_cast<int> (DelayDivision::eighthDotted);

constexpr float defaultPingPong = 0.3f;
constexpr float defaultReverbDamping = 0.4f;
constexpr float defaultOnset = 0.0f;
constexpr float defaultEnd = 1.0f;
constexpr float defaultCurvature = 0.0f;

// Also rejects infinities and any magnitude beyond the largest float, such as 1e39, which would
// become an infinity when narrowed.
bool isFiniteAsFloat (double value) noexcept
{
    return std::abs (value) <= static_cast<double> (std::numeric_limits<float>::max()); // false for NaN
}

float readNumber (const juce::var& object, const char* key, float fallback)
{
    return jsonNumberToFloat (object.getProperty (key, static_cast<double> (fallback)), fallback);
}

float readFraction (const juce::var& object, const char* key, float fallback)
{
    return std::clamp (readNumber (object, key, fallback), 0.0f, 1.0f);
}

// Only a string counts: a numeric name such as 5 gives "Untitled", whereas the genre below is
// converted with toString.
juce::String readName (const juce::var& object)
{
    const auto& name = object["name"];
    return name.isString() ? name.toString() : juce::String ("Untitled");
}

// The match ignores case, but the text is kept as stored, so "house" stays "house"; any genre not
// in the list becomes "Classic".
juce::String readGenre (const juce::var& object)
{
    const auto genre = object.getProperty ("genre", "Classic").toString();
    return getGenreNames().contains (genre, true) ? genre : juce::String ("Classic");
}

bool readSlope24 (const juce::var& object)
{
    // Compared as a number: a huge or non-finite value is never converted to int.
    const double slope = object.getProperty ("hpSlope", 24);
    // Any finite value of 24 or more selects 24 dB, and anything lower (12, but also 18 or 0)
    // selects 12.
    return isFiniteAsFloat (slope) ? slope >= 24.0 : true;
}

void readCurve (const juce::var& c, MacroCurve& curve)
{
    // min and max fall back to the target's default curve, which the caller set up. onset, end and
    // curvature fall back to fixed constants instead, so a delayMix object without "onset" reads
    // 0, not the default's 0.1.
    curve.min = readNumber (c, "min", curve.min);
    curve.max = readNumber (c, "max", curve.max);

    if (c.hasProperty ("shape"))
        curve.shape = curveShapeFromText (c["shape"].toString());

    curve.onset = readFraction (c, "onset", defaultOnset);
    curve.end = readFraction (c, "end", defaultEnd);
    curve.curve = std::max (readNumber (c, "curve", defaultCurvature), 0.0f);

    // Keeps the end after the onset: onset 0.6 with end 0.4 gives end 0.61. At onset 1 the end
    // stays 1, and normaliseInput's 0.0001 minimum span keeps the division finite.
    if (curve.onset >= curve.end)
        curve.end = std::min (curve.onset + 0.01f, 1.0f);
}

juce::var curveToJson (const MacroCurve& curve, const MacroCurve& fallback)
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("min", finiteJsonNumber (curve.min, fallback.min));
    object->setProperty ("max", finiteJsonNumber (curve.max, fallback.max));
    object->setProperty ("shape", curveShapeToText (static_cast<int> (curve.shape)));
    object->setProperty ("onset", finiteJsonNumber (curve.onset, defaultOnset));
    object->setProperty ("end", finiteJsonNumber (curve.end, defaultEnd));
    object->setProperty ("curve", finiteJsonNumber (curve.curve, defaultCurvature));
    return juce::var (object.get());
}
} // namespace

//==============================================================================
float jsonNumberToFloat (const juce::var& value, float fallback)
{
    const double number = value;
    return isFiniteAsFloat (number) ? static_cast<float> (number) : fallback;
}

juce::var finiteJsonNumber (float value, float fallback)
{
    return static_cast<double> (std::isfinite (value) ? value : fallback);
}

juce::var presetToJson (const juce::String& name, const juce::String& genre, const PresetParams& params)
{
    static const auto defaults = PresetParams::makeDefault();

    juce::DynamicObject::Ptr preset (new juce::DynamicObject());
    preset->setProperty ("name", name);
    preset->setProperty ("genre", genre);
    preset->setProperty ("hpSlope", params.hpSlope24 ? 24 : 12);
    preset->setProperty ("delayDivision", delayDivisionToText (params.delayDivision));
    preset->setProperty ("pingPong", finiteJsonNumber (params.pingPong, defaultPingPong));
    preset->setProperty ("reverbDamping", finiteJsonNumber (params.reverbDamping, defaultReverbDamping));

    juce::DynamicObject::Ptr macros (new juce::DynamicObject());

    // All fifteen keys are written, including the targets that makeDefault leaves flat.
    for (int i = 0; i < numMacroTargets; ++i)
        macros->setProperty (getMacroTargetKey (i), curveToJson (params.macros[static_cast<size_t> (i)],
                                                                 defaults.macros[static_cast<size_t> (i)]));

    preset->setProperty ("macros", juce::var (macros.get()));
    return juce::var (preset.get());
}

RiserPreset presetFromJson (const juce::var& object)
{
    RiserPreset preset;
    preset.name = readName (object);
    preset.genre = readGenre (object);

    auto& params = preset.params;
    // Reset before reading, so every target missing from the object keeps its default curve and
    // readCurve's min/max fallbacks see default values.
    params = PresetParams::makeDefault();
    params.hpSlope24 = readSlope24 (object);
    // A missing key reads as "1/8D"; a text in another case, such as "1/8d", still matches after
    // upper-casing.
    params.delayDivision = delayDivisionFromText (object.getProperty ("delayDivision", "1/8D").toString());
    params.pingPong = readFraction (object, "pingPong", defaultPingPong);
    params.reverbDamping = readFraction (object, "reverbDamping", defaultReverbDamping);

    const auto& macros = object["macros"];

    for (int i = 0; i < numMacroTargets; ++i)
    {
        const auto& c = macros[getMacroTargetKey (i)];

        // A macro that is absent or not an object keeps its default curve whole.
        if (c.isObject())
            readCurve (c, params.macros[static_cast<size_t> (i)]);
    }

    return preset;
}

//==============================================================================
juce::String delayDivisionToText (int division)
{
    const bool known = division >= 0 && division < static_cast<int> (std::size (delayDivisionTexts));
    return delayDivisionTexts[known ? division : defaultDelayDivision];
}

int delayDivisionFromText (const juce::String& text)
{
    const auto wanted = text.trim().toUpperCase();

    for (int i = 0; i < static_cast<int> (std::size (delayDivisionTexts)); ++i)
        if (wanted == delayDivisionTexts[i])
            return i;

    return defaultDelayDivision;
}

juce::String curveShapeToText (int shape)
{
    const bool known = shape >= 0 && shape < static_cast<int> (std::size (curveShapeTexts));
    return curveShapeTexts[known ? shape : 0];
}

CurveShape curveShapeFromText (const juce::String& text)
{
    // Accepts the short names that curveShapeToText writes as well as longer aliases; an empty
    // text is linear.
    const auto wanted = text.trim().toLowerCase();

    if (wanted == "exp" || wanted == "exponential")
        return CurveShape::exponential;

    if (wanted == "scurve" || wanted == "s-curve" || wanted == "s")
        return CurveShape::sCurve;

    if (wanted == "log" || wanted == "logarithmic")
        return CurveShape::logarithmic;

    return CurveShape::linear;
}
