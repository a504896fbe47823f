/*
 * Copies coefficients from the Coefficients.h routines into each filter struct; each setter reads
 * the sampleRate or corner gains that the engine's prepare stores, so those must be set before the
 * filter is used.
 */
#include "engine/SvfFilters.h"

#include "engine/Coefficients.h"

// Each setter is its coefficient routine applied once; the engine runs the same routines per sample.

void SvfCoefficients::compute (float cutoff, float q, double sampleRate) noexcept
{
    *this = svfAt (cutoff, q, Prewarp::forRate (sampleRate));
}

void NoiseSweepFilter::setSweep (float intensity) noexcept
{
    coefficients = noiseBand (intensity, sampleRate);
}

void TwoStageHighPass::setCutoff (float cutoff, float q) noexcept
{
    // Both stages come from one call, so they share one prewarped cutoff.
    const auto stages = highPassStages (cutoff, q, Prewarp::forRate (sampleRate));
    stage1 = stages.stage1;
    stage2 = stages.stage2;
}

void ShelfEq::setGains (float lowDb, float highDb) noexcept
{
    // lowG0 and highG0 fix the shelf corners; only gains and mix weights change here.
    const auto pair = shelfPair (lowDb, highDb, lowG0, highG0);
    low = pair.low;
    high = pair.high;
    lowM1 = pair.lowM1;
    lowM2 = pair.lowM2;
    highM0 = pair.highM0;
    highM1 = pair.highM1;
    highM2 = pair.highM2;
}
