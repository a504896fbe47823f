#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>

/** Type of the value-tree state and root tag of the saved state. */
inline const juce::Identifier stateTypeId { "ZuvoRiserState" };

/** State property: the name of the selected factory preset. */
inline const juce::Identifier presetNameId { "presetName" };

/** State property: the active user preset as the text of a user preset file. */
inline const juce::Identifier userPresetId { "userPreset" };

/** Choices of the "rampBars" parameter. */
inline const juce::StringArray rampLengthChoices { "4 bars", "8 bars", "16 bars", "32 bars" };

/** Choices of the "rampCurve" parameter. */
inline const juce::StringArray rampCurveChoices { "Linear", "Late surge" };

/** The IDs of the sixteen parameters; the nine amounts are "amt_" followed by an effect key. */
namespace ParameterIds
{
inline constexpr const char* intensity = "intensity";
inline constexpr const char* preset = "preset";
inline constexpr const char* tailsRing = "tailsRing";
inline constexpr const char* autoRamp = "autoRamp";
inline constexpr const char* volumeRide = "volumeRide";
inline constexpr const char* rampBars = "rampBars";
inline constexpr const char* rampCurve = "rampCurve";

/** "amt_" followed by the key of the effect (see getEffectKey). */
juce::String amount (int effect);
} // namespace ParameterIds

/** Defaults of the parameters that the audio thread falls back to when a raw value is not finite. */
namespace ParameterDefaults
{
inline constexpr float intensity = 0.0f;
inline constexpr int presetIndex = 0;
inline constexpr bool tailsRing = false;
inline constexpr bool autoRamp = false;
inline constexpr bool volumeRide = true;
inline constexpr int rampBarsIndex = 1;
inline constexpr int rampCurveIndex = 0;
inline constexpr float amount = 1.0f;
} // namespace ParameterDefaults

/** The display name of an effect ("Filter", "EQ", ...); the empty text outside 0 to 8. */
juce::String effectDisplayName (int effect);

/** INTENSITY as a whole percentage without a sign ("50"); the label carries the unit. */
juce::String intensityToText (float value, int maximumLength);

/** An amount as a whole percentage with its sign ("100%"). */
juce::String amountToText (float value, int maximumLength);

/** Reads a text as a percentage: trailing '%' and blanks are ignored, the leading number is
    divided by 100. A text without a leading number, or one that reads as NaN or infinity, gives 0.
*/
float parsePercentText (const juce::String& text);

/** A typed INTENSITY, 0 to 1. */
float textToIntensity (const juce::String& text);

/** A typed amount, 0 to 1.5. */
float textToAmount (const juce::String& text);

/** The sixteen parameters in host order; presetNames are the choices of "preset". */
juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout (const juce::StringArray& presetNames);

//==============================================================================
// Reading raw parameter values on the audio thread. A host can store anything in a parameter,
// NaN included; such a value reads as the parameter's default.

/** The raw value, or fallback when the pointer is null or the value is not finite. */
inline float loadRawValue (const std::atomic<float>* value, float fallback) noexcept
{
    if (value == nullptr)
        return fallback;

    const float v = value->load();
    return std::isfinite (v) ? v : fallback;
}

/** A switch: on above 0.5; fallback when the raw value is not finite. */
inline bool loadSwitch (const std::atomic<float>* value, bool fallback) noexcept
{
    return loadRawValue (value, fallback ? 1.0f : 0.0f) > 0.5f;
}

/** A choice index: the raw value rounded half away from zero and limited to [0, lastIndex];
    fallback when the raw value is not finite.
*/
inline int loadChoiceIndex (const std::atomic<float>* value, int lastIndex, int fallback) noexcept
{
    const float v = loadRawValue (value, static_cast<float> (fallback));
    const float limited = juce::jlimit (0.0f, static_cast<float> (juce::jmax (0, lastIndex)), v);
    return static_cast<int> (std::lround (limited));
}
