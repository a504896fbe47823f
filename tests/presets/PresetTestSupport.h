/*
 * Shared helpers for the preset tests. Two assertion functions compare presets field by field with
 * exact float equality and report the first difference by its key. A generator fills a parameter
 * block from a seeded juce::Random, so round-trip tests get varied but reproducible values.
 * sameUserPreset checks name, genre and amounts, then hands the block to sameParams.
 */
#pragma once

#include "presets/PresetJson.h"
#include "presets/PresetModel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tovalix::test
{
/** Exact equality of two parameter blocks, naming the first field that differs. */
inline ::testing::AssertionResult sameParams (const PresetParams& a, const PresetParams& b)
{
    // Macros are compared in target order, and within each target the five floats come before the
    // shape, so the message names the earliest differing field.
    for (int i = 0; i < numMacroTargets; ++i)
    {
        const auto& x = a.macros[static_cast<size_t> (i)];
        const auto& y = b.macros[static_cast<size_t> (i)];

        // A local table of field names and both values lets one loop test and report every float
        // field alike; juce::exactlyEqual makes the check exact rather than tolerant, since round
        // trips must reproduce each value.
        const struct { const char* field; float left, right; } fields[] = {
            { "min", x.min, y.min }, { "max", x.max, y.max }, { "onset", x.onset, y.onset },
            { "end", x.end, y.end }, { "curve", x.curve, y.curve },
        };

        for (const auto& f : fields)
            if (! juce::exactlyEqual (f.left, f.right))
                return ::testing::AssertionFailure() << getMacroTargetKey (i) << "." << f.field << ": "
                                                     << f.left << " vs " << f.right;

        // The shape is an enum, cast to int so the message prints a number.
        if (x.shape != y.shape)
            return ::testing::AssertionFailure() << getMacroTargetKey (i) << ".shape: " << static_cast<int> (x.shape)
                                                 << " vs " << static_cast<int> (y.shape);
    }

    if (a.hpSlope24 != b.hpSlope24)
        return ::testing::AssertionFailure() << "hpSlope24: " << a.hpSlope24 << " vs " << b.hpSlope24;

    if (a.delayDivision != b.delayDivision)
        return ::testing::AssertionFailure() << "delayDivision: " << a.delayDivision << " vs " << b.delayDivision;

    if (! juce::exactlyEqual (a.pingPong, b.pingPong) || ! juce::exactlyEqual (a.reverbDamping, b.reverbDamping))
        return ::testing::AssertionFailure() << "pingPong/reverbDamping: " << a.pingPong << "/" << a.reverbDamping
                                             << " vs " << b.pingPong << "/" << b.reverbDamping;

    return ::testing::AssertionSuccess();
}

/** Exact equality of two user presets: name, genre, block and amounts. */
inline ::testing::AssertionResult sameUserPreset (const UserPreset& a, const UserPreset& b)
{
    if (a.name != b.name || a.genre != b.genre)
        return ::testing::AssertionFailure() << "name/genre: " << a.name << "/" << a.genre << " vs " << b.name << "/" << b.genre;

    // Amounts are compared index by index and labelled with getEffectKey; the block is compared
    // only after name, genre and every amount match.
    for (size_t i = 0; i < a.amounts.size(); ++i)
        if (! juce::exactlyEqual (a.amounts[i], b.amounts[i]))
            return ::testing::AssertionFailure() << "amount " << getEffectKey (static_cast<int> (i)) << ": "
                                                 << a.amounts[i] << " vs " << b.amounts[i];

    return sameParams (a.params, b.params);
}

/** A block whose every value lies where the reader puts it, for round trips: shapes 0 to 3,
    divisions 0 to 6, onset below end within [0, 1], curvature at least 0, fractions in [0, 1].
*/
inline PresetParams makeVariedParams (juce::Random& random)
{
    PresetParams p;

    for (auto& c : p.macros)
    {
        // min spans roughly -2000 to 2000 while max stays within about ±0.001, so the two take
        // values of very different magnitude.
        c.min = (random.nextFloat() - 0.5f) * 4000.0f;
        c.max = (random.nextFloat() - 0.5f) * 0.002f;
        c.shape = static_cast<CurveShape> (random.nextInt (4));
        c.onset = random.nextFloat() * 0.9f;
        // end lies past onset by 5% to 100% of the room left up to 1: with onset 0.5 and a draw of
        // 0, end = 0.5 + 0.5 × 0.05 = 0.525; std::min caps end at 1.
        c.end = std::min (1.0f, c.onset + (1.0f - c.onset) * (0.05f + 0.95f * random.nextFloat()));
        // Half the curves are exactly 0, and the rest are drawn from [0, 8).
        c.curve = random.nextBool() ? 0.0f : random.nextFloat() * 8.0f;
    }

    p.hpSlope24 = random.nextBool();
    // nextInt (7) gives divisions 0 to 6, and nextInt (4) above gives shapes 0 to 3.
    p.delayDivision = random.nextInt (7);
    p.pingPong = random.nextFloat();
    p.reverbDamping = random.nextFloat();
    return p;
}
} // namespace tovalix::test
