#include "presets/UserPresetFiles.h"

#include "presets/PresetJson.h"

#include <algorithm>

namespace
{
constexpr const char* presetExtension = ".tovalix";
constexpr float defaultAmount = 1.0f;
constexpr float maxAmount = 1.5f;

/** Whether the objects and arrays of a well-formed JSON text nest no deeper than maxDepth,
    counted the way juce::JSON's parser reads the text up to the point where it would give up:
    brackets inside strings do not count, and a character after '-' (and white space) is taken
    as a digit, whatever it is, so it never starts a string.
*/
bool isNestingWithin (const juce::String& text, int maxDepth) noexcept
{
    int depth = 0;

    for (auto p = text.getCharPointer();;)
    {
        const auto c = p.getAndAdvance();

        if (c == 0)
            return true;

        if (c == '"' || c == '\'')
        {
            for (auto s = p.getAndAdvance(); s != c; s = p.getAndAdvance())
            {
                if (s == 0 || (s == '\\' && p.getAndAdvance() == 0))
                    return true; // an unterminated string: the parser stops here
            }
        }
        else if (c == '-')
        {
            p = p.findEndOfWhitespace();

            if (! p.isEmpty())
                p.getAndAdvance();
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
    }
}

/** The folder's child of that exact name, or the empty juce::File when the name would lead
    anywhere else. Built from the two texts as they are: getChildFile reads a name starting
    with "~" as a path of its own, outside the folder. Only the system's separators divide a
    path: on Linux a backslash is a character like any other in a file's name.
*/
juce::File getDirectChild (const juce::File& folder, const juce::String& fileName)
{
    if (folder == juce::File() || fileName.isEmpty() || fileName == "." || fileName == ".."
        || fileName.containsChar ('/') || fileName.containsChar (juce::File::getSeparatorChar()))
        return {};

    const juce::File child (juce::File::addTrailingSeparator (folder.getFullPathName()) + fileName);
    return child.getParentDirectory() == folder && child.getFileName() == fileName ? child : juce::File();
}

/** Writes the text (UTF-8, CR LF line ends) to a temporary file beside the target, checks that
    it was opened, written whole and flushed, and only then moves it over the target. On any
    failure the temporary file is removed and the target is left as it was.
*/
bool replaceWithTextSafely (const juce::File& target, const juce::String& text)
{
    if (target.isDirectory())
        return false;

    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");

    const auto temporary = getDirectChild (target.getParentDirectory(),
                                           ".tovalix-" + juce::String::toHexString (juce::Random().nextInt64()) + ".tmp");
    bool written = false;

    {
        juce::FileOutputStream out (temporary);

        if (out.openedOk() && out.truncate().wasOk())
        {
            written = out.write (bytes.getData(), bytes.getDataSize());
            out.flush();
            written = written && out.getStatus().wasOk();
        }
    }

    // A short last write leaves no error status behind: the size tells.
    if (written && temporary.getSize() == static_cast<juce::int64> (bytes.getDataSize())
        && temporary.replaceFileIn (target))
        return true;

    temporary.deleteFile();
    return false;
}

/** Reads a preset file's text, refusing anything that is no file or is over the size limit. */
bool readPresetFileText (const juce::File& file, juce::String& text)
{
    if (! file.existsAsFile())
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, static_cast<ssize_t> (maxPresetTextBytes + 1));

    if (in.getStatus().failed() || static_cast<juce::int64> (bytes.getSize()) > maxPresetTextBytes)
        return false;

    text = juce::String::createStringFromData (bytes.getData(), static_cast<int> (bytes.getSize()));
    return true;
}

juce::File getApplicationDataFolder()
{
    // Without a home folder JUCE resolves "~/.config" from the file system's root, which is no
    // folder of the user's.
    if (juce::File::getSpecialLocation (juce::File::userHomeDirectory) == juce::File())
        return {};

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File getFolderUnder (const juce::File& base, std::initializer_list<const char*> names)
{
    if (base == juce::File())
        return {};

    auto folder = base;

    for (const auto* name : names)
        folder = folder.getChildFile (name);

    return folder;
}
} // namespace

//==============================================================================
bool parseLimitedJson (const juce::String& text, juce::var& result)
{
    if (static_cast<juce::int64> (text.getNumBytesAsUTF8()) > maxPresetTextBytes)
        return false;

    const auto wellFormed = toWellFormedUtf8 (text);
    return isNestingWithin (wellFormed, maxPresetTextNesting) && juce::JSON::parse (wellFormed, result).wasOk();
}

juce::String toWellFormedUtf8 (const juce::String& text)
{
    juce::MemoryOutputStream out (text.getNumBytesAsUTF8() + 1);

    for (auto p = text.getCharPointer();;)
    {
        const auto c = p.getAndAdvance(); // checks each continuation byte, so never passes the end

        if (c == 0)
        {
            // Not toUTF8(): that asserts on code points UTF-8 does not allow, such as surrogates.
            const auto* bytes = static_cast<const char*> (out.getData());
            return { juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + out.getDataSize()) };
        }

        out.appendUTF8Char (c);
    }
}

juce::String makePresetFileName (const juce::String& presetName)
{
    const auto legal = juce::File::createLegalFileName (presetName.trim());
    return legal.isNotEmpty() ? legal : juce::String ("Untitled");
}

juce::String userPresetToJson (const UserPreset& preset)
{
    auto root = presetToJson (preset.name, preset.genre, preset.params);

    juce::DynamicObject::Ptr amounts (new juce::DynamicObject());

    for (int i = 0; i < numEffects; ++i)
        amounts->setProperty (getEffectKey (i), finiteJsonNumber (preset.amounts[static_cast<size_t> (i)], defaultAmount));

    auto* object = root.getDynamicObject();
    object->setProperty ("amounts", juce::var (amounts.get()));
    object->setProperty ("format", "Tovalix user preset");
    object->setProperty ("version", 1);

    return juce::JSON::toString (root);
}

bool userPresetFromJson (const juce::String& text, UserPreset& out)
{
    juce::var root;

    if (! parseLimitedJson (text, root) || ! root.isObject())
        return false;

    const auto preset = presetFromJson (root);
    out.name = preset.name;
    out.genre = preset.genre;
    out.params = preset.params;

    const auto& amounts = root["amounts"];

    for (int i = 0; i < numEffects; ++i)
    {
        const auto amount = jsonNumberToFloat (amounts.getProperty (getEffectKey (i), static_cast<double> (defaultAmount)), defaultAmount);
        out.amounts[static_cast<size_t> (i)] = std::clamp (amount, 0.0f, maxAmount);
    }

    return true;
}

juce::File saveUserPresetFile (const juce::File& folder, const UserPreset& preset)
{
    if (folder == juce::File() || folder.createDirectory().failed())
        return {};

    const auto target = getDirectChild (folder, makePresetFileName (preset.name) + presetExtension);

    if (target == juce::File() || ! replaceWithTextSafely (target, userPresetToJson (preset)))
        return {};

    return target;
}

bool loadUserPresetFile (const juce::File& file, UserPreset& out)
{
    juce::String text;
    return readPresetFileText (file, text) && userPresetFromJson (text, out);
}

int PresetFileSorter::compareElements (const juce::File& a, const juce::File& b)
{
    return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension());
}

juce::Array<juce::File> findUserPresetFiles (const juce::File& folder)
{
    if (! folder.isDirectory())
        return {};

    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetExtension);

    if (files.size() > 1)
    {
        PresetFileSorter sorter;
        files.sort (sorter);
    }

    return files;
}

juce::File getUserPresetFolder()
{
    return getFolderUnder (getApplicationDataFolder(), { "Quorel", "Tovalix", "Presets" });
}

juce::File getLegacyPresetFolder()
{
    return getFolderUnder (getApplicationDataFolder(), { "Zuvo Riser", "Presets" });
}

int migrateLegacyUserPresets (const juce::File& userFolder, const juce::File& legacyFolder)
{
    if (! legacyFolder.isDirectory())
        return 0;

    int written = 0;

    for (const auto& legacy : legacyFolder.findChildFiles (juce::File::findFiles, false, "*.zuvopreset"))
    {
        const auto target = getDirectChild (userFolder, legacy.getFileNameWithoutExtension() + presetExtension);

        if (target == juce::File() || target.exists())
            continue;

        UserPreset preset;
        juce::String text;

        if (! readPresetFileText (legacy, text) || ! userPresetFromJson (text, preset))
            continue;

        if (userFolder.createDirectory().wasOk() && replaceWithTextSafely (target, userPresetToJson (preset)))
            ++written;
    }

    return written;
}
