/*
 * Each check prints what failed to stderr and aborts the process, so the fuzzer records the input
 * as a crash. checkRead holds a parsed genre and block to finite values inside their ranges and
 * probes every macro curve. checkAmounts bounds the effect amounts to 0 through 1.5. sameBlock and
 * sameUserPreset compare field by field with exact float equality, for round-trip checks.
 * nestingOf measures how deep a parsed value goes, and silenceJuceLog mutes JUCE's logging for the
 * rest of the run.
 */
#pragma once

// Checks shared by the fuzz targets: whatever a reader returns must be a usable preset.
#include "presets/PresetJson.h"
#include "presets/PresetModel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFuzzer's entry points.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace tovalix::fuzz
{
[[noreturn]] inline void fail (const char* what, const juce::String& detail = {})
{
    std::fprintf (stderr, "fuzz check failed: %s %s\n", what, detail.toRawUTF8());
    std::abort();
}

inline void require (bool condition, const char* what, const juce::String& detail = {})
{
    if (! condition)
        fail (what, detail);
}

inline void requireFinite (float value, const char* what, const juce::String& detail = {})
{
    // The value follows " = " in the report, so a failure shows the offending number next to its
    // name.
    require (std::isfinite (value), what, detail + " = " + juce::String (value));
}

/** Every number finite, every value where the reader promises to put it, every curve finite. */
inline void checkRead (const juce::String& genre, const PresetParams& params)
{
    require (getGenreNames().contains (genre, true), "genre outside the catalogue", genre);
    require (params.delayDivision >= 0 && params.delayDivision <= 6, "delay division");
    requireFinite (params.pingPong, "pingPong");
    requireFinite (params.reverbDamping, "reverbDamping");
    require (params.pingPong >= 0.0f && params.pingPong <= 1.0f, "pingPong range");
    require (params.reverbDamping >= 0.0f && params.reverbDamping <= 1.0f, "reverbDamping range");

    for (int i = 0; i < numMacroTargets; ++i)
    {
        const auto& c = params.macros[static_cast<size_t> (i)];
        const juce::String key (getMacroTargetKey (i));

        for (const auto value : { c.min, c.max, c.onset, c.end, c.curve })
            requireFinite (value, "curve field", key);

        // The four accepted shapes are the enum values 0 through 3; any other integer cast into
        // CurveShape fails here.
        require (static_cast<int> (c.shape) >= 0 && static_cast<int> (c.shape) <= 3, "shape", key);
        require (c.onset >= 0.0f && c.onset <= 1.0f && c.end >= 0.0f && c.end <= 1.0f, "onset/end range", key);
        // Onset must lie strictly below end, with both at exactly 1 as the one exception: onset
        // 0.5 with end 0.5 fails, while onset 1 with end 1 passes.
        require (c.onset < c.end || (juce::exactlyEqual (c.onset, 1.0f) && juce::exactlyEqual (c.end, 1.0f)), "onset below end", key);
        require (c.curve >= 0.0f, "curvature", key);

        // The curve is probed at both ends, just inside them and at the quarter points; only these
        // seven inputs are checked.
        for (const float x : { 0.0f, 0.001f, 0.25f, 0.5f, 0.75f, 0.999f, 1.0f })
            requireFinite (c.map (x), "mapped value", key + " at " + juce::String (x));
    }
}

inline void checkAmounts (const EffectAmounts& amounts)
{
    for (const auto amount : amounts)
    {
        requireFinite (amount, "amount");
        require (amount >= 0.0f && amount <= 1.5f, "amount range", juce::String (amount));
    }
}

inline bool sameBlock (const PresetParams& a, const PresetParams& b)
{
    for (size_t i = 0; i < a.macros.size(); ++i)
    {
        const auto& x = a.macros[i];
        const auto& y = b.macros[i];

        // Exact equality means that a NaN in either block makes the two unequal, while 0 and -0
        // still count as equal.
        if (! (juce::exactlyEqual (x.min, y.min) && juce::exactlyEqual (x.max, y.max) && x.shape == y.shape
               && juce::exactlyEqual (x.onset, y.onset) && juce::exactlyEqual (x.end, y.end) && juce::exactlyEqual (x.curve, y.curve)))
            return false;
    }

    return a.hpSlope24 == b.hpSlope24 && a.delayDivision == b.delayDivision
        && juce::exactlyEqual (a.pingPong, b.pingPong) && juce::exactlyEqual (a.reverbDamping, b.reverbDamping);
}

inline bool sameUserPreset (const UserPreset& a, const UserPreset& b)
{
    for (size_t i = 0; i < a.amounts.size(); ++i)
        if (! juce::exactlyEqual (a.amounts[i], b.amounts[i]))
            return false;

    // Amounts are compared first, then name, genre and the preset block.
    return a.name == b.name && a.genre == b.genre && sameBlock (a.params, b.params);
}

/** The deepest nesting of arrays and objects in a parsed value. */
inline int nestingOf (const juce::var& value)
{
    int deepest = 0;

    // A scalar counts 0 and each array or object level adds 1: [[1]] gives 2, and an empty array
    // gives 1.
    if (const auto* array = value.getArray())
    {
        for (const auto& element : *array)
            deepest = std::max (deepest, nestingOf (element));
    }
    else if (const auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
            deepest = std::max (deepest, nestingOf (property.value));
    }
    else
    {
        return 0;
    }

    return deepest + 1;
}

/** Drops JUCE's log lines (assertions on malformed input in debug builds) to keep fuzzing
    fast, until the program exits.
*/
inline void silenceJuceLog()
{
    struct SilentLogger final : public juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    // Static, so the logger lives until the program ends and the pointer handed to JUCE stays
    // valid.
    static SilentLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    // Registered after the logger is built, this runs before its destruction, so JUCE never holds
    // a dangling logger.
    std::atexit ([] { juce::Logger::setCurrentLogger (nullptr); });
}
} // namespace tovalix::fuzz
