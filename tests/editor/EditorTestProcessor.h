#pragma once

#include "helpers/TestEnvironment.h"
#include "processor/PluginProcessor.h"

#include <vector>

namespace tovalix::test
{
/** Empties the private home before the members of the class that derives from it are built,
    so that every processor starts without user presets.
*/
struct CleanHome
{
    CleanHome() { clearTemporaryHome(); }
};

/** The real processor on a bank of the test's choosing. */
class BankProcessor final : public ZuvoRiserAudioProcessor
{
public:
    explicit BankProcessor (std::vector<RiserPreset> bank) : ZuvoRiserAudioProcessor (std::move (bank)) {}
};

/** A preset of the given name and genre with the default curves. */
inline RiserPreset makePreset (const juce::String& name, const juce::String& genre)
{
    RiserPreset preset;
    preset.name = name;
    preset.genre = genre;
    preset.params = PresetParams::makeDefault();
    return preset;
}

/** The bank indices of a genre's presets, found by walking the bank (genres compared ignoring case). */
inline std::vector<int> presetsOfGenre (const std::vector<RiserPreset>& bank, const juce::String& genre)
{
    std::vector<int> result;

    for (size_t i = 0; i < bank.size(); ++i)
        if (bank[i].genre.equalsIgnoreCase (genre))
            result.push_back (static_cast<int> (i));

    return result;
}
} // namespace tovalix::test
