/*
 * Tests for reading and writing user preset files. They cover file naming, the on-disk JSON layout
 * and exact round trips through a file and through text. They also cover tolerant reading of
 * amounts, size and nesting limits on outside text, refusal of unreadable files, keeping saves
 * inside the preset folder, failures under a lowered file-size limit, the default folders, listing
 * order, and the one-way migration of legacy presets. Helpers build seeded presets and read files
 * back as bytes, and RAII guards change the process's file-size limit and environment only for a
 * scope. The fixture gives each test a fresh temporary folder whose preset and legacy folders are
 * not yet created.
 */
#include "presets/UserPresetFiles.h"

#include "PresetTestSupport.h"
#include "helpers/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <iterator>
#include <optional>
#include <sys/resource.h>

namespace
{
using tovalix::test::sameUserPreset;

/** Lets this process write files of at most `bytes` bytes: a write past it fails part-way,
    as on a full disk.
*/
class ScopedFileSizeLimit
{
public:
    // Only the soft limit changes; the hard limit is copied from the current one, which lets the
    // destructor raise the soft limit back.
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        // SIGXFSZ is ignored first because under its default action a write past the limit would
        // end the test process instead of making the write fail.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }

    // The limit is restored before the handler, so no write can cross the lowered limit while the
    // default signal action is back in place.
    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

/** Sets an environment variable for the scope; afterwards it holds its old value again, or is
    unset again when it was unset.
*/
class ScopedEnvironment
{
public:
    // name keeps the caller's pointer rather than a copy, so that string must outlive this object;
    // the literals used here do.
    ScopedEnvironment (const char* nameToSet, const char* value) : name (nameToSet)
    {
        // The old value is copied at once, since the pointer getenv returns may not stay valid
        // after setenv.
        if (const char* old = std::getenv (name))
            previous = std::string (old);

        ::setenv (name, value, 1);
    }

    ~ScopedEnvironment()
    {
        // An unset variable is unset again rather than set to an empty value, which a later getenv
        // would tell apart.
        if (previous.has_value())
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

/** A preset with a varied block and amounts in the parameters' 0.01 steps. */
UserPreset makePreset (const juce::String& name, int seed)
{
    // The seed drives both the block and the amounts, so the same seed always yields the same
    // preset.
    juce::Random random (seed);
    UserPreset preset;
    preset.name = name;
    // seed % 7 picks the genre, so seeds 0 and 7 share one; getGenreNames must hold at least seven
    // names.
    preset.genre = getGenreNames()[seed % 7];
    preset.params = tovalix::test::makeVariedParams (random);

    // Amount i is ((seed × 9 + i) mod 151) × 0.01, a step from 0 to 1.5: seed 3 and index 2 give
    // 29, so 0.29.
    for (size_t i = 0; i < preset.amounts.size(); ++i)
        preset.amounts[i] = static_cast<float> ((seed * 9 + static_cast<int> (i)) % 151) * 0.01f;

    return preset;
}

/** The files' names, joined with "|". */
juce::String namesOf (const juce::Array<juce::File>& files)
{
    juce::StringArray names;

    for (const auto& f : files)
        names.add (f.getFileName());

    return names.joinIntoString ("|");
}

/** The folder's child of exactly that name (getChildFile would read "~x" as a path of its own). */
juce::File literalChild (const juce::File& folder, const juce::String& name)
{
    // The name is joined with '/' directly, so it stays a single child of folder whatever its
    // first character.
    return juce::File (folder.getFullPathName() + "/" + name);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    // A missing or unreadable file gives an empty block, which the comparisons then catch.
    file.loadFileAsData (block);
    return block;
}

class UserPresetFiles : public ::testing::Test
{
protected:
    // Declared first so it exists before the two folders below are derived from it; neither folder
    // is created here, so tests see them missing until a save or createDirectory makes them.
    tovalix::test::ScopedTemporaryFolder temporary;
    const juce::File folder = temporary.get().getChildFile ("Quorel").getChildFile ("Presets");
    const juce::File legacyFolder = temporary.get().getChildFile ("Legacy");
};

//==============================================================================
TEST (UserPresetFileName, TrimsAndMakesLegal)
{
    // Each pair is a name and the file name expected from it. Forbidden characters are dropped and
    // surrounding white space is trimmed. An empty result becomes "Untitled", ".." stays as given,
    // and a 200-character name is cut to 128.
    const struct { juce::String name, fileName; } cases[] = {
        { "Lift: Big/Wide?", "Lift BigWide" },
        { "  ??  ", "Untitled" },
        { "", "Untitled" },
        { " \t ", "Untitled" },
        { "  Riser 2  ", "Riser 2" },
        { "~/x", "~x" },
        { "..", ".." },
        { juce::String::repeatedString ("a", 200), juce::String::repeatedString ("a", 128) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makePresetFileName (c.name), c.fileName) << "'" << c.name << "'";
}

TEST_F (UserPresetFiles, WritesTheFileFormat)
{
    const auto preset = makePreset ("Lift", 3);
    // The folder does not exist yet, so this also checks that saving creates it.
    const auto file = saveUserPresetFile (folder, preset);
    ASSERT_EQ (file, folder.getChildFile ("Lift.tovalix"));

    const auto bytes = bytesOf (file);
    const auto* data = static_cast<const char*> (bytes.getData());
    ASSERT_GT (bytes.getSize(), 0u);
    EXPECT_EQ (data[0], '{'); // UTF-8 without a byte-order mark

    // Every line feed must follow a carriage return, so the file uses CRLF line endings
    // throughout.
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        if (data[i] == '\n')
        {
            ASSERT_TRUE (i > 0 && data[i - 1] == '\r') << "line feed without carriage return at " << i;
        }
    }

    const auto text = bytes.toString();
    // Line endings are normalised on both sides so this compares content only, leaving the CRLF
    // rule to the loop above.
    EXPECT_EQ (text.replace ("\r\n", "\n"), userPresetToJson (preset).replace ("\r\n", "\n"));
    // No field may be written as a JSON null.
    EXPECT_FALSE (text.contains ("null"));

    const auto json = juce::JSON::parse (text);
    juce::StringArray keys;
    for (const auto& p : json.getDynamicObject()->getProperties())
        keys.add (p.name.toString());

    // Property order is part of the format: the parsed object keeps the written order, so the
    // joined keys pin it.
    EXPECT_EQ (keys.joinIntoString (","), "name,genre,hpSlope,delayDivision,pingPong,reverbDamping,macros,amounts,format,version");
    EXPECT_EQ (json["format"].toString(), "Tovalix user preset");
    EXPECT_TRUE (json["version"].isInt());
    EXPECT_EQ (static_cast<int> (json["version"]), 1);

    // Amounts are an object keyed by effect key, in effect order. Each value is stored as a double
    // that must convert back to exactly the preset's float.
    const auto& amounts = json["amounts"].getDynamicObject()->getProperties();
    ASSERT_EQ (amounts.size(), numEffects);

    for (int i = 0; i < numEffects; ++i)
    {
        EXPECT_EQ (amounts.getName (i).toString(), getEffectKey (i));
        EXPECT_TRUE (amounts.getValueAt (i).isDouble());
        EXPECT_EQ (static_cast<float> (static_cast<double> (amounts.getValueAt (i))), preset.amounts[static_cast<size_t> (i)]);
    }
}

TEST_F (UserPresetFiles, WrittenPresetsReadBackExactly)
{
    // 17 presets cover every amount step from 0 to 1.5.
    for (int seed = 0; seed < 17; ++seed)
    {
        // The non-ASCII suffix makes every name exercise UTF-8 handling on both paths.
        const auto preset = makePreset ("Preset " + juce::String (seed) + juce::String::fromUTF8 (" \xe2\x86\x91"), seed);

        UserPreset fromFile;
        // Both the saved-file path and the text-only path must reproduce each preset exactly.
        ASSERT_TRUE (loadUserPresetFile (saveUserPresetFile (folder, preset), fromFile));
        EXPECT_TRUE (sameUserPreset (fromFile, preset)) << seed;

        UserPreset fromText;
        ASSERT_TRUE (userPresetFromJson (userPresetToJson (preset), fromText));
        EXPECT_TRUE (sameUserPreset (fromText, preset)) << seed;
    }
}

TEST_F (UserPresetFiles, SavingTheSameNameReplacesTheFile)
{
    const auto first = makePreset ("Riser", 1);
    // Surrounding spaces are trimmed from the file name, so both presets map to "Riser.tovalix"
    // and the second replaces the first.
    const auto second = makePreset ("  Riser ", 2);

    const auto a = saveUserPresetFile (folder, first);
    const auto b = saveUserPresetFile (folder, second);
    EXPECT_EQ (a, b);
    EXPECT_EQ (namesOf (findUserPresetFiles (folder)), "Riser.tovalix");
    // Exactly one child also shows that the save leaves no other file or folder behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    UserPreset read;
    ASSERT_TRUE (loadUserPresetFile (b, read));
    EXPECT_TRUE (sameUserPreset (read, second));
}

TEST (UserPresetText, ReadsAmountsWithDefaultsAndClamps)
{
    // Each case lists the expected amounts in effect order. Values over 1.5 clamp to 1.5 and
    // values below 0 clamp to 0. Missing entries, or amounts that are no object, give the default
    // 1. A foreign format or version does not stop reading.
    const struct { const char* json; EffectAmounts amounts; } cases[] = {
        { R"({"amounts": {"filter": 2, "eq": -1, "delay": 0.25}})", { 1.5f, 0.0f, 0.25f, 1, 1, 1, 1, 1, 1 } },
        { R"({"amounts": {"pitch": "0.5", "drive": true, "noise": "loud"}})", { 1, 1, 1, 1, 1, 0.0f, 1, 1.0f, 0.5f } },
        { R"({"amounts": {"reverb": null}})", { 1, 1, 1, 0.0f, 1, 1, 1, 1, 1 } },
        { R"({})", { 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { R"({"amounts": 5})", { 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { R"({"amounts": [0, 0]})", { 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { R"({"format": "something else", "version": 7, "amounts": {"width": 0.75}})", { 1, 1, 1, 1, 0.75f, 1, 1, 1, 1 } },
        // Non-finite amounts count as missing.
        { R"({"amounts": {"filter": "nan", "eq": 1e39, "delay": "-inf", "stutter": "inf"}})", { 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        UserPreset read;
        // Filling with 0.5 first shows that the reader writes every amount, defaults included,
        // rather than keeping what was there.
        read.amounts.fill (0.5f);
        ASSERT_TRUE (userPresetFromJson (c.json, read)) << c.json;

        for (size_t i = 0; i < c.amounts.size(); ++i)
            EXPECT_EQ (read.amounts[i], c.amounts[i]) << c.json << " " << getEffectKey (static_cast<int> (i));
    }

    UserPreset fromArray;
    fromArray.name = "before";
    // Text that parses but is no object still reads, and resets the whole preset to defaults,
    // replacing the name "before".
    ASSERT_TRUE (userPresetFromJson ("[]", fromArray));
    EXPECT_TRUE (sameUserPreset (fromArray, UserPreset { "Untitled", "Classic", PresetParams::makeDefault(), makeDefaultAmounts() }));
}

TEST (UserPresetText, RefusesWhatDoesNotParseAndLeavesThePresetAlone)
{
    const auto sentinel = makePreset ("Sentinel", 5);

    for (const char* text : { "", "   ", "not json", "5", "\"a text\"", "{\"name\": ", "{\"name\" 1}" })
    {
        // Each text gets a fresh copy, and that copy must be untouched after the refusal.
        auto out = sentinel;
        EXPECT_FALSE (userPresetFromJson (text, out)) << "'" << text << "'";
        EXPECT_TRUE (sameUserPreset (out, sentinel)) << "'" << text << "'";
    }
}

// Outside text is bounded before it reaches juce::JSON's recursive parser.
TEST (UserPresetText, RefusesOversizedAndDeeplyNestedText)
{
    // body opens an object with a name and an unfinished key "x", which each helper completes.
    const juce::String body (R"({"name": "Big", "x": )");
    // nested (d) puts d - 1 arrays inside the outer object, so the text is nested d levels deep.
    const auto nested = [&] (int depth) { return body + juce::String::repeatedString ("[", depth - 1)
                                                 + juce::String::repeatedString ("]", depth - 1) + "}"; };
    // padded (n) builds a text of exactly n bytes: body, a "0", then n - body.length() - 2 spaces
    // and a closing brace.
    const auto padded = [&] (juce::int64 bytes) { return body + "0" + juce::String::repeatedString (" ", static_cast<int> (bytes - body.length() - 2)) + "}"; };

    // At each limit the text at the limit reads and one step more is refused. Brackets inside
    // strings, even after an escaped quote, do not count as nesting.
    const struct { juce::String text; bool reads; const char* what; } cases[] = {
        { padded (maxPresetTextBytes), true, "exactly at the size limit" },
        { padded (maxPresetTextBytes + 1), false, "one byte over the size limit" },
        { nested (maxPresetTextNesting), true, "nested to the limit" },
        { nested (maxPresetTextNesting + 1), false, "nested one level deeper" },
        { R"({"name": ")" + juce::String::repeatedString ("[{", 100) + R"("})", true, "brackets inside a text" },
        { R"({"name": "\"[[[[", "x": 1})", true, "an escaped quote inside a text" },
        { "{\"x\": " + juce::String::repeatedString ("[", 1000000), false, "a million levels" },
        // After '-' the parser takes any character as a digit, so this quote starts no text.
        { R"({"x": [-", "]]]]]]]]]]", )" + juce::String::repeatedString ("[", 500000), false, "nesting behind a quote after '-'" },
    };

    for (const auto& c : cases)
    {
        UserPreset read;
        EXPECT_EQ (userPresetFromJson (c.text, read), c.reads) << c.what;

        // A text that reads must yield a name taken from its own content, not the default.
        if (c.reads)
        {
            EXPECT_TRUE (read.name.startsWith ("Big") || read.name.startsWith ("[{") || read.name.startsWith ("\"")) << c.what;
        }
    }
}

// A file's bytes become a text as they are when they pass JUCE's loose UTF-8 check, which
// takes "\xf2-\xed\x1a" for one character although the decoder reads a '-' in its middle.
// JUCE's white-space skipping then reads "\xed\x1a" as a carriage return and steps over three
// bytes: past the end of the text, both in the nesting guard and in juce::JSON's parser.
TEST (UserPresetText, MalformedUtf8AtTheEndIsReadSafely)
{
    // Each tail is tried after 0 to 7 spaces, which moves it to different offsets in the text.
    for (const char* tail : { "\xf2-\xed\x1a", "\xe6-\xe7 " })
    {
        for (int padding = 0; padding < 8; ++padding)
        {
            const auto bytes = "{\"x\"" + std::string (static_cast<size_t> (padding), ' ') + tail;
            const auto text = juce::String::createStringFromData (bytes.data(), static_cast<int> (bytes.size()));
            // The byte count must match, so the reader receives the malformed bytes intact rather
            // than replaced.
            ASSERT_EQ (text.getNumBytesAsUTF8(), bytes.size()) << "the bytes were converted";

            UserPreset read;
            EXPECT_FALSE (userPresetFromJson (text, read));
        }
    }

    // Each character as the decoder reads it, written again as well-formed UTF-8.
    const char malformed[] = "a\xf2-\xed\x1a";
    const auto text = juce::String::createStringFromData (malformed, static_cast<int> (sizeof (malformed) - 1));
    EXPECT_EQ (toWellFormedUtf8 (text), juce::String::fromUTF8 ("a\x02-\r\x1a"));
    // Well-formed UTF-8, multi-byte characters included, comes back unchanged.
    EXPECT_EQ (toWellFormedUtf8 (juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x86\x91 \xf0\x9f\x8e\xb9")),
               juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x86\x91 \xf0\x9f\x8e\xb9"));
}

TEST_F (UserPresetFiles, LoadRefusesWhatIsNoReadableFile)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto sentinel = makePreset ("Sentinel", 6);

    const auto empty = folder.getChildFile ("empty.tovalix");
    ASSERT_TRUE (empty.create());

    const auto oversized = folder.getChildFile ("oversized.tovalix");
    // The braces make this file maxPresetTextBytes + 2 bytes long, over the limit.
    ASSERT_TRUE (oversized.replaceWithText ("{" + juce::String::repeatedString (" ", static_cast<int> (maxPresetTextBytes)) + "}"));

    const auto sub = folder.getChildFile ("sub.tovalix");
    ASSERT_TRUE (sub.createDirectory());

    // One refusal per kind: no file at all, a folder, a folder with the preset extension, a
    // missing file, an empty file and an oversized one.
    for (const auto& file : { juce::File(), folder, sub, folder.getChildFile ("missing.tovalix"), empty, oversized })
    {
        auto out = sentinel;
        EXPECT_FALSE (loadUserPresetFile (file, out)) << file.getFullPathName();
        EXPECT_TRUE (sameUserPreset (out, sentinel)) << file.getFullPathName();
    }

    // By contrast, a readable file holding a non-object loads and yields defaults.
    const auto array = folder.getChildFile ("array.tovalix");
    ASSERT_TRUE (array.replaceWithText ("[]"));
    auto out = sentinel;
    ASSERT_TRUE (loadUserPresetFile (array, out));
    EXPECT_EQ (out.name, "Untitled");
    EXPECT_EQ (out.amounts, makeDefaultAmounts());
}

// juce::File::getChildFile reads a name starting with "~" as a path of its own.
TEST_F (UserPresetFiles, SavesAlwaysLandInThePresetFolder)
{
    // Names with tildes, dot segments, absolute paths and backslashes must all save inside folder
    // and read back with the name unchanged.
    const juce::String names[] = { "~x", "~", "~/.profile", "~root", "../escape", "..", ".", "a/../../b", "/etc/passwd", "\\..\\up" };

    for (const auto& name : names)
    {
        const auto file = saveUserPresetFile (folder, makePreset (name, 7));
        ASSERT_NE (file, juce::File()) << name;
        EXPECT_EQ (file.getParentDirectory(), folder) << name;
        EXPECT_TRUE (file.existsAsFile()) << name;

        UserPreset read;
        ASSERT_TRUE (loadUserPresetFile (file, read)) << name;
        EXPECT_EQ (read.name, name);
    }

    // One file per name shows that no two of these names collapse to the same file.
    EXPECT_EQ (findUserPresetFiles (folder).size(), static_cast<int> (std::size (names)));
    EXPECT_EQ (temporary.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // only "Quorel"
}

TEST_F (UserPresetFiles, FailedWriteLeavesTheOldFileAsItWas)
{
    const auto file = saveUserPresetFile (folder, makePreset ("Keep", 8));
    ASSERT_TRUE (file.existsAsFile());
    const auto before = bytesOf (file);

    {
        ScopedFileSizeLimit limit (512); // the text is several KB: the write stops part-way
        // Replacing an existing file and creating a new one must both fail and return an empty
        // File.
        EXPECT_EQ (saveUserPresetFile (folder, makePreset ("Keep", 9)), juce::File());
        EXPECT_EQ (saveUserPresetFile (folder, makePreset ("New", 9)), juce::File());
    }

    // The old file keeps its bytes, and no other file, such as a partly written one, is left in
    // the folder.
    EXPECT_EQ (bytesOf (file), before);
    EXPECT_EQ (namesOf (folder.findChildFiles (juce::File::findFilesAndDirectories, false)), "Keep.tovalix");
}

TEST_F (UserPresetFiles, FolderThatCannotBeMadeWritesNothing)
{
    const auto blocker = temporary.get().getChildFile ("blocker");
    // A file sits where a folder would have to be created, so no preset folder can be made there.
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));

    EXPECT_EQ (saveUserPresetFile (blocker.getChildFile ("Presets"), makePreset ("P", 1)), juce::File());
    EXPECT_EQ (saveUserPresetFile (blocker, makePreset ("P", 1)), juce::File());
    // The failed saves must neither remove nor replace the blocking file.
    EXPECT_TRUE (blocker.existsAsFile());
}

TEST (UserPresetFolders, LieInTheApplicationDataFolder)
{
    // getTemporaryHome is the test environment's home, so the expected folders sit under its
    // .config.
    const auto config = tovalix::test::getTemporaryHome().getChildFile (".config");
    EXPECT_EQ (getUserPresetFolder(), config.getChildFile ("Quorel").getChildFile ("Tovalix").getChildFile ("Presets"));
    EXPECT_EQ (getLegacyPresetFolder(), config.getChildFile ("Zuvo Riser").getChildFile ("Presets"));
    // Asking for the folder does not create it.
    EXPECT_FALSE (getUserPresetFolder().exists());
}

// Without a home folder JUCE puts "~/.config" at the root of the file system.
TEST (UserPresetFolders, NoApplicationDataFolderGivesEmptyFoldersAndWritesNothing)
{
    // An empty HOME leaves no application data folder. Both getters then give an empty File, and
    // each operation given empty folders does nothing.
    const ScopedEnvironment noHome ("HOME", "");
    EXPECT_EQ (getUserPresetFolder(), juce::File());
    EXPECT_EQ (getLegacyPresetFolder(), juce::File());

    EXPECT_EQ (saveUserPresetFile (juce::File(), makePreset ("Rooted", 1)), juce::File());
    EXPECT_TRUE (findUserPresetFiles (juce::File()).isEmpty());
    EXPECT_EQ (migrateLegacyUserPresets (juce::File(), juce::File()), 0);
    // Nothing may appear at the root under the preset's name or the top folder's name.
    EXPECT_FALSE (juce::File ("/Rooted.tovalix").exists());
    EXPECT_FALSE (juce::File ("/Quorel").exists());
}

TEST (ScopedEnvironment, LeavesEachVariableAsItFoundIt)
{
    const char* name = "TOVALIX_TEST_VARIABLE";
    ::unsetenv (name);

    {
        const ScopedEnvironment set (name, "inside");
        EXPECT_STREQ (std::getenv (name), "inside");
    }

    EXPECT_EQ (std::getenv (name), nullptr) << "an unset variable is unset again, not left empty";

    ::setenv (name, "before", 1);

    {
        const ScopedEnvironment set (name, "");
        EXPECT_STREQ (std::getenv (name), "");
    }

    EXPECT_STREQ (std::getenv (name), "before");
    ::unsetenv (name);
}

//==============================================================================
TEST_F (UserPresetFiles, ListsPresetFilesInNaturalOrder)
{
    EXPECT_TRUE (findUserPresetFiles (folder).isEmpty()); // missing folder

    ASSERT_TRUE (folder.createDirectory());
    // Only regular files ending in .tovalix count. Other extensions, a .bak after the extension
    // and a folder with the preset extension are left out, as is the file inside that folder.
    for (const char* name : { "Preset 10.tovalix", "preset 2.tovalix", "Alpha.tovalix", "notes.txt", "Beta.tovalix.bak",
                              "Old.zuvopreset" })
        ASSERT_TRUE (folder.getChildFile (name).create());

    ASSERT_TRUE (folder.getChildFile ("Sub.tovalix").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Sub.tovalix").getChildFile ("Inner.tovalix").create());

    // Natural order ignores case and compares digit runs as numbers, so "preset 2" comes before
    // "Preset 10".
    EXPECT_EQ (namesOf (findUserPresetFiles (folder)), "Alpha.tovalix|preset 2.tovalix|Preset 10.tovalix");

    // compareElements orders by file name alone, ignoring the folder and the extension, so
    // Same.tovalix and same.zuvopreset compare equal.
    EXPECT_LT (PresetFileSorter::compareElements (juce::File ("/p/a 2.tovalix"), juce::File ("/p/A 10.tovalix")), 0);
    EXPECT_GT (PresetFileSorter::compareElements (juce::File ("/p/b.tovalix"), juce::File ("/q/A.tovalix")), 0);
    EXPECT_EQ (PresetFileSorter::compareElements (juce::File ("/p/Same.tovalix"), juce::File ("/q/same.zuvopreset")), 0);
}

//==============================================================================
TEST_F (UserPresetFiles, MigrationConvertsOnceAndNeverOverwrites)
{
    ASSERT_TRUE (legacyFolder.createDirectory());
    const auto bar = makePreset ("Bar", 10);
    const auto legacyFoo = legacyFolder.getChildFile ("foo.zuvopreset");
    // The legacy file holds current-format JSON under the legacy extension.
    ASSERT_TRUE (legacyFoo.replaceWithText (userPresetToJson (bar)));
    ASSERT_TRUE (legacyFolder.getChildFile ("readme.txt").replaceWithText ("not a preset"));
    const auto legacyBytes = bytesOf (legacyFoo);

    // Only presets are counted and converted; the readme is ignored, and the legacy file stays
    // byte for byte.
    EXPECT_EQ (migrateLegacyUserPresets (folder, legacyFolder), 1);
    const auto foo = folder.getChildFile ("foo.tovalix");
    UserPreset read;
    ASSERT_TRUE (loadUserPresetFile (foo, read));
    EXPECT_TRUE (sameUserPreset (read, bar)); // keeps its name "Bar" under the legacy file's name
    EXPECT_EQ (bytesOf (legacyFoo), legacyBytes);

    // Converted once: a changed file is never overwritten.
    ASSERT_TRUE (foo.replaceWithText (userPresetToJson (makePreset ("Changed", 11))));
    const auto changed = bytesOf (foo);
    EXPECT_EQ (migrateLegacyUserPresets (folder, legacyFolder), 0);
    EXPECT_EQ (bytesOf (foo), changed);

    // A converted preset that the user deletes comes back while its legacy file exists.
    ASSERT_TRUE (foo.deleteFile());
    EXPECT_EQ (migrateLegacyUserPresets (folder, legacyFolder), 1);
    EXPECT_TRUE (foo.existsAsFile());

    EXPECT_EQ (legacyFolder.getNumberOfChildFiles (juce::File::findFiles), 2); // legacy files stay
    // A missing legacy folder converts nothing.
    EXPECT_EQ (migrateLegacyUserPresets (folder, temporary.get().getChildFile ("missing")), 0);
}

TEST_F (UserPresetFiles, MigrationSkipsExistingTargetsAndFailures)
{
    ASSERT_TRUE (legacyFolder.createDirectory());
    ASSERT_TRUE (folder.createDirectory());

    const auto write = [this] (const char* name, const juce::String& text) {
        ASSERT_TRUE (literalChild (legacyFolder, name).replaceWithText (text));
    };

    // Only good and ~tilde convert. keep has a user file as its target and dir has a folder as its
    // target. broken, empty and huge fail to read, and folder.zuvopreset is a folder.
    write ("good.zuvopreset", userPresetToJson (makePreset ("Good", 12)));
    write ("~tilde.zuvopreset", userPresetToJson (makePreset ("Tilde", 13)));
    write ("keep.zuvopreset", userPresetToJson (makePreset ("Legacy Keep", 14)));
    write ("dir.zuvopreset", userPresetToJson (makePreset ("Dir", 15)));
    write ("broken.zuvopreset", "{\"name\": ");
    write ("empty.zuvopreset", "");
    write ("huge.zuvopreset", "{" + juce::String::repeatedString (" ", static_cast<int> (maxPresetTextBytes)) + "}");
    ASSERT_TRUE (legacyFolder.getChildFile ("folder.zuvopreset").createDirectory());

    const auto keep = folder.getChildFile ("keep.tovalix");
    ASSERT_TRUE (keep.replaceWithText ("user's own"));
    ASSERT_TRUE (folder.getChildFile ("dir.tovalix").createDirectory());

    EXPECT_EQ (migrateLegacyUserPresets (folder, legacyFolder), 2);
    EXPECT_EQ (keep.loadFileAsString(), "user's own");
    // There are three preset files: the two converted and the user's keep.tovalix; dir.tovalix is
    // a folder and is not listed.
    EXPECT_EQ (findUserPresetFiles (folder).size(), 3);
    EXPECT_TRUE (folder.getChildFile ("good.tovalix").existsAsFile());

    UserPreset tilde;
    ASSERT_TRUE (loadUserPresetFile (literalChild (folder, "~tilde.tovalix"), tilde));
    EXPECT_EQ (tilde.name, "Tilde");

    // Legacy files that failed to convert are left in place.
    for (const char* name : { "broken.zuvopreset", "empty.zuvopreset", "huge.zuvopreset" })
        EXPECT_TRUE (legacyFolder.getChildFile (name).existsAsFile()) << name;
}

// A backslash is an ordinary character in a file name here, not a separator: such a file is
// converted like any other, into the user folder itself.
TEST_F (UserPresetFiles, MigrationConvertsANameWithABackslashInsideTheUserFolder)
{
    ASSERT_TRUE (legacyFolder.createDirectory());
    ASSERT_TRUE (literalChild (legacyFolder, "a\\b.zuvopreset").replaceWithText (userPresetToJson (makePreset ("Slashed", 17))));

    EXPECT_EQ (migrateLegacyUserPresets (folder, legacyFolder), 1);

    const auto converted = literalChild (folder, "a\\b.tovalix");
    EXPECT_EQ (converted.getParentDirectory(), folder);
    UserPreset read;
    ASSERT_TRUE (loadUserPresetFile (converted, read));
    EXPECT_EQ (read.name, "Slashed");
    EXPECT_EQ (namesOf (folder.findChildFiles (juce::File::findFilesAndDirectories, false)), "a\\b.tovalix");
    EXPECT_EQ (migrateLegacyUserPresets (folder, legacyFolder), 0); // converted once
}

TEST_F (UserPresetFiles, MigrationWriteFailureLeavesNoFile)
{
    ASSERT_TRUE (legacyFolder.createDirectory());
    ASSERT_TRUE (legacyFolder.getChildFile ("one.zuvopreset").replaceWithText (userPresetToJson (makePreset ("One", 16))));

    {
        ScopedFileSizeLimit limit (512);
        // Under the 512-byte limit the write fails, so nothing counts as converted.
        EXPECT_EQ (migrateLegacyUserPresets (folder, legacyFolder), 0);
    }

    // No partial file remains, and once the limit is gone the same preset converts, so a failed
    // attempt does not block a later one.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (migrateLegacyUserPresets (folder, legacyFolder), 1);
}
} // namespace
