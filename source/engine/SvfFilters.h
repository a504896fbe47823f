#pragma once

#include "engine/DspGuards.h"

/** The three outputs of one state-variable filter step. */
struct SvfOutputs
{
    float lp = 0.0f; ///< low-pass
    float bp = 0.0f; ///< band-pass (peak gain 1 / k)
    float hp = 0.0f; ///< high-pass
};

/** Coefficients of a trapezoidal (zero-delay-feedback) state-variable filter; one set drives the
    states of both channels.
*/
struct SvfCoefficients
{
    float g = 0.0f;          ///< prewarped gain tan (pi cutoff / sampleRate)
    float k = 1.4142135f;    ///< damping, 1 / q
    float a1 = 1.0f;         ///< 1 / (1 + g (g + k))
    float a2 = 0.0f;         ///< g a1
    float a3 = 0.0f;         ///< g a2

    /** Sets the coefficients for a cutoff (limited to [5 Hz, 0.49 sampleRate], the upper limit
        winning) and a q (below 0.05 counts as 0.05). A NaN cutoff or q counts as its lower
        limit; a sample rate that is not finite or not above 0 as 44100 Hz.
    */
    void compute (float cutoff, float q, double sampleRate) noexcept;

    /** Fills a1, a2 and a3 from g and k. */
    void updateGains() noexcept;
};

/** One channel of one state-variable filter: its two integrator states. */
struct SvfState
{
    float s1 = 0.0f;
    float s2 = 0.0f;

    /** One step: feeds x through the filter, updates the state and returns its three outputs.
        A new state below 1e-15 in magnitude (or NaN) is stored as 0.
    */
    SvfOutputs process (float x, const SvfCoefficients& c) noexcept
    {
        const float d = x - s2;
        const float band = c.a1 * s1 + c.a2 * d;
        const float low = s2 + c.a2 * s1 + c.a3 * d;

        s1 = flushBelowFloor (2.0f * band - s1);
        s2 = flushBelowFloor (2.0f * low - s2);

        return { low, band, x - c.k * band - low };
    }
};

//==============================================================================
/** The band filter that sweeps the riser's noise from 300 Hz to 12 kHz with INTENSITY. */
struct NoiseSweepFilter
{
    double sampleRate = 44100.0;  ///< set by the engine's prepare
    SvfCoefficients coefficients; ///< q 1.4; the noise is k x bp, unity gain at the centre

    /** Centres the band at 300 x 40^intensity Hz, at most 0.45 sampleRate. The INTENSITY is
        limited to [0, 1]; NaN counts as 0.
    */
    void setSweep (float intensity) noexcept;
};

//==============================================================================
/** The engine's high-pass: two sections at one cutoff, blended between 12 dB per octave
    (stage 1 alone) and 24 dB per octave (stage 1 then stage 2).
*/
struct TwoStageHighPass
{
    double sampleRate = 44100.0; ///< set by the engine's prepare
    SvfCoefficients stage1;      ///< damping from the resonance
    SvfCoefficients stage2;      ///< Butterworth damping, sqrt (2)

    /** Sets both stages at one cutoff, as SvfCoefficients::compute does. */
    void setCutoff (float cutoff, float q) noexcept;
};

//==============================================================================
/** A low shelf at 250 Hz followed by a high shelf at 6 kHz.

    Per channel: y1 = x + lowM1 bp + lowM2 lp through the low-shelf state fed with x, then
    y2 = highM0 y1 + highM1 bp + highM2 lp through the high-shelf state fed with y1.
*/
struct ShelfEq
{
    float lowG0 = 0.0f;  ///< tan (pi min (250, 0.49 sampleRate) / sampleRate), set by the engine
    float highG0 = 0.0f; ///< tan (pi min (6000, 0.49 sampleRate) / sampleRate), set by the engine
    SvfCoefficients low;  ///< the low shelf's filter
    SvfCoefficients high; ///< the high shelf's filter
    float lowM1 = 0.0f;  ///< low shelf: weight of bp (its input weight is 1)
    float lowM2 = 0.0f;  ///< low shelf: weight of lp
    float highM0 = 1.0f; ///< high shelf: weight of its input
    float highM1 = 0.0f; ///< high shelf: weight of bp
    float highM2 = 0.0f; ///< high shelf: weight of lp

    /** Sets both shelves from their gains in decibels. A NaN gain counts as 0 dB, and gains are
        held within +-120 dB so that every coefficient stays finite.
    */
    void setGains (float lowDb, float highDb) noexcept;
};
