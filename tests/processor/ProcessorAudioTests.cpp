// Audio through the processor as hosts run it: sample rates, block sizes and layouts, automation
// every 32 samples, programs switched while playing, and never an allocation on the audio thread.
#include "ProcessorTestHost.h"

#include <gtest/gtest.h>

namespace
{
using namespace tovalix::test;

/** A host session: the processor in a layout, prepared, with a playing transport. */
struct Session
{
    // Attaches the play head before the layout and prepare calls, then starts the fake transport
    // at 128 bpm from quarter note 0.
    Session (int inputs, int outputs, double rate, int preparedBlock)
        : sampleRate (rate)
    {
        processor.setPlayHead (&playHead);
        // A layout the processor refuses is reported as a failure, but the session is still
        // prepared and used, so the case's later expectations also run.
        EXPECT_TRUE (setLayout (processor, inputs, outputs));
        prepare (processor, sampleRate, preparedBlock);
        playHead.play (128.0, 0.0);
    }

    // Members are destroyed in reverse order, so playHead goes before processor; clearing the
    // pointer here keeps the processor from holding the address of a destroyed play head while it
    // is torn down.
    ~Session() { processor.setPlayHead (nullptr); }

    /** One block of noise through the processor; returns the allocations made. */
    std::size_t run (juce::AudioBuffer<float>& buffer)
    {
        // Fresh noise each block replaces what the previous block produced, so output is never fed
        // back in as input.
        fillNoise (buffer, random);
        const auto allocations = processCounted (processor, buffer);
        // The transport moves by the block's length after processing, so the next block sees the
        // position right after this one; 512 samples at 48 kHz move it about 10.7 ms.
        playHead.advance (buffer.getNumSamples(), sampleRate);
        return allocations;
    }

    ZuvoRiserAudioProcessor processor;
    FakePlayHead playHead;
    // A fixed seed makes the noise, and so any failure, repeat from run to run.
    juce::Random random { 42 };
    double sampleRate;
};

TEST (ProcessorAudio, EveryRateBlockSizeAndLayoutGivesCleanOutput)
{
    struct Layout
    {
        int inputs, outputs;
    };

    // Every session is prepared for 512 samples, yet blocks of 1024 and 3000 are also pushed
    // through, so blocks larger than the prepared size are part of the test.
    constexpr int preparedBlock = 512;

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto layout : { Layout { 1, 1 }, Layout { 1, 2 }, Layout { 2, 2 } })
            for (const int block : { 1, 32, 64, 512, 1024, 3000 })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, " << layout.inputs << " in " << layout.outputs
                                                 << " out, blocks of " << block);
                // A new session per combination, so no state carries from one rate, layout or
                // block size into the next.
                Session session (layout.inputs, layout.outputs, rate, preparedBlock);

                // "Warehouse Siren" has noise, drive, stutter and pitch: most of the chain works.
                setParameter (session.processor, "preset", 11.0f);
                setParameter (session.processor, "intensity", 0.85f);
                setParameter (session.processor, "tailsRing", 1.0f);

                juce::AudioBuffer<float> buffer (layout.outputs, block);
                // About half a second of audio, but at least four blocks: at 44100 Hz with
                // 3000-sample blocks, 22050 / 3000 is 7 by integer division, while 1-sample blocks
                // at that rate give 22050 blocks.
                const int blocks = std::max (4, static_cast<int> (rate / 2.0) / block);
                std::size_t allocations = 0;
                int abnormal = 0;
                float loudest = 0.0f;

                for (int b = 0; b < blocks; ++b)
                {
                    allocations += session.run (buffer);
                    abnormal += countAbnormalSamples (buffer);
                    // The magnitude spans every channel of the buffer, so one loud channel is
                    // enough to raise the peak.
                    loudest = std::max (loudest, buffer.getMagnitude (0, block));
                }

                EXPECT_EQ (allocations, 0u);
                EXPECT_EQ (abnormal, 0);
                // The peak must stay within full scale and be above zero, so a silent output does
                // not pass as clean.
                EXPECT_LE (loudest, 1.0f);
                EXPECT_GT (loudest, 0.0f);
            }
}

TEST (ProcessorAudio, IntensityZeroPassesAudioBitIdentical)
{
    struct Layout
    {
        int inputs, outputs;
    };

    for (const auto layout : { Layout { 1, 1 }, Layout { 1, 2 }, Layout { 2, 2 } })
        for (const int block : { 1, 64, 1024 })
        {
            SCOPED_TRACE (testing::Message() << layout.inputs << " in " << layout.outputs << " out, blocks of " << block);
            // Nothing sets a parameter here, so the processor runs at its defaults, and the test
            // requires those to leave the audio unchanged to the bit.
            Session session (layout.inputs, layout.outputs, 48000.0, 512);

            juce::AudioBuffer<float> buffer (layout.outputs, block);

            for (int b = 0; b < 20; ++b)
            {
                fillNoise (buffer, session.random);

                // For mono to stereo only channel 0 carries input, and the expected second channel
                // is a copy of the first, so the mono input must reach both outputs unchanged.
                if (layout.inputs == 1 && layout.outputs == 2)
                    buffer.clear (1, 0, block); // what a host leaves in an output without an input

                // The expected copy is taken before processing, since processing works in place on
                // buffer.
                juce::AudioBuffer<float> expected (buffer);

                if (layout.inputs == 1 && layout.outputs == 2)
                    expected.copyFrom (1, 0, expected, 0, 0, block);

                EXPECT_EQ (processCounted (session.processor, buffer), 0u);

                // memcmp compares bit patterns, so any change counts, even one float equality
                // would accept, such as -0 against +0; ASSERT ends the case at the first differing
                // channel.
                for (int channel = 0; channel < layout.outputs; ++channel)
                    ASSERT_EQ (std::memcmp (buffer.getReadPointer (channel), expected.getReadPointer (channel),
                                            sizeof (float) * static_cast<size_t> (block)), 0)
                        << "block " << b << ", channel " << channel;
            }
        }
}

TEST (ProcessorAudio, ChannelsBeyondTheLayoutOrTheBufferAreLeftAlone)
{
    struct Case
    {
        const char* what;
        int inputs, outputs, bufferChannels;
    };

    // Only channels from the output count up to the buffer's channel count are compared, so in the
    // last three cases that loop runs zero times and the case checks only that a short or empty
    // buffer allocates nothing and leaves no abnormal samples.
    const Case cases[] = {
        { "more buffer channels than outputs", 2, 2, 4 },
        { "mono to stereo with a one-channel buffer", 1, 2, 1 },
        { "stereo with a one-channel buffer", 2, 2, 1 },
        { "a buffer without channels", 2, 2, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Session session (c.inputs, c.outputs, 48000.0, 256);
        setParameter (session.processor, "intensity", 0.9f);

        juce::AudioBuffer<float> buffer (c.bufferChannels, 256);

        for (int b = 0; b < 10; ++b)
        {
            fillNoise (buffer, session.random);
            // The input is copied before processing so the channels past the outputs can be
            // compared against what went in.
            juce::AudioBuffer<float> input (buffer);
            EXPECT_EQ (processCounted (session.processor, buffer), 0u);
            EXPECT_EQ (countAbnormalSamples (buffer), 0);

            for (int channel = c.outputs; channel < c.bufferChannels; ++channel)
                ASSERT_EQ (std::memcmp (buffer.getReadPointer (channel), input.getReadPointer (channel), sizeof (float) * 256), 0)
                    << "channel " << channel;
        }
    }
}

TEST (ProcessorAudio, OutputPeaksFollowTheMeasuredChannels)
{
    struct Case
    {
        int inputs, outputs;
    };

    for (const auto c : { Case { 1, 1 }, Case { 1, 2 }, Case { 2, 2 } })
    {
        Session session (c.inputs, c.outputs, 44100.0, 128);
        juce::AudioBuffer<float> buffer (c.outputs, 128);
        // Silence with single impulses makes each expected peak exactly an impulse's magnitude,
        // given the default settings pass audio through unchanged.
        buffer.clear();
        buffer.setSample (0, 10, 0.25f);

        // Channel 1 gets its own impulse only with two inputs; in the other cases its peak is
        // expected to come from channel 0's 0.25.
        if (c.outputs > 1 && c.inputs > 1)
            buffer.setSample (1, 20, -0.75f);

        EXPECT_EQ (processCounted (session.processor, buffer), 0u);

        // A mono output feeds both entries from channel 0; a mono input feeds both channels.
        const float right = c.outputs == 1 || c.inputs == 1 ? 0.25f : 0.75f;
        EXPECT_FLOAT_EQ (session.processor.readAndResetPeak (0), 0.25f);
        // Entry 5 is expected to report the second peak and entry -2 to report 0, so out-of-range
        // indices are pinned down here too.
        EXPECT_FLOAT_EQ (session.processor.readAndResetPeak (5), right);
        EXPECT_EQ (session.processor.readAndResetPeak (-2), 0.0f);

        // An empty block keeps both peaks.
        juce::AudioBuffer<float> empty (c.outputs, 0);
        // The reads above reset the peaks, so the buffer, which still holds the 0.25 impulse, is
        // processed again to set them before the empty block.
        processCounted (session.processor, buffer);
        processCounted (session.processor, empty);
        EXPECT_FLOAT_EQ (session.processor.readAndResetPeak (0), 0.25f);
    }
}

TEST (ProcessorAudio, AutomationEverySubBlockStaysFiniteAndBounded)
{
    Session session (2, 2, 48000.0, 512);
    juce::Random random (1234);
    // A separate generator draws the parameter values, so the noise from session.random stays the
    // same sequence however many values are drawn.
    const auto& list = session.processor.getParameters();

    juce::AudioBuffer<float> buffer (2, 512);
    std::size_t allocations = 0;
    int abnormal = 0;
    float loudest = 0.0f;

    for (int b = 0; b < 400; ++b)
    {
        fillNoise (buffer, session.random);

        // 512 / 32 gives 16 sub-blocks per block, each after a fresh set of values: 6400 changes
        // of every parameter over about 4.3 s at 48 kHz.
        for (int start = 0; start < buffer.getNumSamples(); start += 32)
        {
            // setValueNotifyingHost takes normalised values, so each nextFloat in [0, 1) lands in
            // every parameter's range, the preset choice and the switches included.
            for (auto* p : list)
                p->setValueNotifyingHost (random.nextFloat());

            // Most of the time at full tilt, so that the effects, not the idle path, get tested.
            if (random.nextFloat() < 0.7f)
                setParameter (session.processor, "intensity", 0.5f + 0.5f * random.nextFloat());

            // This JUCE constructor refers to the existing channel data at offset start instead of
            // copying it, so processing the sub-block writes straight into buffer.
            juce::AudioBuffer<float> sub (buffer.getArrayOfWritePointers(), 2, start, 32);
            allocations += processCounted (session.processor, sub);
        }

        // The play head moves once per 512 samples, so all 16 sub-blocks of one block are handed
        // the same position.
        session.playHead.advance (512, 48000.0);
        abnormal += countAbnormalSamples (buffer);
        loudest = std::max ({ loudest, buffer.getMagnitude (0, 0, 512), buffer.getMagnitude (1, 0, 512) });
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (abnormal, 0);
    EXPECT_LE (loudest, 1.0f);
}

TEST (ProcessorAudio, SwitchingProgramsWhileProcessing)
{
    Session session (2, 2, 44100.0, 256);
    auto& processor = session.processor;
    setParameter (processor, "intensity", 0.7f);

    // Asserted rather than expected, since the loop below indexes factoryPresets with every
    // program number.
    ASSERT_EQ (processor.getNumPrograms(), 26);

    for (int i = 0; i < processor.getNumPrograms(); ++i)
        EXPECT_EQ (processor.getProgramName (i), processor.factoryPresets[static_cast<size_t> (i)].name);

    // Out-of-range indices are expected to give a name rather than fail: -1 yields "Classic Lift",
    // 1000 the last factory name.
    EXPECT_EQ (processor.getProgramName (-1), "Classic Lift");
    EXPECT_EQ (processor.getProgramName (1000), processor.factoryPresets.back().name);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::Random random (99);
    std::size_t allocations = 0;
    int abnormal = 0;

    for (int b = 0; b < 300; ++b)
    {
        // nextInt picks 0 to 25, so re-selecting the current program is also tried.
        const int program = random.nextInt (processor.getNumPrograms());
        processor.setCurrentProgram (program);
        EXPECT_EQ (processor.getCurrentProgram(), program);

        allocations += session.run (buffer);
        abnormal += countAbnormalSamples (buffer);
        // The engine must hold the chosen program's block right after the block in which it was
        // selected; ASSERT stops at the first program that lags.
        ASSERT_TRUE (sameBlock (engineBlock (processor), processor.factoryPresets[static_cast<size_t> (program)].params))
            << "program " << program;

        // Now and then a user preset in between, handed over through the queue.
        if (b % 7 == 3)
        {
            // With b % 7 == 3 this happens 43 times in 300 blocks (b = 3, 10, ..., 297), each with
            // an extra block, and the next iteration's program change replaces the user preset
            // again.
            const auto user = makeUserPreset (processor, program, "Mine", 0.123f);
            processor.loadUserPreset (user);
            allocations += session.run (buffer);
            ASSERT_TRUE (sameBlock (engineBlock (processor), user.params));
            EXPECT_TRUE (processor.isUserPresetActive());
        }
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (abnormal, 0);
}

// The preset parameter moved by the host reloads the factory preset; a raised request for the
// same preset reloads it once more.
TEST (ProcessorAudio, FactoryHandOverFollowsTheParameterAndTheRequest)
{
    Session session (2, 2, 48000.0, 64);
    auto& processor = session.processor;
    juce::AudioBuffer<float> buffer (2, 64);

    const auto user = makeUserPreset (processor, 2, "Mine", 0.321f);
    processor.loadUserPreset (user);
    session.run (buffer);
    ASSERT_TRUE (sameBlock (engineBlock (processor), user.params));

    // Host automation: the factory block and the factory state, the user preset still held.
    setParameter (processor, "preset", 9.0f);
    // run returns the block's allocation count.
    EXPECT_EQ (session.run (buffer), 0u);
    EXPECT_TRUE (sameBlock (engineBlock (processor), processor.factoryPresets[9].params));
    EXPECT_FALSE (processor.isUserPresetActive());
    EXPECT_EQ (processor.getActivePresetName(), processor.factoryPresets[9].name);

    // A new factory preset chosen: the next block hands it over as the index moved, and the block
    // after it once more for the raised request, which starts the engine's morph again.
    setParameter (processor, "intensity", 0.8f);

    // Ten blocks at the new intensity pass before the preset change, so the change does not land
    // on the first block after the automation.
    for (int b = 0; b < 10; ++b)
        session.run (buffer);

    processor.selectFactoryPreset (14);
    session.run (buffer);
    const float firstMorph = RiserEngineProbe::morph (ZuvoRiserAudioProcessorProbe::engine (processor));
    session.run (buffer);
    const float secondMorph = RiserEngineProbe::morph (ZuvoRiserAudioProcessorProbe::engine (processor));
    EXPECT_GT (firstMorph, 0.0f);
    EXPECT_LT (firstMorph, 0.5f);
    // An equal value after the second block means the morph began again from the start rather than
    // advancing; the next block then shows it growing.
    EXPECT_FLOAT_EQ (secondMorph, firstMorph);
    session.run (buffer);
    EXPECT_GT (RiserEngineProbe::morph (ZuvoRiserAudioProcessorProbe::engine (processor)), secondMorph);
    EXPECT_TRUE (sameBlock (engineBlock (processor), processor.factoryPresets[14].params));

    // Back to the user preset, then the same factory preset chosen again.
    processor.loadUserPreset (user);
    session.run (buffer);
    // Index 14 was already selected before the user preset was loaded, so only the raised request
    // can take the engine off the user preset here.
    processor.selectFactoryPreset (14);
    EXPECT_EQ (session.run (buffer), 0u);
    EXPECT_TRUE (sameBlock (engineBlock (processor), processor.factoryPresets[14].params));
    EXPECT_FALSE (processor.isUserPresetActive());
}

TEST (ProcessorAudio, PrepareGivesTheEngineTheActivePreset)
{
    // No session and no play head: the processor is prepared and processed without a transport.
    ZuvoRiserAudioProcessor processor;
    prepare (processor, 44100.0, 512);

    // Four loads while the audio is stopped: three wait, the fourth is dropped.
    UserPreset users[4];

    for (int i = 0; i < 4; ++i)
    {
        users[i] = makeUserPreset (processor, i, "User " + juce::String (i), 0.1f * static_cast<float> (i + 1));
        processor.loadUserPreset (users[i]);
    }

    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        processCounted (processor, buffer);
        // After one block the engine holds users[2], the last of the three that waited, not the
        // dropped users[3].
        EXPECT_TRUE (sameBlock (engineBlock (processor), users[2].params));
    }

    // A restart of the audio gives the engine the active preset, the fourth.
    processor.loadUserPreset (users[0]);
    processor.loadUserPreset (users[3]);
    // Preparing again at a new rate and block size passes the active preset, users[3], to the
    // engine, so it is in place before any block runs.
    prepare (processor, 48000.0, 256);
    EXPECT_TRUE (sameBlock (engineBlock (processor), users[3].params));

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    processCounted (processor, buffer);
    // users[0] was also loaded before prepare, yet after a block the engine still holds users[3].
    EXPECT_TRUE (sameBlock (engineBlock (processor), users[3].params));
    EXPECT_EQ (processor.getActivePresetName(), "User 3");
}

// The newest request from the message thread wins, whatever the audio thread has not yet taken.
TEST (ProcessorAudio, NewestRequestBeforeTheNextBlockWins)
{
    enum class Step { loadA, loadB, selectCurrent, selectOther, restoreFactory, restoreUser, save };
    enum class Block { a, b, factory };

    // userActive, activeName and runs give the state expected after two blocks: whether a user
    // preset is active, the active name, and which parameter block the engine holds.
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        bool userActive;
        const char* activeName;
        Block runs;
    };

    const Case cases[] = {
        { "load, then the current factory preset", { Step::loadA, Step::selectCurrent }, false, "Classic Lift", Block::factory },
        { "load, then another factory preset", { Step::loadA, Step::selectOther }, false, "Warehouse Siren", Block::factory },
        { "load, then a factory-only restore", { Step::loadA, Step::restoreFactory }, false, "Warehouse Siren", Block::factory },
        { "factory preset, then load", { Step::selectOther, Step::loadA }, true, "A", Block::a },
        { "two loads", { Step::loadA, Step::loadB }, true, "B", Block::b },
        { "load, factory preset, load", { Step::loadA, Step::selectCurrent, Step::loadB }, true, "B", Block::b },
        { "restore of a user preset, then the current factory preset", { Step::restoreUser, Step::selectCurrent }, false, "Warehouse Siren", Block::factory },
        { "factory preset, then restore of a user preset", { Step::selectOther, Step::restoreUser }, true, "B", Block::b },
        // A save hands its block over as a load does: the factory reload still on its way
        // comes before it.
        { "another factory preset, then save", { Step::selectOther, Step::save }, true, "Saved", Block::factory },
        { "load, then save", { Step::loadA, Step::save }, true, "Saved", Block::a },
        { "load, another factory preset, save", { Step::loadA, Step::selectOther, Step::save }, true, "Saved", Block::factory },
        { "save, then another factory preset", { Step::save, Step::selectOther }, false, "Warehouse Siren", Block::factory },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Session session (2, 2, 48000.0, 128);
        auto& processor = session.processor;
        juce::AudioBuffer<float> buffer (2, 128);

        const auto a = makeUserPreset (processor, 1, "A", 0.41f);
        const auto b = makeUserPreset (processor, 3, "B", 0.42f);

        // Blobs of a factory-only state ("Warehouse Siren") and of a user preset state (B).
        juce::MemoryBlock factoryState, userState;
        // Captures a factory-only state at index 11 and a state with B active, then selects
        // factory 0 and runs one block, so each case starts from factory preset 0.
        processor.selectFactoryPreset (11);
        processor.getStateInformation (factoryState);
        processor.loadUserPreset (b);
        processor.getStateInformation (userState);
        processor.selectFactoryPreset (0);
        session.run (buffer);

        for (const auto step : c.steps)
        {
            switch (step)
            {
                case Step::loadA:          processor.loadUserPreset (a); break;
                case Step::loadB:          processor.loadUserPreset (b); break;
                // The current index is 0 after setup, unless an earlier step in the case selected
                // 11.
                case Step::selectCurrent:  processor.selectFactoryPreset (processor.getCurrentPresetIndex()); break;
                case Step::selectOther:    processor.selectFactoryPreset (11); break;
                case Step::restoreFactory: processor.setStateInformation (factoryState.getData(), static_cast<int> (factoryState.getSize())); break;
                case Step::restoreUser:    processor.setStateInformation (userState.getData(), static_cast<int> (userState.getSize())); break;
                // The save must return a non-empty File and names the active preset "Saved".
                case Step::save:           EXPECT_NE (processor.saveUserPreset ("Saved"), juce::File()); break;
            }
        }

        // Only the first block's allocations are checked; the state is read after a second block.
        EXPECT_EQ (session.run (buffer), 0u);
        session.run (buffer);

        EXPECT_EQ (processor.isUserPresetActive(), c.userActive);
        EXPECT_EQ (processor.getActivePresetName(), c.activeName);

        // A factory result is looked up at the index current after the steps: 11 after selectOther
        // or a factory-only restore, 0 after selectCurrent alone.
        const auto& expected = c.runs == Block::a ? a.params
                             : c.runs == Block::b ? b.params
                                                  : processor.factoryPresets[static_cast<size_t> (processor.getCurrentPresetIndex())].params;
        EXPECT_TRUE (sameBlock (engineBlock (processor), expected));
    }
}
} // namespace
