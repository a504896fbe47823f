#pragma once

#include "engine/DspGuards.h"
#include "engine/FastMath.h"
#include "engine/SvfFilters.h"

#include <algorithm>
#include <limits>

/** The engine's coefficient sets, each computed by one inline routine: the units' setters apply
    it once, the engine's lanes (ChunkLanes.h) once per sample while a control moves. Written
    with the branch-free fast math, so that a loop over a chunk vectorises.
*/

/** Damping of a Butterworth section, sqrt (2). */
inline constexpr float butterworthDamping = 1.4142135f;

/** q of the band that sweeps the noise: its damping, 1 / 1.4, scales the band to unity gain. */
inline constexpr float noiseBandQ = 1.4f;

/** Drive pre-gain per unit of drive, in dB. */
inline constexpr float driveRangeDb = 18.0f;

/** The constants of tan (pi f / sampleRate) at one sample rate. */
struct Prewarp
{
    float piOverRate = 0.0f; ///< pi / sampleRate
    float halfRate = 0.0f;   ///< sampleRate / 2
    float highest = 0.0f;    ///< the highest cutoff, 0.49 sampleRate

    /** For a sample rate as sanitiseSampleRate takes it. */
    static Prewarp forRate (double sampleRate) noexcept
    {
        const double rate = sanitiseSampleRate (sampleRate);
        return { static_cast<float> (3.14159265358979323846 / rate), static_cast<float> (0.5 * rate),
                 static_cast<float> (0.49 * rate) };
    }

    /** tan (pi f / sampleRate), f the cutoff limited to [5 Hz, 0.49 sampleRate]; NaN counts as 5 Hz. */
    float gain (float cutoff) const noexcept
    {
        return fastmath::tanOfFrequency (limit (cutoff, 5.0f, highest), piOverRate, halfRate);
    }
};

/** A state-variable filter's coefficients from its prewarped gain g and damping k. */
inline SvfCoefficients svfCoefficients (float g, float k) noexcept
{
    const float a1 = 1.0f / ((g + k) * g + 1.0f);
    const float a2 = a1 * g;
    return { g, k, a1, a2, a2 * g };
}

/** 1 / q, with a q below 0.05 (or NaN) counting as 0.05. */
inline float dampingFromQ (float q) noexcept
{
    return 1.0f / limit (q, 0.05f, std::numeric_limits<float>::infinity());
}

/** One state-variable filter at a cutoff and a q. */
inline SvfCoefficients svfAt (float cutoff, float q, const Prewarp& prewarp) noexcept
{
    return svfCoefficients (prewarp.gain (cutoff), dampingFromQ (q));
}

//==============================================================================
/** Both sections of the high-pass: one cutoff, stage 1 damped by the resonance, stage 2 Butterworth. */
struct HighPassCoefficients
{
    SvfCoefficients stage1, stage2;
};

inline HighPassCoefficients highPassStages (float cutoff, float q, const Prewarp& prewarp) noexcept
{
    const float g = prewarp.gain (cutoff);
    return { svfCoefficients (g, dampingFromQ (q)), svfCoefficients (g, butterworthDamping) };
}

//==============================================================================
/** The shelf pair: the filters at their gain-shifted corners and the five output mixes. */
struct ShelfCoefficients
{
    SvfCoefficients low, high;
    float lowM1, lowM2, highM0, highM1, highM2;
};

/** The shelves for gains in dB and the prewarped corners lowG0 (250 Hz) and highG0 (6 kHz). With
    A = 10^(lowDb / 40) and B = 10^(highDb / 40) the shelves reach A^2 and B^2 at their far ends.
    A NaN gain counts as 0 dB, and gains are held within +-120 dB so that every value stays finite.
*/
inline ShelfCoefficients shelfPair (float lowDb, float highDb, float lowG0, float highG0) noexcept
{
    // sqrt (A) and sqrt (B) as powers of e.
    constexpr float lnRootPerDb = 2.30258509f / 40.0f * 0.5f;
    const float rootA = fastmath::exp (limit (lowDb, -120.0f, 120.0f, 0.0f) * lnRootPerDb);
    const float rootB = fastmath::exp (limit (highDb, -120.0f, 120.0f, 0.0f) * lnRootPerDb);
    const float a = rootA * rootA;
    const float b = rootB * rootB;

    return { svfCoefficients (lowG0 / rootA, butterworthDamping),
             svfCoefficients (highG0 * rootB, butterworthDamping),
             (a - 1.0f) * butterworthDamping,
             a * a - 1.0f,
             b * b,
             (1.0f - b) * butterworthDamping * b,
             1.0f - b * b };
}

//==============================================================================
/** The band that sweeps the noise: centred at 300 x 40^intensity Hz (300 Hz to 12 kHz), at most
    0.45 sampleRate; the INTENSITY is limited to [0, 1], NaN counting as 0.
*/
inline SvfCoefficients noiseBand (float intensity, double sampleRate) noexcept
{
    constexpr float ln40 = 3.68887945f;
    const double rate = sanitiseSampleRate (sampleRate);
    const float centre = std::min (static_cast<float> (0.45 * rate), 300.0f * fastmath::exp (limit (intensity, 0.0f, 1.0f) * ln40));
    return svfAt (centre, noiseBandQ, Prewarp::forRate (rate));
}

//==============================================================================
/** The drive stage: y = x + (tanh (x preGain) makeup - x) mix. */
struct DriveCoefficients
{
    float preGain = 1.0f; ///< 0 to 27 dB
    float makeup = 1.0f;  ///< brings a sample of 0.5 out at 0.5
    float mix = 0.0f;     ///< full from a drive of 2/3
};

/** The drive stage at a drive amount, limited to [0, 1.5] (NaN counting as 0). */
inline DriveCoefficients driveStage (float drive) noexcept
{
    constexpr float lnGainPerUnit = driveRangeDb / 20.0f * 2.30258509f; // 10^(18 d / 20) = e^(d x this)
    const float d = limit (drive, 0.0f, 1.5f);
    const float preGain = fastmath::exp (d * lnGainPerUnit);

    // 0.5 / tanh (pre / 2) = 0.5 (e^pre + 1) / (e^pre - 1); pre >= 1 keeps the difference well clear of 0.
    const float e = fastmath::exp (preGain);
    return { preGain, 0.5f * (e + 1.0f) / (e - 1.0f), limit (1.5f * d, 0.0f, 1.0f) };
}
