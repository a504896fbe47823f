// Bytes as preset JSON text: through the bank parser, and through the guarded parser for
// outside text into presetFromJson. Aborts on any non-finite or out-of-range value a reader
// returns, on a failed write-read round trip, and on nesting deeper than the guard allows.
#include "FuzzChecks.h"

#include "presets/FactoryBank.h"
#include "presets/PresetJson.h"
#include "presets/UserPresetFiles.h"


using namespace tovalix::fuzz;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    silenceJuceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (maxPresetTextBytes))
        return 0;

    const auto text = juce::String::createStringFromData (data, static_cast<int> (size));

    // The bank parser only ever reads the embedded bank, well-formed and shallow, and has no
    // guard of its own: give it well-formed text, nested no deeper than juce::JSON's recursion
    // handles on the main thread.
    if (size <= 16384)
    {
        std::vector<RiserPreset> presets;
        juce::String error;

        if (parsePresetBank (toWellFormedUtf8 (text), presets, error))
        {
            require (! presets.empty() && error.isEmpty(), "bank success without presets, or with an error");

            for (const auto& preset : presets)
                checkRead (preset.genre, preset.params);
        }
        else
        {
            require (presets.empty() && error.isNotEmpty(), "bank failure with presets, or without an error");
        }
    }

    juce::var parsed;

    if (! parseLimitedJson (text, parsed))
        return 0;

    require (nestingOf (parsed) <= maxPresetTextNesting, "nesting beyond the guard's limit");

    const auto preset = presetFromJson (parsed);
    checkRead (preset.genre, preset.params);

    const auto again = presetFromJson (presetToJson (preset.name, preset.genre, preset.params));
    require (again.name == preset.name && again.genre == preset.genre && sameBlock (again.params, preset.params),
             "write-read round trip changed the preset");
    return 0;
}
