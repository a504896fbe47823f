/*
 * Turns per-channel peak magnitudes into a two-bar decibel display. setLevels converts each
 * magnitude to dB, and applyBallistics lets each bar fall at a fixed rate while a peak line is
 * held for a number of updates before it falls too. paint then draws bars, peak lines and scale
 * ticks from the stored dB values. Levels, peaks and hold counters persist between calls, so every
 * rate here is per setLevels call, not per second.
 */
#include "editor/OutputMeter.h"

#include "editor/Painting.h"

#include <algorithm>
#include <cmath>

namespace zuvo
{
namespace
{
    // The bottom of the scale: zero, negative and non-finite magnitudes all read as this value.
    constexpr float floorDb = -48.0f;
    // How many dB the level, and after its hold the peak, drop on each setLevels call.
    constexpr float fallDb = 1.2f;
    constexpr int peakHoldUpdates = 45;
    // A peak line above this level is drawn in the theme's red instead of its text colour.
    constexpr float clipMarkDb = -0.5f;
    constexpr float captionHeight = 16.0f;
    constexpr float inset = 4.0f;
    constexpr float barGap = 3.0f;
    constexpr float tickLength = 3.0f;

    float magnitudeToDb (float magnitude) noexcept
    {
        // A non-finite sample reads as silence: an infinite one would otherwise pin the meter for good.
        if (! std::isfinite (magnitude) || magnitude <= 0.0f)
            return floorDb;

        // Example: 0.5 gives about -6.02 dB, while 0.001 gives -60 and is clamped to -48.
        return std::max (20.0f * std::log10 (magnitude), floorDb);
    }
} // namespace

OutputMeter::OutputMeter()
    : theme (&findGenreTheme ("Classic"))
{
    setInterceptsMouseClicks (false, false);
    setTitle ("Output meter");
}

OutputMeter::~OutputMeter() = default;

void OutputMeter::setLevels (float left, float right)
{
    applyBallistics (0, left);
    applyBallistics (1, right);
    repaint();
}

void OutputMeter::applyBallistics (size_t channel, float magnitude) noexcept
{
    const auto db = magnitudeToDb (magnitude);
    auto& level = levelDb[channel];
    auto& peak = peakDb[channel];
    auto& hold = holdTicks[channel];

    // The bar jumps up at once but falls by at most fallDb per update. At -10 dB followed by
    // silence it shows -11.2, then -12.4.
    level = std::max (level - fallDb, db);

    // Equal readings count as new peaks, so a steady level keeps refilling the hold and its line
    // does not fall.
    if (db >= peak)
    {
        peak = db;
        hold = peakHoldUpdates;
    }
    else
    {
        // Stops at 0 rather than counting down for ever: a falling peak keeps falling either way.
        hold = std::max (hold - 1, 0);

        if (hold == 0)
            peak = std::max (peak - fallDb, floorDb);
    }
}

float OutputMeter::dbToProportion (float db) const
{
    // Linear in dB: -12 dB gives 0.75, -48 dB or less gives 0, and anything above 0 dB is clamped
    // to the top.
    return juce::jlimit (0.0f, 1.0f, (db + 48.0f) / 48.0f);
}

void OutputMeter::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    // The caption takes the bottom 16 pixels, or the whole height when the meter is shorter than
    // that.
    const auto captionH = std::min (height, captionHeight);

    g.setColour (theme->textDim);
    g.setFont (drawing::makeFont (10.0f, true));
    g.drawText ("OUT", juce::Rectangle<float> (0.0f, height - captionH, width, captionH), juce::Justification::centred, false);

    g.setColour (theme->well);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height - captionH, 5.0f);

    const auto barH = std::max (height - captionH - 2.0f * inset, 0.0f);
    // Two bars share the width left after the insets and the gap, so a 28-pixel meter gets (20 -
    // 3) / 2 = 8.5 per bar. The clamps keep sizes from going negative.
    const auto barW = std::max ((std::max (width - 2.0f * inset, 0.0f) - barGap) / 2.0f, 0.0f);
    const auto bottom = barH + inset;

    // The gradient runs from red at the bars' top to green at their bottom, with yellow a quarter
    // of the way down, so only loud bars reach the warm colours.
    juce::ColourGradient levelFill (theme->meterRed, 0.0f, inset, theme->meterGreen, 0.0f, bottom, false);
    levelFill.addColour (0.25, theme->meterYellow);

    for (size_t i = 0; i < 2; ++i)
    {
        const auto x = inset + static_cast<float> (i) * (barW + barGap);

        g.setColour (theme->panel);
        g.fillRoundedRectangle (x, inset, barW, barH, 2.0f);

        // An empty bar has no gradient to speak of; skipping it also keeps the gradient's ends apart.
        if (const auto p = dbToProportion (levelDb[i]); p > 0.0f && barH > 0.0f)
        {
            g.setGradientFill (levelFill);
            g.fillRoundedRectangle (x, bottom - barH * p, barW, barH * p, 2.0f);
        }

        if (const auto q = dbToProportion (peakDb[i]); q > 0.0f)
        {
            g.setColour (peakDb[i] > clipMarkDb ? theme->meterRed : theme->text);
            g.fillRect (x, bottom - barH * q - 1.0f, barW, 2.0f);
        }
    }

    g.setColour (theme->textDim.withAlpha (static_cast<juce::uint8> (128)));

    // The tick marks sit at 1, 0.75, 0.5 and 0.25 of the bar height, on both outer edges.
    for (const auto db : { 0.0f, -12.0f, -24.0f, -36.0f })
    {
        const auto y = juce::roundToInt (bottom - barH * dbToProportion (db));
        g.drawHorizontalLine (y, 0.0f, tickLength);
        g.drawHorizontalLine (y, width - tickLength, width);
    }
}
} // namespace zuvo
