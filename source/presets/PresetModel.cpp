/*
 * Implements the preset data model: the key tables, the mapping from INTENSITY to an effect value,
 * the default curve set and the genre list. MacroCurve::map normalises the INTENSITY against onset
 * and end. It then either interpolates geometrically or shapes the position through applyShape and
 * expCurve, and scales the result between min and max. Each step recomputes overflowing powers or
 * differences in forms that stay within float range.
 */
#include "presets/PresetModel.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

// Stops the build if a member with a non-trivial copy, such as a juce::String, is added to
// PresetParams.
static_assert (std::is_trivially_copyable_v<PresetParams>, "PresetParams crosses threads as a plain copy");

const char* getMacroTargetKey (int target) noexcept
{
    static constexpr const char* keys[numMacroTargets] = {
        "hpCutoff", "hpResonance", "lowShelfGain", "highShelfGain", "delayMix",
        "delayFeedback", "reverbMix", "reverbSize", "stereoWidth", "outputGain",
        "noiseLevel", "stutterDepth", "stutterRate", "driveAmount", "pitchSemis"
    };

    // The order follows MacroTarget, and these texts are the JSON keys of stored presets, so
    // renaming one changes what existing files read as.
    return target >= 0 && target < numMacroTargets ? keys[target] : "";
}

const char* getEffectKey (int effect) noexcept
{
    static constexpr const char* keys[numEffects] = {
        "filter", "eq", "delay", "reverb", "width", "noise", "stutter", "drive", "pitch"
    };

    return effect >= 0 && effect < numEffects ? keys[effect] : "";
}

float expCurve (float t, float k) noexcept
{
    // For k 4 and t 0.5: 2^4 = 16, the denominator is 15, and the result is (2^2 - 1) / 15 = 0.2.
    // In float, 2^k overflows once k reaches 128.
    const float full = std::exp2 (k);

    if (std::isfinite (full))
    {
        const float denominator = full - 1.0f;

        // 2^k rounds to 1 for a vanishing curvature; the travel then tends to the straight line.
        if (std::fpclassify (denominator) == FP_ZERO)
            return t;

        return (std::exp2 (t * k) - 1.0f) / denominator;
    }

    // 2^(t k - k) (1 - 2^-(t k)) / (1 - 2^-k): the same quotient with every power at most 1.
    return std::exp2 (k * (t - 1.0f)) * (1.0f - std::exp2 (-t * k)) / (1.0f - std::exp2 (-k));
}

//==============================================================================
MacroCurve::MacroCurve (float minValue, float maxValue, CurveShape shapeValue,
                        float onsetValue, float endValue, float curveValue) noexcept
    : min (minValue), max (maxValue), shape (shapeValue), onset (onsetValue), end (endValue), curve (curveValue)
{
}

float MacroCurve::normaliseInput (float intensity) const noexcept
{
    // With delayMix's default onset 0.1 and end 1, an INTENSITY of 0.55 gives (0.55 - 0.1) / 0.9 =
    // 0.5.
    const float span = std::max (0.0001f, end - onset);
    const float t = (intensity - onset) / span;

    // Written so that a NaN position lands on 0 rather than travelling on.
    return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
}

float MacroCurve::applyShape (float t) const noexcept
{
    // A curvature of 0 or less means k 4, so at t 0.5 the exponential shape gives 0.2 and the
    // logarithmic one its mirror, 1 - 0.2 = 0.8.
    const float k = curve > 0.0f ? curve : 4.0f;

    switch (shape)
    {
        case CurveShape::exponential: return expCurve (t, k);
        case CurveShape::sCurve:      return (3.0f - 2.0f * t) * t * t;
        case CurveShape::logarithmic: return 1.0f - expCurve (1.0f - t, k);
        case CurveShape::linear:      return t;
    }

    return t;
}

float MacroCurve::map (float intensity) const noexcept
{
    const float t = normaliseInput (intensity);

    if (t <= 0.0f)
        return min;

    if (t >= 1.0f)
        return max;

    // Applies only to an exponential curve with no curvature and both ends positive: equal steps
    // give equal ratios. The default hpCutoff, 20 to 1200, gives 20 * sqrt(60), about 155, at t
    // 0.5.
    if (shape == CurveShape::exponential && curve <= 0.0f && min > 0.0f && max > 0.0f)
    {
        const float geometric = min * std::pow (max / min, t);

        if (std::isfinite (geometric))
            return geometric;

        // The ratio, or its product with min, overflows near the top of the float range:
        // interpolate the logarithms instead, held within the ends against rounding.
        const float viaLogs = std::exp2 ((1.0f - t) * std::log2 (min) + t * std::log2 (max));
        return std::clamp (viaLogs, std::min (min, max), std::max (min, max));
    }

    const float shaped = applyShape (t);
    // For the default lowShelfGain, 0 to -12 logarithmic at t 0.5: shaped is 0.8 and travelled is
    // -9.6.
    const float travelled = (max - min) * shaped + min;

    if (std::isfinite (travelled))
        return travelled;

    // Ends so far apart that their difference overflows: weigh each end on its own.
    return max * shaped + min * (1.0f - shaped);
}

//==============================================================================
PresetParams PresetParams::makeDefault()
{
    // Only ten of the fifteen targets are set here. noiseLevel through pitchSemis keep the
    // default-constructed 0-to-0 curve, so they map to 0 at every INTENSITY.
    PresetParams p;
    p[MacroTarget::hpCutoff]      = { 20.0f, 1200.0f, CurveShape::exponential, 0.0f, 1.0f, 0.0f };
    p[MacroTarget::hpResonance]   = { 0.7f, 1.6f, CurveShape::linear, 0.0f, 1.0f, 0.0f };
    p[MacroTarget::lowShelfGain]  = { 0.0f, -12.0f, CurveShape::logarithmic, 0.0f, 1.0f, 0.0f };
    p[MacroTarget::highShelfGain] = { 0.0f, 4.0f, CurveShape::linear, 0.0f, 1.0f, 0.0f };
    p[MacroTarget::delayMix]      = { 0.0f, 0.35f, CurveShape::linear, 0.1f, 1.0f, 0.0f };
    p[MacroTarget::delayFeedback] = { 0.1f, 0.55f, CurveShape::linear, 0.0f, 1.0f, 0.0f };
    p[MacroTarget::reverbMix]     = { 0.0f, 0.45f, CurveShape::linear, 0.15f, 1.0f, 0.0f };
    p[MacroTarget::reverbSize]    = { 0.6f, 0.95f, CurveShape::sCurve, 0.0f, 1.0f, 0.0f };
    p[MacroTarget::stereoWidth]   = { 1.0f, 1.6f, CurveShape::sCurve, 0.0f, 1.0f, 0.0f };
    p[MacroTarget::outputGain]    = { 0.0f, 2.0f, CurveShape::linear, 0.0f, 1.0f, 0.0f };
    return p;
}

//==============================================================================
EffectAmounts makeDefaultAmounts() noexcept
{
    EffectAmounts amounts;
    amounts.fill (1.0f);
    return amounts;
}

const juce::StringArray& getGenreNames()
{
    // As a function-local static it is initialised once, even under concurrent first calls.
    // readGenre matches stored genres against this list.
    static const juce::StringArray names { "Classic", "House", "Techno", "Trance",
                                           "Dubstep", "Drum & Bass", "Future Bass" };
    return names;
}
