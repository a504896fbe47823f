// Bytes as a user preset file: read as text, read through a real file, saved again under the
// name they hold and read back. Aborts on any non-finite or out-of-range value a reader
// returns, on a difference between the two reading routes or a round trip, and on a saved
// file that is not a direct child of the preset folder.
#include "FuzzChecks.h"

#include "presets/UserPresetFiles.h"

#include <cstdlib>
#include <unistd.h>

using namespace tovalix::fuzz;

namespace
{
juce::File presetFolder;

void removeTemporaryHome()
{
    presetFolder.getParentDirectory().deleteRecursively();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    silenceJuceLog();

    // Everything this target writes stays in a private folder under /tmp.
    char pattern[] = "/tmp/tovalix-fuzz-home-XXXXXX";

    if (::mkdtemp (pattern) == nullptr)
        std::abort();

    ::setenv ("HOME", pattern, 1);
    presetFolder = juce::File (pattern).getChildFile ("Presets");
    require (presetFolder.createDirectory().wasOk(), "could not make the preset folder");
    std::atexit (removeTemporaryHome);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::String::createStringFromData (data, static_cast<int> (size));

    UserPreset fromText;
    const bool readsAsText = userPresetFromJson (text, fromText);

    const auto input = presetFolder.getChildFile ("input.tovalix");
    require (input.replaceWithData (data, size), "could not write the input file");

    UserPreset fromFile;
    const bool readsAsFile = loadUserPresetFile (input, fromFile);
    require (readsAsFile == readsAsText, "file and text readers disagree");
    require (input.deleteFile(), "could not remove the input file");

    if (! readsAsText)
        return 0;

    require (sameUserPreset (fromFile, fromText), "file and text readers read differently");
    checkRead (fromText.genre, fromText.params);
    checkAmounts (fromText.amounts);

    UserPreset again;
    require (userPresetFromJson (userPresetToJson (fromText), again) && sameUserPreset (again, fromText),
             "write-read round trip changed the preset");

    // The name inside the file decides the saved file's name: it must stay in the folder. A
    // name of up to 128 characters can still make a file name longer than the file system's
    // 255 bytes, which fails to save and says so.
    const auto saved = saveUserPresetFile (presetFolder, fromText);

    if (saved == juce::File())
    {
        const auto fileName = makePresetFileName (fromText.name) + ".tovalix";
        require (fileName.getNumBytesAsUTF8() > 255, "save failed", fromText.name);
        return 0;
    }

    require (saved.getParentDirectory() == presetFolder, "saved outside the preset folder", saved.getFullPathName());

    UserPreset reloaded;
    require (loadUserPresetFile (saved, reloaded) && sameUserPreset (reloaded, fromText), "saved file reads differently");
    require (saved.deleteFile(), "could not remove the saved file");
    return 0;
}
