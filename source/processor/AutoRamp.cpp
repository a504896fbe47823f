#include "processor/AutoRamp.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Start of the bar that holds ppq; a position less than 1e-9 bar before a bar line counts as on it. */
double barStartOf (double ppq, double beatsPerBar) noexcept
{
    return std::floor (ppq / beatsPerBar + 1.0e-9) * beatsPerBar;
}
} // namespace

double AutoRampState::beatsPerBarOf (const AutoRampSettings& settings) noexcept
{
    return settings.beatsPerBar > 0.0 ? settings.beatsPerBar : 4.0;
}

double AutoRampState::lengthInBeats (const AutoRampSettings& settings) noexcept
{
    return static_cast<double> (std::max (1, settings.bars)) * beatsPerBarOf (settings);
}

double AutoRampState::getEndPpq (const AutoRampSettings& settings) const noexcept
{
    return lengthInBeats (settings) + startPpq;
}

void AutoRampState::clear() noexcept
{
    armed = false;
    done = false;
}

float AutoRampState::advance (bool isPlaying, double ppq, const AutoRampSettings& settings) noexcept
{
    if (! isPlaying || ! std::isfinite (ppq))
    {
        clear();
        return 0.0f;
    }

    const double beatsPerBar = beatsPerBarOf (settings);

    if (! armed)
    {
        armed = true;
        done = false;
        startPpq = barStartOf (ppq, beatsPerBar);
    }

    if (ppq < startPpq - 1.0e-6)
    {
        // The host jumped back before the ramp's start: start again from the bar it landed in.
        startPpq = barStartOf (ppq, beatsPerBar);
        done = false;
    }
    else if (done)
    {
        return 0.0f;
    }

    const double phase = (ppq - startPpq) / lengthInBeats (settings);

    if (phase >= 1.0)
    {
        done = true;
        return 0.0f;
    }

    const float v = phase > 0.0 ? static_cast<float> (phase) : 0.0f;
    return settings.curve == 1 ? v * v : v;
}
