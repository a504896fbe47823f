#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A host's transport in 4/4 at a steady tempo: playing from a position, or standing there. */
class SteadyTransport final : public juce::AudioPlayHead
{
public:
    explicit SteadyTransport (double tempo) noexcept : bpm (tempo) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }

    /** Moves the position on by a number of samples, whether playing or not. */
    void move (int samples, double sampleRate) noexcept { ppq += samples * bpm / 60.0 / sampleRate; }

    const double bpm;
    bool playing = true;
    double ppq = 0.0;
};
