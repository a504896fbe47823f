/*
 * Turns a JSON bank text into a list of presets and searches such a list. makePresetBank wraps
 * parsePresetBank and swaps any failure for one built-in preset, and loadFactoryBank feeds it the
 * embedded bank. The lookups return indices into whatever vector they are given.
 */
#include "presets/FactoryBank.h"

#include "presets/PresetJson.h"

#include "BinaryData.h"

bool parsePresetBank (const juce::String& text, std::vector<RiserPreset>& presets, juce::String& error)
{
    // Cleared first, so that a failed parse or a missing array leaves nothing behind from an
    // earlier call.
    presets.clear();

    juce::var root;
    const auto parsed = juce::JSON::parse (text, root);

    if (parsed.failed())
    {
        error = parsed.getErrorMessage();
        return false;
    }

    // A root that is not an object, such as a bare array, gives no array here, so the bank fails
    // with the missing-array message.
    const auto& list = root["presets"];

    if (! list.isArray())
    {
        error = "missing 'presets' array";
        return false;
    }

    for (const auto& element : *list.getArray())
        if (element.isObject())
            presets.push_back (presetFromJson (element));

    if (presets.empty())
    {
        error = "no presets found";
        return false;
    }

    return true;
}

std::vector<RiserPreset> makePresetBank (const juce::String& text)
{
    std::vector<RiserPreset> bank;
    juce::String error;

    if (! parsePresetBank (text, bank, error))
        bank.assign (1, RiserPreset { "Classic Lift", "Classic", PresetParams::makeDefault() });

    return bank;
}

std::vector<RiserPreset> loadFactoryBank()
{
    return makePresetBank (juce::String::fromUTF8 (BinaryData::presets_json, BinaryData::presets_jsonSize));
}

juce::Array<int> findPresetsOfGenre (const std::vector<RiserPreset>& bank, const juce::String& genre)
{
    juce::Array<int> indices;

    for (size_t i = 0; i < bank.size(); ++i)
        if (bank[i].genre.equalsIgnoreCase (genre))
            indices.add (static_cast<int> (i));

    return indices;
}

int findPresetByName (const std::vector<RiserPreset>& bank, const juce::String& name)
{
    for (size_t i = 0; i < bank.size(); ++i)
        if (bank[i].name.equalsIgnoreCase (name))
            return static_cast<int> (i);

    return -1;
}

juce::StringArray getPresetNames (const std::vector<RiserPreset>& bank)
{
    juce::StringArray names;

    for (const auto& preset : bank)
        names.add (preset.name);

    return names;
}
