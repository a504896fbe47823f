#pragma once

#include "presets/PresetModel.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Parses a bank text ({"presets": [preset objects]}) into presets, in array order; elements
    that are not objects are skipped. On failure returns false, leaves presets empty and sets
    error to the JSON parser's message, "missing 'presets' array" or "no presets found";
    error is only written on failure.
*/
bool parsePresetBank (const juce::String& text, std::vector<RiserPreset>& presets, juce::String& error);

/** The presets of a bank text, or the single preset "Classic Lift" (genre "Classic", the
    default curve set) when the text does not parse: never empty.
*/
std::vector<RiserPreset> makePresetBank (const juce::String& text);

/** The factory bank, read from the embedded presets.json; never empty. */
std::vector<RiserPreset> loadFactoryBank();

/** The indices of the presets whose genre equals the given one ignoring case, in bank order. */
juce::Array<int> findPresetsOfGenre (const std::vector<RiserPreset>& bank, const juce::String& genre);

/** The index of the first preset whose name equals the given one ignoring case; -1 when none. */
int findPresetByName (const std::vector<RiserPreset>& bank, const juce::String& name);

/** The names of all presets, in bank order. */
juce::StringArray getPresetNames (const std::vector<RiserPreset>& bank);
