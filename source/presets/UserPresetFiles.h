#pragma once

#include "presets/PresetModel.h"

#include <juce_core/juce_core.h>

/** The largest preset text read from a file or from the plug-in state, in bytes (real ones
    are a few KB). Larger ones are refused before they are parsed.
*/
inline constexpr juce::int64 maxPresetTextBytes = 1 << 20;

/** The deepest nesting of objects and arrays accepted in a preset text (a preset file nests
    three levels). Deeper texts are refused before they reach the recursive JSON parser.
*/
inline constexpr int maxPresetTextNesting = 32;

/** Parses JSON text that comes from outside (a file, the plug-in state): refuses a text over
    maxPresetTextBytes or nested deeper than maxPresetTextNesting, then hands it to
    juce::JSON::parse as well-formed UTF-8.
*/
bool parseLimitedJson (const juce::String& text, juce::var& result);

/** The text with each character written again as well-formed UTF-8, each character as JUCE's
    decoder reads it. A text made from a file's bytes may hold malformed sequences, and JUCE's
    white-space skipping steps over those past the end of the text.
*/
juce::String toWellFormedUtf8 (const juce::String& text);

//==============================================================================
/** The file name stem of a preset name: trimmed, made legal for a file name, "Untitled" when
    nothing is left.
*/
juce::String makePresetFileName (const juce::String& presetName);

/** The text of a user preset file: the preset object, "amounts", "format" and "version", in
    JUCE's multi-line JSON layout.
*/
juce::String userPresetToJson (const UserPreset& preset);

/** Reads the text of a user preset file (or of the plug-in state) into out. Returns false, and
    leaves out untouched, when the text is refused, does not parse or holds no object.
*/
bool userPresetFromJson (const juce::String& text, UserPreset& out);

/** Writes a preset into the folder, which is created when missing, as its file name stem plus
    ".tovalix", always a direct child of the folder. A file of that name is replaced only once
    the new text is completely written. Returns the file, or the empty juce::File on failure
    (the old file is then left as it was).
*/
juce::File saveUserPresetFile (const juce::File& folder, const UserPreset& preset);

/** Reads a user preset file into out; false (out untouched) when it is no file, is larger than
    maxPresetTextBytes or does not read.
*/
bool loadUserPresetFile (const juce::File& file, UserPreset& out);

/** Orders preset files by their names without extension: natural order, ignoring case. */
struct PresetFileSorter
{
    static int compareElements (const juce::File& a, const juce::File& b);
};

/** The "*.tovalix" files directly in the folder, sorted with PresetFileSorter; empty when the
    folder is missing.
*/
juce::Array<juce::File> findUserPresetFiles (const juce::File& folder);

/** The user preset folder, "Quorel/Tovalix/Presets" in the user's application-data folder
    (~/.config on Linux); the empty juce::File when that cannot be had. Creates nothing.
*/
juce::File getUserPresetFolder();

/** The older generation's preset folder, "Zuvo Riser/Presets" in the user's application-data
    folder; the empty juce::File when that cannot be had. Creates nothing.
*/
juce::File getLegacyPresetFolder();

/** Converts each "*.zuvopreset" file of the legacy folder into a ".tovalix" file of the same
    name in the user folder, unless a file or folder of that name exists there already.
    Unreadable legacy files are skipped; legacy files are never changed. Returns the number
    of files written.
*/
int migrateLegacyUserPresets (const juce::File& userFolder, const juce::File& legacyFolder);
