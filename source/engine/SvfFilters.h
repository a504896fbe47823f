#pragma once

#include "engine/DspGuards.h"
#include "engine/FloatPair.h"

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
        limit; the sample rate is taken as sanitiseSampleRate gives it.
    */
    void compute (float cutoff, float q, double sampleRate) noexcept;
};

/** The three outputs of one step of svfStep. */
template <typename Value>
struct SvfStepOutputs
{
    Value lp, bp, hp;
};

/** One state-variable filter step on the states s1 and s2, for a float or a FloatPair (left and
    right together, each lane with the same arithmetic). A new state below 1e-15 in magnitude
    (or NaN) is stored as 0.
*/
template <typename Value>
inline SvfStepOutputs<Value> svfStep (Value& s1, Value& s2, Value x, Value k, Value a1, Value a2, Value a3) noexcept
{
    const Value d = x - s2;
    const Value band = a1 * s1 + a2 * d;
    const Value low = s2 + a2 * s1 + a3 * d;

    s1 = flushBelowFloor (Value (2.0f) * band - s1);
    s2 = flushBelowFloor (Value (2.0f) * low - s2);

    return { low, band, x - k * band - low };
}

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
        const auto out = svfStep (s1, s2, x, c.k, c.a1, c.a2, c.a3);
        return { out.lp, out.bp, out.hp };
    }
};

/** The states of one filter's left and right channels, stepped together: the same as an
    SvfState per channel, in the lanes of a FloatPair.
*/
struct StereoSvfState
{
    FloatPair s1 { 0.0f }, s2 { 0.0f };

    StereoSvfState() noexcept = default;
    StereoSvfState (const SvfState& left, const SvfState& right) noexcept
        : s1 (left.s1, right.s1), s2 (left.s2, right.s2) {}

    SvfState left() const noexcept  { return { s1.left(), s2.left() }; }
    SvfState right() const noexcept { return { s1.right(), s2.right() }; }

    /** One step with one coefficient set for both channels. */
    SvfStepOutputs<FloatPair> process (FloatPair x, const SvfCoefficients& c) noexcept
    {
        return svfStep (s1, s2, x, FloatPair (c.k), FloatPair (c.a1), FloatPair (c.a2), FloatPair (c.a3));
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
