/*
 * Checks the genre theme table: each row's name, tagline, colours and shape numbers against an
 * expected table in genre order, and name lookup that ignores case and otherwise falls back to the
 * Classic row. The rows must keep their addresses, because displays hold plain pointers to the
 * theme they show.
 */
#include "editor/GenreTheme.h"
#include "presets/PresetModel.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
using zuvo::findGenreTheme;
using zuvo::GenreTheme;
using zuvo::getGenreThemes;

// Colours are stored in the form juce::Colour::getARGB returns, so each field compares as a whole
// word.
struct ThemeRow
{
    const char* name;
    const char* tagline;
    std::uint32_t bgTop, bgBottom, panel, outline, well, text, textDim, accent, accent2, energyLow, energyHigh;
    int ringShape, particleStyle;
};

// The palette as the designers handed it over, row by row.
constexpr ThemeRow expectedRows[] = {
    { "Classic", "from nothing to too much.",
      0xff221a3d, 0xff120d22, 0xff2d2350, 0xff3d3168, 0xff1a1430, 0xfff4eefe, 0xff9d92c2, 0xffff5fa2, 0xffffb547, 0xffffd84d, 0xffff8a3d, 0, 0 },
    { "House", "four on the floor, hands in the air.",
      0xff2b1a12, 0xff140b07, 0xff3a2418, 0xff553522, 0xff1f120b, 0xfffff1e6, 0xffc7a48c, 0xffffb000, 0xffff5e3a, 0xffffe08a, 0xffff9a3c, 0, 0 },
    { "Techno", "warehouse pressure. no mercy.",
      0xff1a1a1d, 0xff0b0b0c, 0xff26262b, 0xff3a3a42, 0xff111113, 0xfff0f0f0, 0xff8e8e98, 0xffd8d8de, 0xffff2d2d, 0xffcfd3da, 0xffff4a4a, 1, 2 },
    { "Trance", "hands up. eyes closed. here it comes.",
      0xff10183a, 0xff070b1c, 0xff1c2856, 0xff2a3a78, 0xff0b1230, 0xffeef4ff, 0xff8fa3d9, 0xff39d0ff, 0xffb46bff, 0xff9fe8ff, 0xffd39bff, 0, 1 },
    { "Dubstep", "brace for the wub.",
      0xff141c10, 0xff080c06, 0xff22301a, 0xff334827, 0xff0d140a, 0xfff0ffe6, 0xff9cb58a, 0xff9dff3a, 0xffc13bff, 0xffb6ff6a, 0xffe05cff, 2, 2 },
    { "Drum & Bass", "174 and climbing.",
      0xff0f1d1d, 0xff060d0d, 0xff183030, 0xff234646, 0xff0a1717, 0xffe8fffc, 0xff84b3ad, 0xff00e0c6, 0xffffd400, 0xff7ff5e6, 0xffffd84d, 3, 1 },
    { "Future Bass", "big chords, bigger feelings.",
      0xff2a1838, 0xff170c22, 0xff3b2550, 0xff53356e, 0xff1f1230, 0xfffff0fb, 0xffc3a3d6, 0xffff8ad8, 0xff8ae0ff, 0xffffc6ec, 0xffff7bc8, 0, 3 },
};

TEST (GenreTheme, TableHoldsEveryThemeWithItsColoursInGenreOrder)
{
    const auto& themes = getGenreThemes();
    // The table must have the same number of rows as the expected list, and rows are matched by
    // position.
    ASSERT_EQ (themes.size(), std::size (expectedRows));

    for (size_t i = 0; i < themes.size(); ++i)
    {
        const auto& t = themes[i];
        const auto& e = expectedRows[i];
        SCOPED_TRACE (e.name);

        EXPECT_EQ (t.name, juce::String (e.name));
        // The row order must match getGenreNames, since the genre menu's ids are positions in that
        // list.
        EXPECT_EQ (t.name, getGenreNames()[static_cast<int> (i)]);
        EXPECT_EQ (t.tagline, juce::String (e.tagline));

        const std::pair<juce::Colour, std::uint32_t> colours[] = {
            { t.bgTop, e.bgTop }, { t.bgBottom, e.bgBottom }, { t.panel, e.panel }, { t.outline, e.outline },
            { t.well, e.well }, { t.text, e.text }, { t.textDim, e.textDim }, { t.accent, e.accent },
            { t.accent2, e.accent2 }, { t.energyLow, e.energyLow }, { t.energyHigh, e.energyHigh },
            // the four colours every theme shares
            { t.onAccent, 0xff24152eu }, { t.meterGreen, 0xff5be0b3u }, { t.meterYellow, 0xffffd84du },
            { t.meterRed, 0xffff4d6du },
        };

        // The index c in the message is the field's position in the list above, which identifies
        // which colour differs.
        for (size_t c = 0; c < std::size (colours); ++c)
            EXPECT_EQ (colours[c].first.getARGB(), colours[c].second) << "colour field " << c;

        EXPECT_EQ (t.ringShape, e.ringShape);
        EXPECT_EQ (t.particleStyle, e.particleStyle);
    }
}

TEST (GenreTheme, LookUpIgnoresCaseAndFallsBackToClassic)
{
    struct Case
    {
        const char* query;
        int expectedRow;
    };

    // Row numbers are positions in expectedRows. Matching ignores case only, so a spelling
    // variant, an empty name, an unknown genre or a leading space all fall back to row 0.
    const Case cases[] = {
        { "Techno", 2 },
        { "techno", 2 },
        { "TECHNO", 2 },
        { "Drum & Bass", 5 },
        { "drum & bass", 5 },
        { "Drum and Bass", 0 },
        { "Future Bass", 6 },
        { "Classic", 0 },
        { "", 0 },
        { "Polka", 0 },
        { " House", 0 }, // no trimming: the genre names come from the bank verbatim
    };

    const auto& themes = getGenreThemes();

    for (const auto& c : cases)
        EXPECT_EQ (&findGenreTheme (c.query), &themes[static_cast<size_t> (c.expectedRow)]) << '"' << c.query << '"';
}

TEST (GenreTheme, RowsKeepTheirAddressAcrossLookUps)
{
    const GenreTheme* first = &findGenreTheme ("Trance");
    // Repeated lookups, in any case, return the same row object rather than a copy.
    EXPECT_EQ (first, &findGenreTheme ("Trance"));
    EXPECT_EQ (first, &findGenreTheme ("TRANCE"));
    EXPECT_EQ (&getGenreThemes(), &getGenreThemes());
}
} // namespace
