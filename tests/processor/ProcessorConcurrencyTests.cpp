// One thread plays the message thread (loads, selects, saves, restores) and the host's automation
// of "preset", while another runs the audio callback on noise. At every quiet point the engine
// must run the active preset's block, the one the newest action asked for.
#include "ProcessorTestHost.h"

#include "helpers/TestEnvironment.h"
#include "presets/UserPresetFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace
{
using namespace tovalix::test;

/** The audio thread: processes noise until stopped; parks between blocks when asked to. */
class AudioThread
{
public:
    AudioThread (ZuvoRiserAudioProcessor& p, FakePlayHead& head) : processor (p), playHead (head)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        stopRequested = true;
        thread.join();
    }

    /** Waits until two blocks have started and ended after this call, then parks the thread. */
    void pauseAfterTwoFreshBlocks()
    {
        const int seen = blocksDone.load();

        while (blocksDone.load() < seen + 2)
            std::this_thread::yield();

        pauseRequested = true;

        while (! parked.load())
            std::this_thread::yield();
    }

    void resume()
    {
        pauseRequested = false;

        while (parked.load())
            std::this_thread::yield();
    }

    int abnormalSamples() const { return abnormal.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (17);

        while (! stopRequested.load())
        {
            if (pauseRequested.load())
            {
                parked = true;

                while (pauseRequested.load() && ! stopRequested.load())
                    std::this_thread::yield();

                parked = false;
                continue;
            }

            fillNoise (buffer, random);
            processor.processBlock (buffer, midi);
            abnormal += countAbnormalSamples (buffer);
            playHead.advance (buffer.getNumSamples(), 48000.0);
            ++blocksDone;
        }
    }

    ZuvoRiserAudioProcessor& processor;
    FakePlayHead& playHead;
    std::atomic<bool> stopRequested { false }, pauseRequested { false }, parked { false };
    std::atomic<int> blocksDone { 0 }, abnormal { 0 };
    std::thread thread;
};

/** What the message thread believes the active preset to be. */
struct Expectation
{
    bool user = false;
    juce::String name;
};

TEST (ProcessorConcurrency, EngineRunsTheActivePresetAtEveryQuietPoint)
{
    clearTemporaryHome();

    ZuvoRiserAudioProcessor processor;
    FakePlayHead playHead;
    playHead.play (126.0, 0.0);
    processor.setPlayHead (&playHead);
    prepare (processor, 48000.0, 256);
    setParameter (processor, "intensity", 0.8f);

    // User presets by name, with blocks that differ from every factory block.
    std::map<juce::String, PresetParams> userBlocks;
    std::vector<UserPreset> users;

    for (int i = 0; i < 5; ++i)
    {
        users.push_back (makeUserPreset (processor, (i * 5) % 26, "User " + juce::String (i), 0.05f + 0.1f * static_cast<float> (i)));
        userBlocks[users.back().name] = users.back().params;
    }

    struct SavedState
    {
        juce::MemoryBlock blob;
        Expectation expected;
    };

    std::vector<SavedState> states;
    Expectation expected { false, processor.factoryPresets[0].name };
    juce::Random random (2024);
    int saves = 0, checks = 0, hostMoves = 0;

    {
        AudioThread audio (processor, playHead);

        for (int round = 0; round < 250; ++round)
        {
            // A burst of one to three actions, all before the audio thread's next blocks: no more
            // than three of them hand a block over, so the queue never fills.
            const int actions = 1 + random.nextInt (3);

            for (int a = 0; a < actions; ++a)
            {
                const int kind = random.nextInt (5);

                switch (kind == 3 && states.empty() ? 4 : kind)
                {
                    case 0:
                    {
                        const auto& user = users[static_cast<size_t> (random.nextInt (static_cast<int> (users.size())))];
                        processor.loadUserPreset (user);
                        expected = { true, user.name };
                        break;
                    }
                    case 1:
                    {
                        // Often the preset already selected: the request then changes no index.
                        const int index = random.nextBool() ? processor.getCurrentPresetIndex()
                                                            : random.nextInt (processor.getNumPrograms());

                        if (random.nextBool())
                            processor.selectFactoryPreset (index);
                        else
                            processor.setCurrentProgram (index);

                        expected = { false, processor.factoryPresets[static_cast<size_t> (index)].name };
                        break;
                    }
                    case 2:
                    {
                        const auto name = "Saved " + juce::String (++saves);
                        const auto file = processor.saveUserPreset (name);

                        // The audio thread may settle a pending hand-over while the save looks at
                        // the active preset, so the saved block is read back from the file.
                        if (UserPreset saved; file != juce::File() && loadUserPresetFile (file, saved))
                        {
                            userBlocks[name] = saved.params;
                            expected = { true, name };
                        }

                        break;
                    }
                    case 4:
                    {
                        // The host's automation moves "preset"; to the index it holds, it changes nothing.
                        const int index = random.nextInt (processor.getNumPrograms());

                        if (index != processor.getCurrentPresetIndex())
                        {
                            setParameter (processor, "preset", static_cast<float> (index));
                            expected = { false, processor.factoryPresets[static_cast<size_t> (index)].name };
                            ++hostMoves;
                        }

                        break;
                    }
                    default:
                    {
                        const auto& saved = states[static_cast<size_t> (random.nextInt (static_cast<int> (states.size())))];
                        processor.setStateInformation (saved.blob.getData(), static_cast<int> (saved.blob.getSize()));
                        expected = saved.expected;
                        break;
                    }
                }
            }

            audio.pauseAfterTwoFreshBlocks();

            const bool user = processor.isUserPresetActive();
            const auto name = processor.getActivePresetName();
            const auto& activeBlock = user ? userBlocks.at (name)
                                           : processor.factoryPresets[static_cast<size_t> (processor.getCurrentPresetIndex())].params;

            ASSERT_TRUE (sameBlock (engineBlock (processor), activeBlock))
                << "round " << round << ": the engine does not run " << name << (user ? " (user)" : " (factory)");
            ++checks;

            ASSERT_EQ (user, expected.user) << "round " << round << ", expected " << expected.name;
            ASSERT_EQ (name, expected.name) << "round " << round;

            if (states.size() < 8 && random.nextInt (4) == 0)
            {
                SavedState saved;
                processor.getStateInformation (saved.blob);
                saved.expected = expected;
                states.push_back (std::move (saved));
            }

            audio.resume();
        }

        EXPECT_EQ (audio.abnormalSamples(), 0);
    }

    processor.setPlayHead (nullptr);
    EXPECT_EQ (checks, 250);
    EXPECT_GT (hostMoves, 20);
}
} // namespace
