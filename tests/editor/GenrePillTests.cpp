/*
 * Tests GenrePill, which shows the current theme's name and offers a popup menu of the seven
 * genres. A menu id chosen in handleGenreChosen is a 1-based index into the genre names and makes
 * the processor load that genre's first factory preset in bank order. Ids outside 1 to 7, and
 * genres without presets, leave the processor unchanged. GenrePillTestAccess reaches the private
 * createMenu so the menu can be read without showing it.
 */
#include "editor/GenrePill.h"
#include "EditorTestProcessor.h"
#include "MenuWalker.h"

#include "PaintAtSizes.h"
#include "PixelChecks.h"

#include <gtest/gtest.h>

namespace zuvo
{
struct GenrePillTestAccess
{
    static juce::PopupMenu menu (const GenrePill& pill) { return pill.createMenu(); }
};
} // namespace zuvo

namespace
{
using zuvo::findGenreTheme;
using zuvo::GenrePill;
using Access = zuvo::GenrePillTestAccess;
using namespace tovalix::test;

class GenrePillTest : public ::testing::Test, private CleanHome
{
protected:
    ZuvoRiserAudioProcessor processor;
    GenrePill pill { processor };

    // The bounds give the pill its 138 × 26 size at a fixed place.
    void SetUp() override { pill.setBounds (352, 14, 138, 26); }
};

TEST_F (GenrePillTest, StartsOnClassicWithItsTitleAndCursor)
{
    EXPECT_EQ (pill.theme, &findGenreTheme ("Classic"));
    EXPECT_EQ (pill.getTitle(), "Genre");
    EXPECT_EQ (pill.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (GenrePillTest, MenuListsTheSevenGenresUnderItsHeaderAndTicksTheShownOne)
{
    const juce::StringArray genres { "Classic", "House", "Techno", "Trance", "Dubstep", "Drum & Bass", "Future Bass" };

    for (const auto& shown : genres)
    {
        pill.theme = &findGenreTheme (shown);
        const auto entries = describeMenu (Access::menu (pill));

        // Eight entries: the section header followed by the seven genres, with ids 1 to 7 in the
        // order of the list.
        ASSERT_EQ (entries.size(), 8u);
        EXPECT_TRUE (entries[0].sectionHeader);
        EXPECT_EQ (entries[0].text, "Genre (loads its first preset)");

        for (int i = 0; i < genres.size(); ++i)
        {
            const auto& entry = entries[static_cast<size_t> (i + 1)];
            EXPECT_EQ (entry.text, genres[i]);
            EXPECT_EQ (entry.id, i + 1);
            EXPECT_TRUE (entry.enabled);
            EXPECT_EQ (entry.ticked, genres[i] == shown) << genres[i] << " while showing " << shown;
        }
    }
}

TEST_F (GenrePillTest, ChoosingAGenreSelectsItsFirstFactoryPresetInBankOrder)
{
    const auto& genres = getGenreNames();

    for (int i = 0; i < genres.size(); ++i)
    {
        const auto expected = presetsOfGenre (processor.factoryPresets, genres[i]);
        ASSERT_FALSE (expected.empty()) << genres[i];

        // Selecting the last factory preset first ensures each choice must visibly move the
        // current preset.
        processor.selectFactoryPreset (static_cast<int> (processor.factoryPresets.size()) - 1);
        pill.handleGenreChosen (i + 1);

        EXPECT_EQ (processor.getCurrentPresetIndex(), expected.front()) << genres[i];
        EXPECT_EQ (processor.getActivePresetGenre(), genres[i]);
    }
}

TEST_F (GenrePillTest, ChoosingTheShownGenreAgainEndsAUserPreset)
{
    UserPreset mine;
    mine.name = "Mine";
    mine.genre = "Techno";
    processor.loadUserPreset (mine);
    ASSERT_TRUE (processor.isUserPresetActive());

    // Id 3 is Techno, the genre of the active user preset. Choosing it still loads the factory
    // preset and ends the user preset.
    pill.handleGenreChosen (3);

    EXPECT_FALSE (processor.isUserPresetActive());
    EXPECT_EQ (processor.getCurrentPresetIndex(), presetsOfGenre (processor.factoryPresets, "Techno").front());
}

TEST_F (GenrePillTest, DismissedOrUnknownResultsChangeNothing)
{
    processor.selectFactoryPreset (5);
    UserPreset mine;
    mine.name = "Mine";
    processor.loadUserPreset (mine);

    // 0 covers a dismissed menu, -1 a negative id, and 8 the first id past the seven genres.
    for (const auto result : { 0, -1, 8, 100, 20001 })
    {
        pill.handleGenreChosen (result);
        EXPECT_TRUE (processor.isUserPresetActive()) << result;
        EXPECT_EQ (processor.getCurrentPresetIndex(), 5) << result;
    }
}

TEST (GenrePillBank, AGenreWithoutFactoryPresetsChangesNothing)
{
    clearTemporaryHome();
    // This bank holds only Classic presets, the second spelled in lower case.
    BankProcessor processor ({ makePreset ("Classic Lift", "Classic"), makePreset ("Other Lift", "classic") });
    GenrePill pill (processor);

    processor.selectFactoryPreset (1);
    pill.handleGenreChosen (2); // House: not in this bank
    EXPECT_EQ (processor.getCurrentPresetIndex(), 1);

    pill.handleGenreChosen (1); // Classic, matched ignoring case
    // Both presets match Classic ignoring case, and the earlier one in bank order, index 0, wins.
    EXPECT_EQ (processor.getCurrentPresetIndex(), 0);
}

// The label is the theme's name in capitals: names that differ only in case paint alike, a
// different name does not.
TEST_F (GenrePillTest, TheLabelIsTheGenreInCapitals)
{
    const auto& d = findGenreTheme ("Drum & Bass");
    const auto themeNamed = [&d] (const char* name)
    {
        // Every field except the name is copied from Drum & Bass, so the painted label is the only
        // thing that can differ.
        return zuvo::GenreTheme (name, d.tagline, d.bgTop, d.bgBottom, d.panel, d.outline, d.well, d.text, d.textDim, d.accent,
                                 d.accent2, d.energyLow, d.energyHigh, d.ringShape, d.particleStyle);
    };

    const auto paintedWith = [this] (const zuvo::GenreTheme& theme)
    {
        pill.theme = &theme;
        // Snapshots are taken at scale 2, so small differences in the letters still change whole
        // pixels.
        return pill.createComponentSnapshot (pill.getLocalBounds(), true, 2.0f);
    };

    const auto shown = paintedWith (d);
    const auto capitals = themeNamed ("DRUM & BASS"), small = themeNamed ("drum & bass"), other = themeNamed ("DRUM & BASE");

    EXPECT_EQ (maxChannelDifference (shown, paintedWith (capitals)), 0);
    EXPECT_EQ (maxChannelDifference (shown, paintedWith (small)), 0);
    // A threshold of 100 requires a clearly visible change from the one differing letter, not just
    // rounding noise.
    EXPECT_GT (maxChannelDifference (shown, paintedWith (other)), 100);
}

TEST_F (GenrePillTest, PaintsTheGenreAtAnySizeWithoutComplaint)
{
    // The sizes include zero and a few pixels as well as the normal size.
    tovalix::test::paintAtSizes (pill, { juce::Point<int> (138, 26), juce::Point<int> (0, 0), juce::Point<int> (4, 2) });
}
} // namespace
