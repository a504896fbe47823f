#pragma once

/** What the auto-ramp needs to know about the current block's host settings. Built anew for
    every block; not kept.
*/
struct AutoRampSettings
{
    int bars = 8;              ///< ramp length in bars: 4, 8, 16 or 32
    double beatsPerBar = 4.0;  ///< quarter notes per bar, from the host's time signature
    int curve = 0;             ///< 0: linear; 1: late surge (the linear value squared)
};

/** The auto-ramp: INTENSITY rising from 0 to 1 over a number of bars from the bar line where
    playback started, then 0 from the next downbeat on. Lives on the audio thread only.
*/
struct AutoRampState
{
    bool armed = false;    ///< the ramp has fixed its start since playback started
    bool done = false;     ///< the ramp has run its full length; its value is 0
    double startPpq = 0.0; ///< bar line where the ramp started, in quarter notes; valid while armed

    /** The ramp value for a block that starts at ppq (quarter notes), 0 to 1. Arms the ramp on
        the first playing block, restarts it when the host jumps back before its start and
        finishes it at its end. A position that is not finite counts as a stopped host.
    */
    float advance (bool isPlaying, double ppq, const AutoRampSettings& settings) noexcept;

    /** Back to idle: not armed, not done. */
    void clear() noexcept;

    /** Position of the downbeat after the ramp's last bar, in quarter notes; valid while armed. */
    double getEndPpq (const AutoRampSettings& settings) const noexcept;

    /** Quarter notes per bar: the settings' value when above 0, else 4. */
    static double beatsPerBarOf (const AutoRampSettings& settings) noexcept;

    /** The ramp's length in quarter notes: at least one bar. */
    static double lengthInBeats (const AutoRampSettings& settings) noexcept;
};
