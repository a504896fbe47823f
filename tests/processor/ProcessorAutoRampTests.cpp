// The auto-ramp inside the processor, driven by a fake play head: its values block by block, the
// bar it starts at, and the exact sample at which it drops, checked against an engine driven by
// hand with the drop sample worked out on paper.
#include "ProcessorTestHost.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace tovalix::test;

struct RampSession
{
    RampSession (double rate, int block, int rampBarsIndex, bool lateSurge)
        : sampleRate (rate), blockSize (block)
    {
        processor.setPlayHead (&playHead);
        prepare (processor, sampleRate, blockSize);
        setParameter (processor, "autoRamp", 1.0f);
        setParameter (processor, "rampBars", static_cast<float> (rampBarsIndex));
        setParameter (processor, "rampCurve", lateSurge ? 1.0f : 0.0f);
    }

    ~RampSession() { processor.setPlayHead (nullptr); }

    /** One block of silence at the play head's position; returns the displayed INTENSITY. */
    float run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        EXPECT_EQ (processCounted (processor, buffer), 0u);
        return processor.displayIntensity.load();
    }

    ZuvoRiserAudioProcessor processor;
    FakePlayHead playHead;
    double sampleRate;
    int blockSize;
};

TEST (ProcessorAutoRamp, ValuesFromTheBarWherePlayStarted)
{
    struct Case
    {
        const char* what;
        int numerator, denominator, rampBarsIndex;
        bool lateSurge;
        std::vector<double> positions; // block starts, in quarter notes
        std::vector<float> expected;
    };

    const Case cases[] = {
        { "4/4, 8 bars, linear, from one beat into bar 2", 4, 4, 1, false,
          { 5.0, 13.0, 20.0, 35.999, 36.0, 40.0 }, { 1.0f / 32, 9.0f / 32, 16.0f / 32, 31.999f / 32, 0.0f, 0.0f } },
        { "4/4, 8 bars, late surge", 4, 4, 1, true,
          { 5.0, 20.0 }, { 1.0f / 1024, 0.25f } },
        { "6/8, 4 bars: twelve quarter notes", 6, 8, 0, false,
          { 4.0, 7.0, 14.5, 15.0 }, { 1.0f / 12, 4.0f / 12, 11.5f / 12, 0.0f } },
        { "3/4, 16 bars", 3, 4, 2, false,
          { 1.5, 25.5 }, { 1.5f / 48, 25.5f / 48 } },
        { "0/4 counts as 4/4", 0, 4, 0, false,
          { 6.0 }, { 2.0f / 16 } },
        { "32 bars from a count-in", 4, 4, 3, false,
          { -3.0, 60.0 }, { 1.0f / 128, 64.0f / 128 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RampSession session (48000.0, 256, c.rampBarsIndex, c.lateSurge);

        for (size_t i = 0; i < c.positions.size(); ++i)
        {
            session.playHead.play (120.0, c.positions[i], c.numerator, c.denominator);
            EXPECT_NEAR (session.run(), c.expected[i], 1.0e-6f) << "at " << c.positions[i];
            EXPECT_TRUE (session.processor.autoRampRunning.load());
        }
    }
}

TEST (ProcessorAutoRamp, StopsAndRestartsWithTheTransport)
{
    RampSession session (44100.0, 128, 0, false);

    session.playHead.play (120.0, 6.0);
    EXPECT_FLOAT_EQ (session.run(), 2.0f / 16);

    // Stopped (a position without a play state, as the standalone shell gives): idle at 0.
    juce::AudioPlayHead::PositionInfo stopped;
    stopped.setTimeInSeconds (3.0);
    session.playHead.position = stopped;
    EXPECT_EQ (session.run(), 0.0f);
    EXPECT_FALSE (session.processor.autoRampRunning.load());

    // No position at all: counts as running, but the ramp has no play state and stays idle.
    session.playHead.position = {};
    EXPECT_EQ (session.run(), 0.0f);
    EXPECT_FALSE (session.processor.autoRampRunning.load());

    // Playing again elsewhere: a new ramp from that bar.
    session.playHead.play (120.0, 41.0);
    EXPECT_FLOAT_EQ (session.run(), 1.0f / 16);

    // The switch off shows the parameter; on again, the ramp starts at the current bar.
    setParameter (session.processor, "autoRamp", 0.0f);
    setParameter (session.processor, "intensity", 0.6f);
    EXPECT_FLOAT_EQ (session.run(), 0.6f);
    EXPECT_FALSE (session.processor.autoRampRunning.load());

    setParameter (session.processor, "autoRamp", 1.0f);
    session.playHead.play (120.0, 50.0);
    EXPECT_FLOAT_EQ (session.run(), 2.0f / 16);
}

TEST (ProcessorAutoRamp, PositionFromTheTimeWhenTheHostGivesNoBeats)
{
    struct Case
    {
        const char* what;
        double ppq, seconds, bpm;
        float expected;
    };

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    const Case cases[] = {
        { "time in seconds at 120", nan, 3.0, 120.0, 6.0f / 16 - 4.0f / 16 },  // ppq 6: bar 2, 2 of 16
        { "time in seconds at 90", inf, 4.0, 90.0, 6.0f / 16 - 4.0f / 16 },    // ppq 6 again
        { "tempo not a number: 120", nan, 2.5, nan, 5.0f / 16 - 4.0f / 16 },   // ppq 5
        { "nothing usable: position 0", nan, nan, 120.0, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RampSession session (48000.0, 64, 0, false);

        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (c.bpm);
        info.setTimeInSeconds (c.seconds);
        info.setPpqPosition (c.ppq);

        session.playHead.position = info;
        EXPECT_FLOAT_EQ (session.run(), c.expected);
    }
}

/** The processor's output against an engine driven by hand: the ramp's value for each block is
    worked out from the positions, and the drop sample from the tempo and the distance to the end.
    A second engine, never cut, shows that the cut is audible in the block where it happens.
*/
struct DropCase
{
    const char* what;
    double sampleRate;
    int blockSize;
    double hostBpm;           // NaN: the host gives no tempo
    int numerator, denominator, rampBarsIndex;
    double rampLength;        // in quarter notes
    double samplesBeforeEnd;  // where the block that holds the end starts, at the ramp's tempo;
                              // a half sample where the position is not exact in binary
    int expectedDrop;         // that block's drop sample; blockSize for no cut
};

void checkDrop (const DropCase& c)
{
    SCOPED_TRACE (c.what);
    RampSession session (c.sampleRate, c.blockSize, c.rampBarsIndex, false);
    auto& processor = session.processor;

    RiserEngine reference, uncut;

    for (auto* engine : { &reference, &uncut })
    {
        engine->setPresetParams (processor.factoryPresets[0].params);
        engine->setIntensity (0.0f);
        engine->setTransportRunning (false);
        engine->prepare (c.sampleRate, 2);
    }

    const bool hostHasTempo = ! std::isnan (c.hostBpm);
    const double rampBpm = hostHasTempo && c.hostBpm > 0.0 ? c.hostBpm : 120.0;
    const double lastStart = c.rampLength - c.samplesBeforeEnd * rampBpm / 60.0 / c.sampleRate;

    // Block starts: the bar line, two on the way up, the one that holds the end, one after.
    const double starts[] = { 0.0, c.rampLength * 0.5, c.rampLength * 0.9, lastStart, c.rampLength + 0.5 };

    juce::Random random (31);
    juce::AudioBuffer<float> buffer, expected, withoutCut;
    buffer.setSize (2, c.blockSize);

    for (const double start : starts)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (true);
        info.setPpqPosition (start);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { c.numerator, c.denominator });

        if (hostHasTempo)
            info.setBpm (c.hostBpm);

        session.playHead.position = info;

        fillNoise (buffer, random);
        expected.makeCopyOf (buffer);
        withoutCut.makeCopyOf (buffer);
        ASSERT_EQ (processCounted (processor, buffer), 0u);

        const float value = start < c.rampLength ? static_cast<float> (start / c.rampLength) : 0.0f;
        const bool endBlock = juce::exactlyEqual (start, lastStart);
        const int drop = endBlock ? c.expectedDrop : c.blockSize;

        for (auto* engine : { &reference, &uncut })
        {
            engine->setAmounts (makeDefaultAmounts());
            engine->tailsRing = false;
            engine->volumeRide = true;

            if (hostHasTempo)
                engine->setTempo (c.hostBpm);

            engine->setPlayPosition (start, true);
            engine->setTransportRunning (true);
            engine->setIntensity (value);
        }

        float* channels[2] = { expected.getWritePointer (0), expected.getWritePointer (1) };
        reference.process (channels, 2, drop);

        if (drop < c.blockSize)
        {
            reference.setIntensity (0.0f);
            float* rest[2] = { channels[0] + drop, channels[1] + drop };
            reference.process (rest, 2, c.blockSize - drop);
        }

        uncut.process (withoutCut.getArrayOfWritePointers(), 2, c.blockSize);

        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ (std::memcmp (buffer.getReadPointer (channel), expected.getReadPointer (channel),
                                    sizeof (float) * static_cast<size_t> (c.blockSize)), 0)
                << "block at " << start << ", channel " << channel;

        EXPECT_FLOAT_EQ (processor.displayIntensity.load(), value) << "block at " << start;

        if (endBlock && drop < c.blockSize)
        {
            EXPECT_NE (std::memcmp (buffer.getReadPointer (0), withoutCut.getReadPointer (0),
                                    sizeof (float) * static_cast<size_t> (c.blockSize)), 0)
                << "the cut made no difference";
        }
    }
}

TEST (ProcessorAutoRamp, DropsAtTheExactSampleOfTheDownbeat)
{
    const double noTempo = std::numeric_limits<double>::quiet_NaN();

    const DropCase cases[] = {
        // 1/64 quarter note before the end at 120 bpm and 48 kHz: 0.0078125 s, 375 samples.
        { "4/4 at 120, 375 samples before the end", 48000.0, 512, 120.0, 4, 4, 0, 16.0, 375.0, 375 },
        { "a fraction past a sample rounds up", 48000.0, 512, 120.0, 4, 4, 0, 16.0, 374.2, 375 },
        { "just under a block away: the last sample", 48000.0, 512, 120.0, 4, 4, 0, 16.0, 511.4, 511 },
        { "less than a sample away: the first sample", 48000.0, 512, 120.0, 4, 4, 0, 16.0, 0.3, 1 },
        { "a whole block away: no cut", 48000.0, 512, 120.0, 4, 4, 0, 16.0, 512.5, 512 },
        { "6/8, 4 bars", 44100.0, 1024, 140.0, 6, 8, 0, 12.0, 699.5, 700 },
        { "8 bars of 7/8", 44100.0, 512, 100.0, 7, 8, 1, 28.0, 63.5, 64 },
        { "no tempo from the host: 120", 44100.0, 256, noTempo, 4, 4, 0, 16.0, 99.5, 100 },
        { "tempo 500: the engine at 300, the end at 500", 96000.0, 512, 500.0, 4, 4, 0, 16.0, 199.5, 200 },
        { "tempo 0: no cut, the next block finishes", 48000.0, 512, 0.0, 4, 4, 0, 16.0, 375.0, 512 },
        // A block of one sample has no place for a cut: the drop comes at the next block's start.
        { "one-sample blocks, the end inside one", 48000.0, 1, 120.0, 4, 4, 0, 16.0, 0.3, 1 },
        { "two-sample blocks, the end half a sample in", 48000.0, 2, 120.0, 4, 4, 0, 16.0, 0.5, 1 },
        { "two-sample blocks, the end one and a half samples in", 48000.0, 2, 120.0, 4, 4, 0, 16.0, 1.5, 1 },
    };

    for (const auto& c : cases)
        checkDrop (c);
}
} // namespace
