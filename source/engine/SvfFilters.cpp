#include "engine/SvfFilters.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
constexpr float butterworthDamping = 1.4142135f;

/** Every formula holds for any positive finite rate; only the rest would turn g into NaN. */
double usableRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 44100.0;
}

/** tan (pi f / rate) with f limited to [5, 0.49 rate], the upper limit tested last so that it
    wins at tiny rates; NaN lands on the lower limit.
*/
float prewarpedGain (float cutoff, double rate) noexcept
{
    const double upper = 0.49 * rate;
    double f = cutoff >= 5.0f ? static_cast<double> (cutoff) : 5.0;

    if (f > upper)
        f = upper;

    return static_cast<float> (std::tan (juce::MathConstants<double>::pi * f / rate));
}

/** 1 / max (0.05, q); NaN counts as 0.05. */
float dampingFromQ (float q) noexcept
{
    return 1.0f / (q > 0.05f ? q : 0.05f);
}

/** A shelf gain in dB held where 10^(dB / 40) and its square stay finite; NaN counts as 0. */
float usableShelfGain (float decibels) noexcept
{
    if (std::isnan (decibels))
        return 0.0f;

    return juce::jlimit (-120.0f, 120.0f, decibels);
}
} // namespace

//==============================================================================
void SvfCoefficients::compute (float cutoff, float q, double sampleRate) noexcept
{
    g = prewarpedGain (cutoff, usableRate (sampleRate));
    k = dampingFromQ (q);
    updateGains();
}

void SvfCoefficients::updateGains() noexcept
{
    a1 = 1.0f / ((g + k) * g + 1.0f);
    a2 = a1 * g;
    a3 = a2 * g;
}

//==============================================================================
void NoiseSweepFilter::setSweep (float intensity) noexcept
{
    const double rate = usableRate (sampleRate);
    const float i = intensity > 0.0f ? (intensity < 1.0f ? intensity : 1.0f) : 0.0f;
    const float cutoff = std::min (static_cast<float> (0.45 * rate), 300.0f * std::pow (40.0f, i));

    coefficients.compute (cutoff, 1.4f, rate);
}

//==============================================================================
void TwoStageHighPass::setCutoff (float cutoff, float q) noexcept
{
    const float gain = prewarpedGain (cutoff, usableRate (sampleRate));

    stage1.g = gain;
    stage1.k = dampingFromQ (q);
    stage1.updateGains();

    stage2.g = gain;
    stage2.k = butterworthDamping;
    stage2.updateGains();
}

//==============================================================================
void ShelfEq::setGains (float lowDb, float highDb) noexcept
{
    const float a = std::pow (10.0f, usableShelfGain (lowDb) / 40.0f);
    low.g = lowG0 / std::sqrt (a);
    low.k = butterworthDamping;
    low.updateGains();
    lowM1 = (a - 1.0f) * butterworthDamping;
    lowM2 = a * a - 1.0f;

    const float b = std::pow (10.0f, usableShelfGain (highDb) / 40.0f);
    high.g = highG0 * std::sqrt (b);
    high.k = butterworthDamping;
    high.updateGains();
    highM0 = b * b;
    highM1 = (1.0f - b) * butterworthDamping * b;
    highM2 = 1.0f - b * b;
}
