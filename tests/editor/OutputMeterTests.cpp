/*
 * Checks the two-channel output meter: it starts at a −48 dB floor and maps decibels linearly onto
 * bar share. Each update rises at once, falls at most 1.2 dB, and holds the peak for 45 updates
 * before letting it fall. Each case feeds samples through setLevels and then reads per-channel
 * level, peak and hold counters through OutputMeterTestAccess. NaN, infinite and negative inputs
 * count as silence. A picture fixture paints the meter at its 28 × 196 design size into a cleared
 * image and compares pixels with the Classic theme's colours; a last test paints it at odd sizes.
 */
#include "editor/OutputMeter.h"

#include "DisplayWidgetChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zuvo
{
struct OutputMeterTestAccess
{
    // Indexes per-channel arrays, with channel 0 for left and 1 for right, as setLevels fills
    // them.
    static float levelDb (const OutputMeter& m, size_t channel) { return m.levelDb[channel]; }
    static float peakDb (const OutputMeter& m, size_t channel) { return m.peakDb[channel]; }
    static int holdTicks (const OutputMeter& m, size_t channel) { return m.holdTicks[channel]; }
};
} // namespace zuvo

namespace
{
using zuvo::OutputMeter;
using Access = zuvo::OutputMeterTestAccess;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

/** n updates of silence. */
std::vector<float> silence (int n) { return std::vector<float> (static_cast<size_t> (n), 0.0f); }

// Joins sequences, so cases read as a burst followed by runs of silence.
std::vector<float> operator+ (std::vector<float> a, const std::vector<float>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

TEST (OutputMeter, StartsAtTheFloorOnClassicAndLetsClicksThrough)
{
    OutputMeter meter;
    EXPECT_EQ (meter.theme, &zuvo::findGenreTheme ("Classic"));
    tovalix::test::expectDisplayOnly (meter, "Output meter");

    for (size_t c = 0; c < 2; ++c)
    {
        // −48 dB is the floor that both the bar share and the ballistics stop at.
        EXPECT_EQ (Access::levelDb (meter, c), -48.0f);
        EXPECT_EQ (Access::peakDb (meter, c), -48.0f);
        EXPECT_EQ (Access::holdTicks (meter, c), 0);
    }
}

TEST (OutputMeter, DecibelsToBarShare)
{
    const OutputMeter meter;
    // Share is (dB + 48) / 48 clamped to 0..1. For example, −36 gives 12/48 = 0.25, and both
    // infinities clamp.
    const std::pair<float, float> cases[] = {
        { -100.0f, 0.0f }, { -48.0f, 0.0f }, { -36.0f, 0.25f }, { -24.0f, 0.5f },
        { -12.0f, 0.75f }, { -6.0f, 0.875f }, { 0.0f, 1.0f }, { 6.0f, 1.0f }, { -inf, 0.0f }, { inf, 1.0f },
    };

    for (const auto& [db, share] : cases)
        EXPECT_FLOAT_EQ (meter.dbToProportion (db), share) << db << " dB";
}

TEST (OutputMeter, BallisticsAndPeakHold)
{
    struct Case
    {
        const char* what;
        std::vector<float> left; // one value per update; the right channel stays silent
        float level, peak;
        int hold;
    };

    // 20 log10 (0.5) = -6.0206, 20 log10 (0.9) = -0.9151, 20 log10 (2) = +6.0206
    const Case cases[] = {
        { "silence: an equal value renews the hold", silence (3), -48.0f, -48.0f, 45 },
        { "full scale rises at once", { 1.0f }, 0.0f, 0.0f, 45 },
        { "half scale", { 0.5f }, -6.0206f, -6.0206f, 45 },
        { "above full scale", { 2.0f }, 6.0206f, 6.0206f, 45 },
        { "too quiet for the scale", { 1.0e-4f }, -48.0f, -48.0f, 45 },
        { "one fall step", { 1.0f, 0.0f }, -1.2f, 0.0f, 44 },
        { "falls no faster than 1.2 dB", { 1.0f, 0.5f }, -1.2f, 0.0f, 44 },
        { "a smaller drop follows the input", { 0.9f, 0.85f }, -1.4116f, -0.9151f, 44 },
        { "rises at once from a fall", { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.9f }, -0.9151f, 0.0f, 40 },
        { "floor after 40 updates", std::vector<float> { 1.0f } + silence (40), -48.0f, 0.0f, 5 },
        { "peak held for 44 updates", std::vector<float> { 1.0f } + silence (44), -48.0f, 0.0f, 1 },
        { "then falls on the 45th", std::vector<float> { 1.0f } + silence (45), -48.0f, -1.2f, 0 },
        { "and on each update after", std::vector<float> { 1.0f } + silence (47), -48.0f, -3.6f, 0 },
        { "down to the floor", std::vector<float> { 1.0f } + silence (200), -48.0f, -48.0f, 45 },
        { "an equal value renews the hold", std::vector<float> { 0.5f } + silence (30) + std::vector<float> { 0.5f }, -6.0206f, -6.0206f, 45 },
        { "a value under the held peak does not", std::vector<float> { 0.5f } + silence (30) + std::vector<float> { 0.25f }, -12.0412f, -6.0206f, 14 },
        { "a value above the falling peak sets it again", std::vector<float> { 1.0f } + silence (50) + std::vector<float> { 0.5f }, -6.0206f, -6.0206f, 45 },
        { "NaN reads as silence", { 1.0f, nan }, -1.2f, 0.0f, 44 },
        { "infinity reads as silence", { 1.0f, inf }, -1.2f, 0.0f, 44 },
        { "infinity alone cannot pin the meter", std::vector<float> { inf } + silence (50), -48.0f, -48.0f, 45 },
        { "minus infinity and negatives", { 1.0f, -inf, -1.0f }, -2.4f, 0.0f, 43 },
    };

    for (const auto& c : cases)
    {
        // A fresh meter per case, so holds and falls never carry over between cases.
        OutputMeter meter;
        for (auto x : c.left)
            meter.setLevels (x, 0.0f);

        EXPECT_NEAR (Access::levelDb (meter, 0), c.level, 2.0e-3f) << c.what;
        EXPECT_NEAR (Access::peakDb (meter, 0), c.peak, 2.0e-3f) << c.what;
        EXPECT_EQ (Access::holdTicks (meter, 0), c.hold) << c.what;
        EXPECT_EQ (Access::levelDb (meter, 1), -48.0f) << c.what;
        EXPECT_EQ (Access::peakDb (meter, 1), -48.0f) << c.what;
    }
}

TEST (OutputMeter, PeakStaysPutWhileTheLevelHolds)
{
    OutputMeter meter;
    for (int i = 0; i < 200; ++i)
    {
        meter.setLevels (0.7f, 0.25f);
        // The same level each update counts as an equal peak, so the hold never gets below 45.
        ASSERT_EQ (Access::holdTicks (meter, 0), 45);
        ASSERT_EQ (Access::holdTicks (meter, 1), 45);
    }

    // 20 log10 (0.7) = −3.098.
    EXPECT_NEAR (Access::peakDb (meter, 0), -3.098f, 1.0e-3f);
    EXPECT_NEAR (Access::levelDb (meter, 1), -12.0412f, 1.0e-3f);
}

/** The meter at its design size, painted into a fresh image. */
struct OutputMeterPicture : ::testing::Test
{
    OutputMeter meter;
    const zuvo::GenreTheme& theme = zuvo::findGenreTheme ("Classic");

    OutputMeterPicture() { meter.setSize (28, 196); }

    juce::Image paint()
    {
        // The last argument clears the image, so pixels the meter leaves untouched stay fully
        // transparent, which the caption count relies on.
        juce::Image image (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        meter.paint (g);
        return image;
    }

    // A per-channel tolerance absorbs rounding in gradients and blended tick colours.
    static void expectColour (juce::Colour actual, juce::Colour expected, int tolerance, const char* what)
    {
        EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << what;
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << what;
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << what;
        EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), tolerance) << what;
    }
};

TEST_F (OutputMeterPicture, SilenceShowsEmptyTracksTicksAndCaption)
{
    const auto image = paint();

    // The track runs from y 4 to y 176, 172 rows, so each 12 dB is 43 rows and y 177 already shows
    // the well.
    expectColour (image.getPixelAt (8, 100), theme.panel, 0, "left track");
    expectColour (image.getPixelAt (20, 100), theme.panel, 0, "right track");
    expectColour (image.getPixelAt (13, 100), theme.well, 0, "gap between the bars");
    expectColour (image.getPixelAt (8, 177), theme.well, 0, "below the track");

    // Ticks at 0, -12, -24 and -36 dB: rows 4, 47, 90 and 133, three pixels at each edge.
    const auto tick = theme.well.overlaidWith (theme.textDim.withAlpha (static_cast<juce::uint8> (128)));
    for (int y : { 47, 90, 133 })
        for (int x : { 0, 1, 2, 25, 26, 27 })
        {
            expectColour (image.getPixelAt (x, y), tick, 2, (juce::String ("tick ") + juce::String (x) + "," + juce::String (y)).toRawUTF8());
            expectColour (image.getPixelAt (x, y + 1), theme.well, 2, (juce::String ("below tick ") + juce::String (x) + "," + juce::String (y)).toRawUTF8());
        }
    expectColour (image.getPixelAt (3, 47), theme.well, 0, "beside a tick");

    // Counts non-transparent pixels in the 16 rows under the well, where the caption is drawn.
    int captionPixels = 0;
    for (int y = 180; y < 196; ++y)
        for (int x = 0; x < 28; ++x)
            captionPixels += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (captionPixels, 20) << "\"OUT\" beneath the well";
}

TEST_F (OutputMeterPicture, FullScaleFillsTheBarWithGradientAndRedPeak)
{
    meter.setLevels (1.0f, 0.0f);
    const auto image = paint();

    // The peak line, 2 pixels centred on the top of the bar (y 3 to 5).
    expectColour (image.getPixelAt (8, 3), theme.meterRed, 0, "clip mark");
    // Yellow a quarter of the way down (y 47), green at the bottom.
    expectColour (image.getPixelAt (8, 47), theme.meterYellow, 6, "yellow stop");
    expectColour (image.getPixelAt (8, 175), theme.meterGreen, 6, "bottom");
    expectColour (image.getPixelAt (20, 100), theme.panel, 0, "silent right track");
}

TEST_F (OutputMeterPicture, PeakBelowTheClipMarkUsesTheTextColour)
{
    // 0.915/48 × 172 ≈ 3.28 rows below y 4, so the 2-pixel line spans 6.28 to 8.28 and covers row
    // 7.
    meter.setLevels (0.9f, 0.0f); // -0.915 dB: line from y 6.28 to 8.28
    auto image = paint();
    expectColour (image.getPixelAt (8, 7), theme.text, 0, "peak line");

    // A low level shows only green; the track shows above it.
    for (int i = 0; i < 60; ++i)
        meter.setLevels (0.01f, 0.0f); // -40 dB: 1/6 of the bar
    image = paint();
    expectColour (image.getPixelAt (8, 170), theme.meterGreen, 12, "low level");
    expectColour (image.getPixelAt (8, 100), theme.panel, 0, "above a low level");
}

TEST (OutputMeterPaint, PaintsAtAnySizeWithoutFaults)
{
    for (const auto& size : { juce::Point<int> { 0, 0 }, { 1, 1 }, { 5, 10 }, { 10, 30 }, { 11, 24 }, { 28, 196 }, { 56, 392 } })
    {
        OutputMeter meter;
        meter.setSize (size.x, size.y);
        meter.setLevels (2.0f, 0.5f);

        // The image is kept at least 1 × 1 while the meter itself may be 0 × 0.
        juce::Image image (juce::Image::ARGB, std::max (size.x, 1), std::max (size.y, 1), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        meter.paint (g);
    }
}
} // namespace
