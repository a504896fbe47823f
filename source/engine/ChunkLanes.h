#pragma once

#include "engine/Coefficients.h"
#include "engine/RiserEngine.h"
#include "engine/SvfFilters.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cstddef>

/** The engine's per-sample control values for one chunk, read and computed ahead of the audio
    loops: a lane holds one value per sample. While a coefficient set does not move, its first
    slot serves every sample (step 0), which keeps the audio loops free of branches; while it
    moves, each sample gets its own, from the same routine the unit's setter uses (Coefficients.h).
*/
using Lane = std::array<float, RiserEngine::maxChunkSize>;

/** Steps a smoother once per sample of the chunk; a settled one just fills its target in. */
template <typename Smoother>
void readSmoother (Smoother& smoother, Lane& lane, int n) noexcept
{
    if (! smoother.isSmoothing())
    {
        std::fill (lane.begin(), lane.begin() + n, smoother.getTargetValue());
        return;
    }

    // Stepped as a local copy, which stays in registers: the lane could alias the original.
    auto local = smoother;

    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        lane[j] = local.getNextValue();

    smoother = local;
}

/** True when the chunk's values of a smoothed control all equal the key the coefficients were
    last computed for. A ramp is monotonic: when its first and last values match, so does every
    value between. A NaN key never matches.
*/
inline bool matchesKey (const Lane& values, int n, float key) noexcept
{
    return juce::exactlyEqual (values[0], key) && juce::exactlyEqual (values[static_cast<size_t> (n - 1)], key);
}

//==============================================================================
/** One filter's coefficients for each sample of a chunk. */
struct SvfLanes
{
    size_t step = 0;
    Lane g, k, a1, a2, a3; // left uninitialised: every slot that is read was written first

    SvfCoefficients at (size_t j) const noexcept
    {
        const size_t i = j * step;
        return { g[i], k[i], a1[i], a2[i], a3[i] };
    }

    void store (size_t j, const SvfCoefficients& c) noexcept
    {
        g[j] = c.g;
        k[j] = c.k;
        a1[j] = c.a1;
        a2[j] = c.a2;
        a3[j] = c.a3;
    }

    void hold (const SvfCoefficients& c) noexcept
    {
        step = 0;
        store (0, c);
    }
};

/** The high-pass's two sections for each sample of a chunk. */
struct HighPassLanes
{
    SvfLanes stage1, stage2;

    /** Fills the lanes from a chunk of cutoffs and resonances. When they moved, the unit and the
        keys take the chunk's last values.
    */
    void follow (const Lane& cutoff, const Lane& q, int n, TwoStageHighPass& unit, float& cutoffKey, float& qKey) noexcept
    {
        if (matchesKey (cutoff, n, cutoffKey) && matchesKey (q, n, qKey))
        {
            stage1.hold (unit.stage1);
            stage2.hold (unit.stage2);
            return;
        }

        const auto prewarp = Prewarp::forRate (unit.sampleRate);

        for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        {
            const auto stages = highPassStages (cutoff[j], q[j], prewarp);
            stage1.store (j, stages.stage1);
            stage2.store (j, stages.stage2);
        }

        const auto last = static_cast<size_t> (n - 1);
        stage1.step = stage2.step = 1;
        unit.stage1 = stage1.at (last);
        unit.stage2 = stage2.at (last);
        cutoffKey = cutoff[last];
        qKey = q[last];
    }
};

/** The shelf pair for each sample of a chunk: both filters and the five output mixes. */
struct ShelfLanes
{
    SvfLanes low, high;
    Lane lowM1, lowM2, highM0, highM1, highM2;

    ShelfCoefficients at (size_t j) const noexcept
    {
        const size_t i = j * low.step;
        return { low.at (j), high.at (j), lowM1[i], lowM2[i], highM0[i], highM1[i], highM2[i] };
    }

    void store (size_t j, const ShelfCoefficients& c) noexcept
    {
        low.store (j, c.low);
        high.store (j, c.high);
        lowM1[j] = c.lowM1;
        lowM2[j] = c.lowM2;
        highM0[j] = c.highM0;
        highM1[j] = c.highM1;
        highM2[j] = c.highM2;
    }

    /** Fills the lanes from a chunk of shelf gains in dB. When they moved, the unit and the keys
        take the chunk's last values.
    */
    void follow (const Lane& lowDb, const Lane& highDb, int n, ShelfEq& unit, float& lowKey, float& highKey) noexcept
    {
        if (matchesKey (lowDb, n, lowKey) && matchesKey (highDb, n, highKey))
        {
            low.step = high.step = 0;
            store (0, { unit.low, unit.high, unit.lowM1, unit.lowM2, unit.highM0, unit.highM1, unit.highM2 });
            return;
        }

        for (size_t j = 0; j < static_cast<size_t> (n); ++j)
            store (j, shelfPair (lowDb[j], highDb[j], unit.lowG0, unit.highG0));

        const auto last = static_cast<size_t> (n - 1);
        low.step = high.step = 1;
        const auto c = at (last);
        unit.low = c.low;
        unit.high = c.high;
        unit.lowM1 = c.lowM1;
        unit.lowM2 = c.lowM2;
        unit.highM0 = c.highM0;
        unit.highM1 = c.highM1;
        unit.highM2 = c.highM2;
        lowKey = lowDb[last];
        highKey = highDb[last];
    }
};

/** The drive stage for each sample of a chunk (step as above). */
struct DriveLanes
{
    size_t step = 0;
    bool active = false; ///< the mix is above 0 somewhere in the chunk
    Lane preGain, makeup, mix;

    /** Fills the lanes from a chunk of drive amounts and returns the stage at the chunk's last
        sample: held, the stage given, else computed, with the key taking the last amount.
    */
    DriveCoefficients follow (const Lane& drive, int n, const DriveCoefficients& held, float& key) noexcept
    {
        if (matchesKey (drive, n, key))
        {
            step = 0;
            store (0, held);
            active = held.mix > 0.0f;
            return held;
        }

        for (size_t j = 0; j < static_cast<size_t> (n); ++j)
            store (j, driveStage (drive[j]));

        const auto last = static_cast<size_t> (n - 1);
        step = 1;
        active = true;
        key = drive[last];
        return { preGain[last], makeup[last], mix[last] };
    }

    void store (size_t j, const DriveCoefficients& c) noexcept
    {
        preGain[j] = c.preGain;
        makeup[j] = c.makeup;
        mix[j] = c.mix;
    }
};

//==============================================================================
/** The high-pass sections and shelves of one channel (State SvfState, Value float) or of both
    together (StereoSvfState, FloatPair).
*/
template <typename State>
struct FilterChain
{
    State hp1, hp2, lowShelf, highShelf;

    /** One sample through the high-pass, blended between 12 and 24 dB per octave by the slope,
        then the two shelves. Forced inline: a call per sample would stall the loop.
    */
    template <typename Value>
    forcedinline Value process (Value x, size_t j, const HighPassLanes& highPass, const ShelfLanes& shelves, float slope) noexcept
    {
        const Value h1 = hp1.process (x, highPass.stage1.at (j)).hp;
        const Value h2 = hp2.process (h1, highPass.stage2.at (j)).hp;
        const Value y = h1 + (h2 - h1) * Value (slope);

        const size_t i = j * shelves.low.step;
        const auto lows = lowShelf.process (y, shelves.low.at (j));
        const Value y1 = y + Value (shelves.lowM1[i]) * lows.bp + Value (shelves.lowM2[i]) * lows.lp;
        const auto highs = highShelf.process (y1, shelves.high.at (j));
        return Value (shelves.highM0[i]) * y1 + Value (shelves.highM1[i]) * highs.bp + Value (shelves.highM2[i]) * highs.lp;
    }
};
