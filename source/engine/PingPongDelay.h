#pragma once

#include "engine/SvfFilters.h"

#include <array>
#include <vector>

/** The length of a DelayDivision in beats (quarter notes): 0.25, 1/3, 0.5, 0.75, 1, 1.5, 2;
    any other value counts as 0.75 ("1/8D").
*/
double delayDivisionBeats (int division) noexcept;

/** 60 / bpm x beats x scale, with bpm limited to [30, 300] (NaN counts as 120) and beats from
    delayDivisionBeats. With scale = the sample rate the result is in samples.
*/
double getSyncedDelayTime (int division, double bpm, double scale) noexcept;

//==============================================================================
/** A stereo delay with ping-pong cross feedback, repeats band-limited to 300 Hz..8 kHz, and
    delay time changes crossfaded over 30 ms.

    The mix scales what enters the lines, the repeats leave at unity, the dry signal is scaled
    by the caller's dryGain.
*/
struct PingPongDelay
{
    double sampleRate = 44100.0;             ///< set by prepare
    int numChannels = 2;                     ///< 1 or 2
    std::array<std::vector<float>, 2> buffers; ///< one line per channel, same power-of-two length
    int mask = 0;                            ///< line length - 1
    int writeIndex = 0;                      ///< slot the next sample is written to
    int samplesWritten = 0;                  ///< samples written since reset, at most the length
    float currentDelay = 0.0f;               ///< delay in samples now read
    float targetDelay = 0.0f;                ///< delay in samples being faded to
    float fadePosition = 0.0f;               ///< 0..1 progress of the time crossfade
    float fadeStep = 0.001f;                 ///< per-sample increment of fadePosition
    bool crossfading = false;                ///< a time crossfade is running
    bool jumpPending = true;                 ///< the next time set jumps without a crossfade
    SvfCoefficients feedbackHighPass;        ///< 300 Hz, q 0.70710677
    SvfCoefficients feedbackLowPass;         ///< 8000 Hz, q 0.70710677
    std::array<SvfState, 4> feedbackStates;  ///< high-pass left, right; low-pass left, right
    float peak = 0.0f;                       ///< largest wet magnitude since the engine zeroed it

    /** Sizes both lines for four seconds (a power of two) and sets the filters; allocates. */
    void prepare (double newSampleRate, int newNumChannels);

    /** Length of each line in samples (0 before prepare). */
    int getLength() const noexcept { return static_cast<int> (buffers[0].size()); }

    /** Silences the unit without touching the lines' memory: taps never read further back than
        what was written since.
    */
    void reset() noexcept;

    /** Sets the delay in samples: the first call after reset jumps, later changes of more than
        half a sample crossfade over 30 ms, and a change during a crossfade waits for its end.
        NaN is ignored.
    */
    void setDelayTime (float samples) noexcept;

    /** The sample delaySamples back on a line, linearly interpolated; 0 for anything not
        written since reset.
    */
    float readTap (int channel, float delaySamples) const noexcept;

    /** One stereo (or, when prepared for one channel, mono: right is left alone) sample. */
    void processSample (float& left, float& right, float mix, float feedback, float pingPong, float dryGain) noexcept;
};
