#pragma once

#include "presets/PresetModel.h"

#include <juce_core/juce_core.h>

/** The JSON object of a preset: "name", "genre", "hpSlope", "delayDivision", "pingPong",
    "reverbDamping" and "macros" (all fifteen targets, each with "min", "max", "shape", "onset",
    "end" and "curve"), in that order. Nothing is clamped or left out; a number that is not
    finite is written as the value a reader gives when it is missing, never as null.
*/
juce::var presetToJson (const juce::String& name, const juce::String& genre, const PresetParams& params);

/** Reads a preset object. Never fails: starts from the default curve set and replaces every
    missing, unusable or non-finite value by its default and clamps what is out of range.
*/
RiserPreset presetFromJson (const juce::var& object);

/** "1/16", "1/8T", "1/8", "1/8D", "1/4", "1/4D", "1/2" for 0 to 6; "1/8D" for anything else. */
juce::String delayDivisionToText (int division);

/** The index of a delay division text, ignoring case and surrounding white space; 3 ("1/8D")
    for any other text.
*/
int delayDivisionFromText (const juce::String& text);

/** "linear", "exp", "scurve", "log" for 0 to 3; "linear" for anything else. */
juce::String curveShapeToText (int shape);

/** Reads a shape text, ignoring case and surrounding white space, with the aliases
    "exponential", "s-curve", "s" and "logarithmic"; anything else is linear.
*/
CurveShape curveShapeFromText (const juce::String& text);

//==============================================================================
/** A JSON value's number as a float, through juce::var's conversion to double; the fallback
    when that is not finite in single precision (NaN, an infinity, beyond float range), so
    such a value counts as missing.
*/
float jsonNumberToFloat (const juce::var& value, float fallback);

/** A float for a JSON writer: the value widened to double, or the fallback when the value is
    not finite (juce::JSON would write null, which reads back as 0).
*/
juce::var finiteJsonNumber (float value, float fallback);
