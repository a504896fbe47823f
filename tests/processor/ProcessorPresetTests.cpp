// The active preset under a host: preset functions called between blocks, the host's own moves
// of "preset", and message-thread actions landing between the audio side's reads. Whatever the
// order, once a block has run after the last action, the engine, the flag, the name, the genre
// and the saved state all name the newest request's preset.
#include "ProcessorTestHost.h"

#include "presets/UserPresetFiles.h"

#include <gtest/gtest.h>

namespace
{
using namespace tovalix::test;

/** A host running blocks of noise through a prepared processor. */
struct Host
{
    Host() { prepare (processor, 48000.0, 128); }

    void block()
    {
        juce::MidiBuffer midi;
        fillNoise (buffer, random);
        processor.processBlock (buffer, midi);
    }

    /** One block, with actions run on this thread just before the hand-over reads the queue:
        after it has read the "preset" parameter and the raised request.
    */
    void blockWithActionsBeforeTheQueueRead (const std::function<void()>& actions)
    {
        fillNoise (buffer, random);
        ZuvoRiserAudioProcessorProbe::processPausing (processor, buffer, [&] (PresetHandOver::Step step) {
            if (step == PresetHandOver::Step::queue)
                actions();
        });
    }

    const RiserPreset& factory (int index) const { return processor.factoryPresets[static_cast<size_t> (index)]; }

    /** Everything that names the active preset names this one, and the engine runs its block. */
    void expectActive (bool user, const juce::String& name, const juce::String& genre, const PresetParams& params)
    {
        EXPECT_EQ (processor.isUserPresetActive(), user);
        EXPECT_EQ (processor.getActivePresetName(), name);
        EXPECT_EQ (processor.getActivePresetGenre(), genre);
        EXPECT_TRUE (sameBlock (engineBlock (processor), params)) << "the engine runs another block";

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("presetName"), factory (processor.getCurrentPresetIndex()).name);
        ASSERT_EQ (xml->hasAttribute ("userPreset"), user);

        if (user)
        {
            UserPreset saved;
            ASSERT_TRUE (userPresetFromJson (xml->getStringAttribute ("userPreset"), saved));
            EXPECT_EQ (saved.name, name);
            EXPECT_TRUE (sameBlock (saved.params, params)) << "the state holds another block";
        }
    }

    /** The same for the factory preset at an index. */
    void expectFactoryActive (int index)
    {
        const auto& preset = factory (index);
        expectActive (false, preset.name, preset.genre, preset.params);
    }

    ZuvoRiserAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, 128 };
    juce::Random random { 7 };
};

// Load, choose the current factory preset (the loaded block is dropped as outdated), save, and
// then the host's automation moves "preset": that factory preset is the active one.
TEST (ProcessorPresets, HostMoveAfterASaveEntersTheFactoryPreset)
{
    Host host;
    auto& processor = host.processor;
    const auto a = makeUserPreset (processor, 2, "A", 0.37f);

    processor.loadUserPreset (a);
    processor.selectFactoryPreset (processor.getCurrentPresetIndex());
    host.block();
    host.expectFactoryActive (0);

    ASSERT_NE (processor.saveUserPreset ("Saved"), juce::File());
    host.block();
    host.expectActive (true, "Saved", host.factory (0).genre, host.factory (0).params);

    setParameter (processor, "preset", 5.0f);
    host.block();
    host.block();
    host.expectFactoryActive (5);
}

// The host's move comes first, the save after it, before any block: the saved preset is the
// factory preset the host chose.
TEST (ProcessorPresets, SaveAfterAHostMoveSavesTheFactoryPresetTheHostChose)
{
    Host host;
    auto& processor = host.processor;
    processor.loadUserPreset (makeUserPreset (processor, 2, "A", 0.37f));
    host.block();

    setParameter (processor, "preset", 5.0f);
    const auto file = processor.saveUserPreset ("Saved");
    ASSERT_NE (file, juce::File());

    UserPreset saved;
    ASSERT_TRUE (loadUserPresetFile (file, saved));
    EXPECT_TRUE (sameBlock (saved.params, host.factory (5).params));

    host.block();
    host.block();
    host.expectActive (true, "Saved", host.factory (5).genre, host.factory (5).params);
}

// The host moves "preset" away from a loaded user preset, a block plays the factory preset it
// moved to, and the host moves back: on its own, or around a save, while the file is written
// (after the save has read the active preset, before its hand-over). The last of them decides.
TEST (ProcessorPresets, HostMovesPresetAwayAndBack)
{
    enum class Save { none, aroundBothMoves, aroundTheMoveAway };

    struct Case
    {
        const char* what;
        Save save;
        bool user;
    };

    const Case cases[] = {
        { "no save: the factory preset it came back to", Save::none, false },
        { "a save around both moves: the saved preset", Save::aroundBothMoves, true },
        { "a save around the move away, the move back after it: the factory preset", Save::aroundTheMoveAway, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Host host;
        auto& processor = host.processor;
        const auto u = makeUserPreset (processor, 2, "U", 0.37f);
        processor.loadUserPreset (u);
        host.block();

        const auto away = [&] {
            setParameter (processor, "preset", 5.0f);
            host.block();
            host.expectFactoryActive (5);
        };

        const auto back = [&] { setParameter (processor, "preset", 0.0f); };

        if (c.save == Save::none)
        {
            away();
            back();
        }
        else
        {
            const auto file = ZuvoRiserAudioProcessorProbe::saveUserPresetPausing (processor, "Saved", [&] (PresetHandOver::Step step) {
                if (step != PresetHandOver::Step::presetIndex)
                    return;

                away();

                if (c.save == Save::aroundBothMoves)
                    back();
            });

            ASSERT_NE (file, juce::File());

            if (c.save == Save::aroundTheMoveAway)
                back();
        }

        host.block();
        host.block();

        if (c.user)
            host.expectActive (true, "Saved", u.genre, u.params);
        else
            host.expectFactoryActive (0);
    }
}

// Message-thread actions that land after the audio thread has read the "preset" parameter but
// before it reads the queue.
TEST (ProcessorPresets, ActionsBetweenTheAudioThreadsReadsLeaveTheNewestPreset)
{
    enum class Then { nothing, hostMovesPreset };

    struct Case
    {
        const char* what;
        bool restore;
        Then then;
        bool user;
    };

    const Case cases[] = {
        { "a restored state with a user preset, whose restore moves \"preset\"", true, Then::nothing, true },
        { "a factory preset chosen, then a user preset loaded", false, Then::nothing, true },
        { "the same, then the host moves \"preset\" while the outdated request is still raised", false, Then::hostMovesPreset, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Host host;
        auto& processor = host.processor;
        const auto b = makeUserPreset (processor, 3, "B", 0.43f);

        // A state holding user preset B, saved with "preset" at 11.
        juce::MemoryBlock userState;
        processor.selectFactoryPreset (11);
        processor.loadUserPreset (b);
        processor.getStateInformation (userState);
        processor.selectFactoryPreset (0);
        host.block();
        host.block();

        host.blockWithActionsBeforeTheQueueRead ([&] {
            if (c.restore)
            {
                processor.setStateInformation (userState.getData(), static_cast<int> (userState.getSize()));
            }
            else
            {
                processor.selectFactoryPreset (11);
                processor.loadUserPreset (b);
            }
        });

        if (c.then == Then::hostMovesPreset)
            setParameter (processor, "preset", 5.0f);

        host.block();
        host.block();

        if (c.user)
            host.expectActive (true, "B", b.genre, b.params);
        else
            host.expectFactoryActive (5);
    }
}
} // namespace
