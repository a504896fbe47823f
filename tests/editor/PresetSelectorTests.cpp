/*
 * Tests the preset selector of the editor: its hit zones, arrow stepping with wrap-around, the
 * popup menu and its item ids, menu results, saving user presets, hover state and painting. An
 * access struct reaches into the selector so the tests can call its zone, step, menu and save
 * handlers directly, without opening real menus. A recorder replaces the selector's warning and
 * folder-reveal callbacks, so failures show up as recorded strings. Most tests run without a
 * window. A second fixture puts the selector in a desktop window to drive the real save dialog
 * through the message loop.
 */
#include "editor/PresetSelector.h"
#include "presets/UserPresetFiles.h"
#include "EditorTestProcessor.h"
#include "MenuWalker.h"
#include "helpers/WindowSupport.h"

#include "MouseEvents.h"
#include "PaintAtSizes.h"

#include <gtest/gtest.h>

#include <set>

namespace zuvo
{
// Exposes the selector's internal state and handlers to the tests, so each step of a user
// interaction can be driven and checked on its own.
struct PresetSelectorTestAccess
{
    /** Catches what the selector would show the user or open, instead of a window or a process. */
    struct Recorder
    {
        // Each message the selector would have shown in a warning, in order.
        juce::StringArray warnings;
        // Each folder the selector would have opened, in order.
        juce::Array<juce::File> revealed;
    };

    // Replaces both callbacks with lambdas that capture the recorder by reference, so the recorder
    // must stay alive for as long as the selector can call them.
    static void intercept (PresetSelector& s, Recorder& r)
    {
        s.showWarning = [&r] (const juce::String& message) { r.warnings.add (message); };
        s.revealFolder = [&r] (const juce::File& folder) { r.revealed.add (folder); };
    }

    static const juce::String& displayedName (const PresetSelector& s) { return s.displayedName; }
    static bool showingUserPreset (const PresetSelector& s) { return s.showingUserPreset; }
    static int hoverZone (const PresetSelector& s) { return s.hoverZone; }
    // Goes through hitTestZone in local coordinates, so the selector's position in its parent
    // plays no part.
    static int hitTest (const PresetSelector& s, float x, float y) { return s.hitTestZone ({ x, y }); }
    static void step (PresetSelector& s, int delta) { s.stepPreset (delta); }
    // Builds the menu from the given user files rather than scanning the folder, so tests can pass
    // files that do not exist.
    static juce::PopupMenu menu (const PresetSelector& s, const juce::Array<juce::File>& files) { return s.createMenu (files); }
    static void menuResult (PresetSelector& s, int result, const juce::Array<juce::File>& files) { s.handleMenuResult (result, files); }
    static void saveResult (PresetSelector& s, int result, const juce::String& name) { s.handleSaveResult (result, name); }
    static std::unique_ptr<juce::AlertWindow> saveDialog (PresetSelector& s) { return s.createSaveDialog(); }
};
} // namespace zuvo

namespace
{
using zuvo::PresetSelector;
using Access = zuvo::PresetSelectorTestAccess;
using namespace tovalix::test;

// Each test gets a fresh processor and a selector bound to it. The private CleanHome base gives
// each test an empty user folder, which tests such as the folder-creation check rely on.
class PresetSelectorTest : public ::testing::Test, private CleanHome
{
protected:
    ZuvoRiserAudioProcessor processor;
    // Declared after the processor because members are built in declaration order and the selector
    // takes the processor in its constructor.
    PresetSelector selector { processor };
    Access::Recorder recorder;

    void SetUp() override
    {
        // The size 230 by 36 is the one the zone boundaries in the hit-test cases are written
        // against. The position does not matter because the tests work in local coordinates.
        selector.setBounds (185, 276, 230, 36);
        Access::intercept (selector, recorder);
    }

    // The factory bank. Menu item ids and step results are indices into it.
    const std::vector<RiserPreset>& bank() const { return processor.factoryPresets; }

    /** Writes a user preset file into the user folder and returns it. */
    juce::File writeUserPreset (const juce::String& name, const juce::String& genre, float filterAmount = 1.0f)
    {
        UserPreset preset;
        preset.name = name;
        preset.genre = genre;
        preset.params = PresetParams::makeDefault();
        preset.amounts[0] = filterAmount;
        return saveUserPresetFile (processor.userPresetFolder, preset);
    }

    // Returns the effect amount in its real range rather than 0..1: convertFrom0to1 undoes the
    // normalisation applied by getValue.
    float amount (int effect) const
    {
        auto* p = processor.parameters.getParameter (ParameterIds::amount (effect));
        return p->convertFrom0to1 (p->getValue());
    }
};

TEST_F (PresetSelectorTest, StartsOnTheActivePresetsName)
{
    EXPECT_EQ (selector.getTitle(), "Preset");
    EXPECT_EQ (selector.theme, &zuvo::findGenreTheme ("Classic"));
    // The processor starts on factory preset 0, so the selector shows its name with no user badge
    // and no hover.
    EXPECT_EQ (Access::displayedName (selector), bank()[0].name);
    EXPECT_FALSE (Access::showingUserPreset (selector));
    EXPECT_EQ (Access::hoverZone (selector), PresetSelector::none);
}

TEST_F (PresetSelectorTest, ZonesSplitTheWidthIntoArrowsAndMiddle)
{
    struct Case
    {
        float x, y;
        int zone;
    };

    // Pins each boundary for the 230-wide, 36-high selector. x 35.9 is still the previous arrow
    // and 36.0 is the middle. 194.0 is still the middle and 194.5 is the next arrow. x 230 or
    // -0.1, and y -1 or 36, fall outside every zone.
    const Case cases[] = {
        { 0.0f, 10.0f, PresetSelector::previous },  { 35.9f, 10.0f, PresetSelector::previous },
        { 36.0f, 10.0f, PresetSelector::menu },     { 194.0f, 10.0f, PresetSelector::menu },
        { 194.5f, 10.0f, PresetSelector::next },    { 229.9f, 35.9f, PresetSelector::next },
        { 230.0f, 10.0f, PresetSelector::none },    { -0.1f, 10.0f, PresetSelector::none },
        { 100.0f, -1.0f, PresetSelector::none },    { 100.0f, 36.0f, PresetSelector::none },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Access::hitTest (selector, c.x, c.y), c.zone) << c.x << ", " << c.y;
}

TEST_F (PresetSelectorTest, ArrowsStepThroughTheGenreAndWrapAtBothEnds)
{
    const auto& genres = getGenreNames();

    // Runs for every genre, so each must have at least one factory preset, or stepping would have
    // nowhere to go.
    for (const auto& genre : genres)
    {
        const auto list = presetsOfGenre (bank(), genre);
        ASSERT_FALSE (list.empty()) << genre;

        // Starts on the last preset of the genre. Stepping forward must wrap to the first, and
        // stepping back from there must wrap to the last again.
        processor.selectFactoryPreset (list.back());
        Access::step (selector, 1);
        EXPECT_EQ (processor.getCurrentPresetIndex(), list.front()) << genre;
        EXPECT_EQ (Access::displayedName (selector), bank()[static_cast<size_t> (list.front())].name);

        Access::step (selector, -1);
        EXPECT_EQ (processor.getCurrentPresetIndex(), list.back()) << genre;

        // With a single preset, front and back are the same, so a second backward step would prove
        // nothing new.
        if (list.size() > 1)
        {
            Access::step (selector, -1);
            EXPECT_EQ (processor.getCurrentPresetIndex(), list[list.size() - 2]) << genre;
        }
    }
}

// A press on an arrow zone steps at once: back on the left, forward on the right, nothing
// beyond the right edge.
TEST_F (PresetSelectorTest, MouseDownOnTheArrowZonesSteps)
{
    // Each press steps from wherever the last press left the bank. Starting on techno[1]: x 10
    // (previous) gives techno[0]. x 35 (previous again) wraps to techno[2]. x 220 (next) wraps to
    // techno[0]. x 195 (next) gives techno[1]. x 230 lies outside, so techno[1] stays.
    const auto techno = presetsOfGenre (bank(), "Techno");
    ASSERT_EQ (techno.size(), 3u);
    processor.selectFactoryPreset (techno[1]);

    struct Case
    {
        float x;
        int expected;
    };

    const Case cases[] = { { 10.0f, techno[0] }, { 35.0f, techno[2] }, { 220.0f, techno[0] }, { 195.0f, techno[1] },
                           { 230.0f, techno[1] } };

    for (const auto& c : cases)
    {
        selector.mouseDown (clickAt (selector, { c.x, 18.0f }));
        EXPECT_EQ (processor.getCurrentPresetIndex(), c.expected) << "press at " << c.x;
        EXPECT_EQ (Access::displayedName (selector), bank()[static_cast<size_t> (c.expected)].name);
    }
}

TEST_F (PresetSelectorTest, FromAUserPresetTheArrowsGoToTheEndsOfItsGenre)
{
    const auto trance = presetsOfGenre (bank(), "Trance");

    // The user preset is reloaded for each direction because the first step replaces it with a
    // factory preset.
    for (const auto delta : { 1, -1 })
    {
        UserPreset mine;
        mine.name = "Mine";
        // The genre is matched ignoring case. The start preset is trance.front() in both passes,
        // so the result shows the genre ends were chosen by direction and not by the previous
        // preset.
        mine.genre = "trance"; // a user file may spell the genre in another case
        processor.selectFactoryPreset (trance.front());
        processor.loadUserPreset (mine);
        // refreshName is called by hand because nothing here tells the selector that
        // loadUserPreset changed the active preset.
        selector.refreshName();
        ASSERT_TRUE (Access::showingUserPreset (selector));

        Access::step (selector, delta);

        // From a user preset, forward lands on the genre's first factory preset and back on its
        // last.
        EXPECT_EQ (processor.getCurrentPresetIndex(), delta > 0 ? trance.front() : trance.back());
        EXPECT_FALSE (processor.isUserPresetActive());
        EXPECT_FALSE (Access::showingUserPreset (selector));
    }
}

TEST (PresetSelectorBank, ArrowsDoNothingForAGenreWithoutFactoryPresets)
{
    // This plain TEST has no fixture, so it clears the temporary home itself.
    clearTemporaryHome();
    // A two-preset bank that is all Classic, so the user preset's genre Polka has no factory
    // presets for the arrows to step through.
    BankProcessor processor ({ makePreset ("Classic Lift", "Classic"), makePreset ("Second Lift", "Classic") });
    PresetSelector selector (processor);

    UserPreset mine;
    mine.name = "Odd";
    mine.genre = "Polka";
    processor.loadUserPreset (mine);

    Access::step (selector, 1);
    Access::step (selector, -1);
    // With no target in either direction, both steps leave the user preset active.
    EXPECT_TRUE (processor.isUserPresetActive());
}

TEST_F (PresetSelectorTest, MenuHasAGenreSubmenuEachThenUserSaveAndOpen)
{
    const auto current = presetsOfGenre (bank(), "House")[1];
    processor.selectFactoryPreset (current);

    // An empty file list, so the User submenu must show its placeholder.
    const auto entries = describeMenu (Access::menu (selector, {}));
    const auto& genres = getGenreNames();

    // The layout is one submenu per genre, then a separator, User, Save and Open, which gives the
    // genre count plus 4 entries.
    ASSERT_EQ (entries.size(), static_cast<size_t> (genres.size()) + 4);

    int tickedItems = 0;

    for (int g = 0; g < genres.size(); ++g)
    {
        const auto& sub = entries[static_cast<size_t> (g)];
        EXPECT_EQ (sub.text, genres[g]);
        EXPECT_TRUE (sub.hasSubMenu);
        EXPECT_EQ (sub.ticked, genres[g] == "House");

        const auto list = presetsOfGenre (bank(), genres[g]);
        ASSERT_EQ (sub.subMenu.size(), list.size()) << genres[g];

        for (size_t i = 0; i < list.size(); ++i)
        {
            const auto& item = sub.subMenu[i];
            // Factory item ids are the bank index plus one, which keeps id 0 free for a dismissed
            // menu.
            EXPECT_EQ (item.id, list[i] + 1);
            EXPECT_EQ (item.text, bank()[static_cast<size_t> (list[i])].name);
            EXPECT_TRUE (item.enabled);
            tickedItems += item.ticked ? 1 : 0;
            EXPECT_EQ (item.ticked, list[i] == current);
        }
    }

    // Across all genres exactly one factory item is ticked: the current preset. Only its genre's
    // submenu is ticked as well.
    EXPECT_EQ (tickedItems, 1);

    const auto& separator = entries[static_cast<size_t> (genres.size())];
    EXPECT_TRUE (separator.separator);

    const auto& user = entries[static_cast<size_t> (genres.size()) + 1];
    EXPECT_EQ (user.text, "User");
    EXPECT_TRUE (user.hasSubMenu);
    EXPECT_TRUE (user.enabled);
    EXPECT_FALSE (user.ticked);
    ASSERT_EQ (user.subMenu.size(), 1u);
    EXPECT_EQ (user.subMenu[0].text, "(no user presets yet)");
    // The placeholder has id -1 and is disabled, so it can never be chosen as a result.
    EXPECT_EQ (user.subMenu[0].id, -1);
    EXPECT_FALSE (user.subMenu[0].enabled);
    EXPECT_FALSE (user.subMenu[0].ticked);

    const auto& save = entries[static_cast<size_t> (genres.size()) + 2];
    const auto& open = entries[static_cast<size_t> (genres.size()) + 3];
    EXPECT_EQ (save.text, "Save current as...");
    EXPECT_EQ (save.id, PresetSelector::saveAsItemId);
    EXPECT_EQ (open.text, "Open presets folder");
    EXPECT_EQ (open.id, PresetSelector::openFolderItemId);
    EXPECT_TRUE (save.enabled && open.enabled);
    EXPECT_FALSE (save.ticked || open.ticked);
}

TEST_F (PresetSelectorTest, WithAUserPresetActiveOnlyTheUserSubmenuAndItsFileAreTicked)
{
    writeUserPreset ("Alpha", "Classic");
    writeUserPreset ("My Lift", "House");
    writeUserPreset ("Zeta", "Classic");

    UserPreset mine;
    // The active user preset is matched to a file by name ignoring case, so "MY LIFT" ticks the
    // file "My Lift".
    mine.name = "MY LIFT"; // the file stem matches ignoring case
    mine.genre = "House";
    processor.loadUserPreset (mine);

    const auto files = findUserPresetFiles (processor.userPresetFolder);
    const auto entries = describeMenu (Access::menu (selector, files));

    for (const auto& entry : entries)
    {
        if (entry.text == "User")
        {
            EXPECT_TRUE (entry.ticked);
            ASSERT_EQ (entry.subMenu.size(), 3u);

            for (int i = 0; i < 3; ++i)
            {
                const auto& item = entry.subMenu[static_cast<size_t> (i)];
                // User items are numbered from userItemIdBase in the order the file list gives.
                // Their text is each file's stem.
                EXPECT_EQ (item.id, PresetSelector::userItemIdBase + i);
                EXPECT_EQ (item.text, files[i].getFileNameWithoutExtension());
                EXPECT_EQ (item.ticked, item.text == "My Lift");
            }
        }
        else
        {
            EXPECT_FALSE (entry.ticked) << entry.text;

            for (const auto& item : entry.subMenu)
            {
                EXPECT_FALSE (item.ticked) << item.text;
            }
        }
    }
}

TEST_F (PresetSelectorTest, MenuIdsStayInTheirRangesHoweverManyUserFilesThereAre)
{
    juce::Array<juce::File> files;

    // Five more files than the menu can hold. Only the names are used, so the files need not
    // exist.
    for (int i = 0; i < PresetSelector::maxUserMenuItems + 5; ++i)
        files.add (processor.userPresetFolder.getChildFile ("Preset " + juce::String (i) + ".tovalix"));

    const auto entries = describeMenu (Access::menu (selector, files));
    std::set<int> ids;
    size_t userItems = 0;

    for (const auto& entry : entries)
    {
        for (const auto& item : entry.subMenu)
        {
            // Every id in the whole menu must be unique, since a menu result maps back to a single
            // action.
            EXPECT_TRUE (ids.insert (item.id).second) << "duplicate id " << item.id;

            if (entry.text == "User")
            {
                ++userItems;
                // User ids must stay below saveAsItemId and factory ids below userItemIdBase,
                // however many files there are, so no range spills into the next one.
                EXPECT_GE (item.id, PresetSelector::userItemIdBase);
                EXPECT_LT (item.id, PresetSelector::saveAsItemId);
            }
            else
            {
                EXPECT_GE (item.id, 1);
                EXPECT_LT (item.id, PresetSelector::userItemIdBase);
            }
        }

        // Top-level items without a submenu (Save and Open) are checked for uniqueness too.
        // Submenu headers and separators carry no result id.
        if (! entry.hasSubMenu && ! entry.separator)
        {
            EXPECT_TRUE (ids.insert (entry.id).second) << "duplicate id " << entry.id;
        }
    }

    // The list is cut at maxUserMenuItems, and the extra five files get no item.
    EXPECT_EQ (userItems, static_cast<size_t> (PresetSelector::maxUserMenuItems));
    EXPECT_EQ (ids.count (PresetSelector::saveAsItemId), 1u);
    EXPECT_EQ (ids.count (PresetSelector::openFolderItemId), 1u);
}

TEST_F (PresetSelectorTest, ChoosingAFactoryPresetSelectsItAndShowsItsName)
{
    UserPreset mine;
    mine.name = "Mine";
    processor.loadUserPreset (mine);

    // The last factory preset, chosen with its id index + 1. Choosing it must also end the user
    // preset loaded just before.
    const auto index = static_cast<int> (bank().size()) - 1;
    Access::menuResult (selector, index + 1, {});

    EXPECT_FALSE (processor.isUserPresetActive());
    EXPECT_EQ (processor.getCurrentPresetIndex(), index);
    EXPECT_EQ (Access::displayedName (selector), bank()[static_cast<size_t> (index)].name);
    EXPECT_TRUE (recorder.warnings.isEmpty());
}

TEST_F (PresetSelectorTest, ChoosingAUserFileLoadsItWithItsAmounts)
{
    writeUserPreset ("Alpha", "Techno", 0.25f);
    writeUserPreset ("Beta", "House", 1.5f);
    const auto files = findUserPresetFiles (processor.userPresetFolder);
    ASSERT_EQ (files.size(), 2);

    // userItemIdBase + 1 picks files[1]. The test expects that to be Beta, which relies on
    // findUserPresetFiles listing Alpha first.
    Access::menuResult (selector, PresetSelector::userItemIdBase + 1, files);

    EXPECT_TRUE (processor.isUserPresetActive());
    EXPECT_EQ (processor.getActivePresetName(), "Beta");
    EXPECT_EQ (processor.getActivePresetGenre(), "House");
    // The 1.5 saved into amounts[0] comes back as the real value of effect 0's amount, so amounts
    // are restored on load.
    EXPECT_FLOAT_EQ (amount (0), 1.5f);
    EXPECT_EQ (Access::displayedName (selector), "Beta");
    EXPECT_TRUE (Access::showingUserPreset (selector));
}

TEST_F (PresetSelectorTest, AnUnreadableUserFileWarnsAndKeepsTheActivePreset)
{
    // A file with text that does not parse and a file that was never created both must give the
    // same single warning.
    const auto broken = processor.userPresetFolder.getChildFile ("Broken.tovalix");
    ASSERT_TRUE (processor.userPresetFolder.createDirectory());
    ASSERT_TRUE (broken.replaceWithText ("{ not json"));
    const auto vanished = processor.userPresetFolder.getChildFile ("Vanished.tovalix");

    // Factory preset 3 must survive each failed load, together with the factory (non-user) state.
    processor.selectFactoryPreset (3);

    for (const auto& file : { broken, vanished })
    {
        recorder.warnings.clear();
        Access::menuResult (selector, PresetSelector::userItemIdBase, { file });

        EXPECT_EQ (recorder.warnings, juce::StringArray { "That preset file could not be read." });
        EXPECT_FALSE (processor.isUserPresetActive());
        EXPECT_EQ (processor.getCurrentPresetIndex(), 3);
    }
}

TEST_F (PresetSelectorTest, ResultsOutsideTheListedItemsChangeNothing)
{
    processor.selectFactoryPreset (2);
    const auto files = juce::Array<juce::File> { writeUserPreset ("Only", "Classic") };

    // -1 is the placeholder id. bank().size() + 1 is one past the last factory id. userItemIdBase
    // + 1 points past the single listed file. saveAsItemId - 1 is the top of the user range. 9999
    // and 30000 match no item.
    for (const auto result : { -1, static_cast<int> (bank().size()) + 1, 9999,
                               PresetSelector::userItemIdBase + 1, PresetSelector::saveAsItemId - 1, 30000 })
    {
        Access::menuResult (selector, result, files);
        EXPECT_EQ (processor.getCurrentPresetIndex(), 2) << result;
        EXPECT_FALSE (processor.isUserPresetActive()) << result;
    }

    EXPECT_TRUE (recorder.warnings.isEmpty());
}

TEST_F (PresetSelectorTest, OnlyADismissedMenuLeavesTheNameAlone)
{
    // The processor changes without the selector knowing, so the name shows whether a result
    // refreshed it.
    processor.selectFactoryPreset (4); // behind the selector's back
    // Result 0 is a dismissed menu and leaves the stale name.
    Access::menuResult (selector, 0, {});
    EXPECT_EQ (Access::displayedName (selector), bank()[0].name);

    // Even a result that matches no item refreshes the name, here to bank[4].
    Access::menuResult (selector, 9999, {});
    EXPECT_EQ (Access::displayedName (selector), bank()[4].name);
}

TEST_F (PresetSelectorTest, OpenPresetsFolderCreatesTheFolderAndShowsIt)
{
    // CleanHome leaves the folder absent, so the test can see that choosing the item creates it
    // before it is revealed.
    ASSERT_FALSE (processor.userPresetFolder.exists());

    Access::menuResult (selector, PresetSelector::openFolderItemId, {});

    EXPECT_TRUE (processor.userPresetFolder.isDirectory());
    EXPECT_EQ (recorder.revealed, juce::Array<juce::File> { processor.userPresetFolder });
}

TEST_F (PresetSelectorTest, SaveDialogProposesANameFromTheActivePreset)
{
    // Building the AlertWindow needs a display to lay itself out on, so the test is skipped
    // without one.
    if (! hasDisplay())
        GTEST_SKIP() << "no display (DISPLAY unset): the dialog lays itself out on the screen";

    processor.selectFactoryPreset (1);
    auto dialog = Access::saveDialog (selector);

    EXPECT_EQ (dialog->getName(), "Save preset");
    // For a factory preset the proposed name is its name followed by " (mine)".
    EXPECT_EQ (dialog->getTextEditorContents ("name"), bank()[1].name + " (mine)");
    ASSERT_EQ (dialog->getNumButtons(), 2);
    EXPECT_EQ (dialog->getButton (0)->getButtonText(), "Save");
    EXPECT_EQ (dialog->getButton (1)->getButtonText(), "Cancel");
    // The dialog must take the selector's look and feel, so it matches the editor.
    EXPECT_EQ (&dialog->getLookAndFeel(), &selector.getLookAndFeel());

    UserPreset mine;
    mine.name = "Already Mine";
    processor.loadUserPreset (mine);
    // For a user preset the proposed name is the preset's own name, unchanged.
    EXPECT_EQ (Access::saveDialog (selector)->getTextEditorContents ("name"), "Already Mine");
}

TEST_F (PresetSelectorTest, SavingMakesTheNewFileTheActiveUserPreset)
{
    processor.selectFactoryPreset (presetsOfGenre (bank(), "Dubstep").front());

    // Result 1 is the Save button. The name is trimmed, so the file is "Drop It.tovalix", and the
    // genre is taken from the active factory preset.
    Access::saveResult (selector, 1, "  Drop It  ");

    const auto file = processor.userPresetFolder.getChildFile ("Drop It.tovalix");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (processor.isUserPresetActive());
    EXPECT_EQ (processor.getActivePresetGenre(), "Dubstep");
    EXPECT_EQ (Access::displayedName (selector), "Drop It");
    EXPECT_TRUE (Access::showingUserPreset (selector));

    // The same name again replaces the file without asking.
    Access::saveResult (selector, 1, "Drop It");
    // A second save under the same name overwrites the file and shows no prompt or warning.
    EXPECT_EQ (findUserPresetFiles (processor.userPresetFolder).size(), 1);
    EXPECT_TRUE (recorder.warnings.isEmpty());
}

TEST_F (PresetSelectorTest, CancelledOrBlankSavesDoNothing)
{
    // A cancel (result 0) with a good name, a name of only spaces, and an empty name. None may
    // even create the folder.
    for (const auto& [result, name] : { std::pair { 0, juce::String ("Good Name") }, std::pair { 1, juce::String ("   ") },
                                        std::pair { 1, juce::String() } })
    {
        Access::saveResult (selector, result, name);
        EXPECT_FALSE (processor.userPresetFolder.exists()) << result << " '" << name << "'";
        EXPECT_FALSE (processor.isUserPresetActive());
    }

    EXPECT_TRUE (recorder.warnings.isEmpty());
}

TEST_F (PresetSelectorTest, TypedNamesNeverLeaveTheUserFolder)
{
    const auto home = getTemporaryHome();
    // Relative climbs, an absolute path, both kinds of slash, a bare ".." and characters that some
    // file systems refuse. Each must still end up as a file directly inside the user folder.
    const juce::StringArray names { "../Escape", "../../../../Escape", "/tmp/Absolute", "a/b\\c", "..", "Name:With*Odd?Chars" };

    for (const auto& name : names)
    {
        Access::saveResult (selector, 1, name);
        const auto files = findUserPresetFiles (processor.userPresetFolder);
        ASSERT_FALSE (files.isEmpty()) << name;

        for (const auto& file : files)
            EXPECT_EQ (file.getParentDirectory(), processor.userPresetFolder) << name;
    }

    // Searches the whole temporary home recursively, so a file that escaped elsewhere in it would
    // be caught too.
    const auto outside = home.findChildFiles (juce::File::findFiles, true, "*.tovalix");

    for (const auto& file : outside)
        EXPECT_EQ (file.getParentDirectory(), processor.userPresetFolder) << file.getFullPathName();

    EXPECT_FALSE (juce::File ("/tmp/Absolute.tovalix").exists());
}

TEST_F (PresetSelectorTest, AFailedSaveWarnsWithTheFolderPath)
{
    // A file where the folder should be: nothing can be written into it.
    ASSERT_TRUE (processor.userPresetFolder.getParentDirectory().createDirectory());
    // A plain file takes the folder's path, so neither the folder nor a preset inside it can be
    // created.
    ASSERT_TRUE (processor.userPresetFolder.replaceWithText ("in the way"));
    processor.selectFactoryPreset (2);

    Access::saveResult (selector, 1, "Lost");

    // The warning names the folder's full path after a line break. The active factory preset 2
    // stays.
    EXPECT_EQ (recorder.warnings, juce::StringArray { "Couldn't save the preset to\n" + processor.userPresetFolder.getFullPathName() });
    EXPECT_FALSE (processor.isUserPresetActive());
    EXPECT_EQ (processor.getCurrentPresetIndex(), 2);
}

TEST_F (PresetSelectorTest, HoverFollowsTheMouseAndLeavingClearsIt)
{
    // Builds a MouseEvent by hand at y 18, inside the selector's height, with the selector as both
    // event and originator component.
    const auto move = [this] (float x)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> p { x, 18.0f };
        selector.mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                              &selector, &selector, now, p, now, 0, false });
    };

    move (10.0f);
    EXPECT_EQ (Access::hoverZone (selector), PresetSelector::previous);
    move (100.0f);
    EXPECT_EQ (Access::hoverZone (selector), PresetSelector::menu);
    move (220.0f);
    EXPECT_EQ (Access::hoverZone (selector), PresetSelector::next);

    const auto now = juce::Time::getCurrentTime();
    // Leaving the selector must clear the hover, wherever the mouse last was.
    selector.mouseExit ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                          &selector, &selector, now, {}, now, 0, false });
    EXPECT_EQ (Access::hoverZone (selector), PresetSelector::none);
}

// The badge is the word "USER" in the accent colour above the name: pixels near that colour in
// the strip above the name appear with a user preset of the same name, and only then.
TEST_F (PresetSelectorTest, AUserPresetShowsTheUserBadgeAboveItsName)
{
    // The badge is found by colour, so it is compared with this theme's accent.
    const auto& t = *selector.theme;
    const auto accentPixelsInBadgeStrip = [&]
    {
        // The snapshot is taken at scale 2, so image x 70 to 390 and y 6 to 28 cover component x
        // 35 to 195 and y 3 to 14.
        const auto image = selector.createComponentSnapshot (selector.getLocalBounds(), true, 2.0f);
        int n = 0;

        // the middle area (x 35 to 195) above y 14, where the badge sits, at scale 2
        for (int y = 6; y < 28; ++y)
            for (int x = 70; x < 390; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // A pixel counts when its red, green and blue distances from the accent add up to
                // less than 60.
                n += std::abs (p.getRed() - t.accent.getRed()) + std::abs (p.getGreen() - t.accent.getGreen())
                             + std::abs (p.getBlue() - t.accent.getBlue()) < 60 ? 1 : 0;
            }

        return n;
    };

    processor.selectFactoryPreset (0);
    selector.refreshName();
    EXPECT_EQ (accentPixelsInBadgeStrip(), 0);

    UserPreset mine;
    // The user preset reuses the factory preset's name, so the name text is the same in both cases
    // and only the badge can add accent pixels.
    mine.name = bank()[0].name;
    processor.loadUserPreset (mine);
    selector.refreshName();
    ASSERT_TRUE (Access::showingUserPreset (selector));
    // More than 20 near-accent pixels must appear once the badge shows.
    EXPECT_GT (accentPixelsInBadgeStrip(), 20);
}

TEST_F (PresetSelectorTest, PaintsFactoryAndUserNamesAtAnySizeWithoutComplaint)
{
    UserPreset mine;
    mine.name = "A rather long user preset name that will not fit";

    for (const bool user : { false, true })
    {
        if (user)
        {
            processor.loadUserPreset (mine);
            selector.refreshName();
        }

        // The full size, an empty one and a 3 by 1 sliver, once with the factory name and once
        // with a long user name. paintAtSizes relies on any assertion while painting to fail the
        // test.
        tovalix::test::paintAtSizes (selector, { juce::Point<int> (230, 36), juce::Point<int> (0, 0), juce::Point<int> (3, 1) });
    }
}
} // namespace

namespace
{
/** The selector in a desktop window, for its dialog (skipped without a display). */
class PresetSelectorWindowTest : public ::testing::Test, private CleanHome
{
protected:
    // Skips before any window is built when there is no display.
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no display (DISPLAY unset): scripts/test.sh runs these under a virtual X server";

        window.setSize (400, 100);
        selector = std::make_unique<PresetSelector> (processor);
        // The selector is held by a unique_ptr so tests can destroy it while the window and its
        // dialog still exist.
        selector->setBounds (85, 32, 230, 36);
        window.addAndMakeVisible (*selector);
        window.addToDesktop (0);
        window.setVisible (true);
        Access::intercept (*selector, recorder);
    }

    void TearDown() override
    {
        selector.reset();
        // Destroys the selector first, then pumps messages for up to 2000 ms until no modal
        // component is left, so no dialog from this test outlives the fixture.
        runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000);
    }

    /** Chooses "Save current as..." and waits for the dialog. */
    juce::AlertWindow* openSaveDialog()
    {
        // The save item opens the dialog asynchronously, so the loop runs for up to 5000 ms until
        // a modal component exists.
        Access::menuResult (*selector, PresetSelector::saveAsItemId, {});
        runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 5000);
        // Null when no modal component appeared in time or when it is not an AlertWindow, which
        // the tests then assert against.
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    ZuvoRiserAudioProcessor processor;
    juce::Component window;
    std::unique_ptr<PresetSelector> selector;
    Access::Recorder recorder;
};

TEST_F (PresetSelectorWindowTest, SaveButtonSavesTheTypedName)
{
    auto* dialog = openSaveDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save preset");

    // The spaces are trimmed on save, so the file and the shown name are "Typed Name".
    dialog->getTextEditor ("name")->setText ("  Typed Name ");
    dialog->getButton ("Save")->triggerClick();

    // The save completes through the message loop, so the test waits for the user preset to become
    // active instead of checking at once.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return processor.isUserPresetActive(); }, 5000));
    EXPECT_TRUE (processor.userPresetFolder.getChildFile ("Typed Name.tovalix").existsAsFile());
    EXPECT_EQ (Access::displayedName (*selector), "Typed Name");
    EXPECT_TRUE (runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000));
}

TEST_F (PresetSelectorWindowTest, TheDialogClosesWithTheSelector)
{
    const auto componentsBefore = juce::Desktop::getInstance().getNumComponents();
    ASSERT_NE (openSaveDialog(), nullptr);
    // The open dialog adds exactly one desktop component.
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), componentsBefore + 1);

    // Destroying the selector must take its dialog with it: after 200 ms of messages no modal or
    // extra desktop component remains and nothing was saved.
    selector.reset();
    runMessageLoopFor (200);

    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), componentsBefore);
    EXPECT_FALSE (processor.userPresetFolder.exists());
}
} // namespace
