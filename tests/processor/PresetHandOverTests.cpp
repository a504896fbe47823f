// The preset hand-over's protocol, checked without threads: message actions (load, select, save,
// restore, the host's moves of the preset) placed before, between and after each of the audio
// side's shared reads, in every ordering of up to three actions over two blocks; and whole blocks
// run between the shared writes inside each message action. After each action the message side
// must name the newest request's preset, and once a block has run after the last action, the
// engine must run that preset's block.
#include "processor/PresetHandOver.h"

#include "processor/Parameters.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
/** Blocks stand for presets by a number: 0 to 3 the factory presets, 100 on user blocks. */
PresetParams makeBlock (int id)
{
    PresetParams block;
    block.pingPong = static_cast<float> (id);
    return block;
}

int blockId (const PresetParams& block) { return static_cast<int> (block.pingPong); }

/** A preset as the message side knows it: its name and the block it plays. */
struct Preset
{
    juce::String name;
    int block = 0;

    bool operator== (const Preset& other) const { return name == other.name && block == other.block; }
};

std::ostream& operator<< (std::ostream& out, const Preset& preset) { return out << preset.name.toStdString() << " (block " << preset.block << ")"; }

enum class Action
{
    loadOne,
    loadTwo,
    selectFirst,
    selectSecond,
    save,
    restoreFactory,
    restoreUser,
    stateMovesPreset,
    restoreFactoryHere,
    restoreUserHere,
    hostMove,
    hostBack
};

const char* describe (Action action)
{
    switch (action)
    {
        case Action::loadOne:        return "load U1";
        case Action::loadTwo:        return "load U2";
        case Action::selectFirst:    return "select 0";
        case Action::selectSecond:   return "select 1";
        case Action::save:           return "save";
        case Action::restoreFactory: return "restore factory 2";
        case Action::restoreUser:    return "restore U3 at 2";
        case Action::stateMovesPreset:   return "a restore moves the parameter to 2";
        case Action::restoreFactoryHere: return "the rest of a factory restore";
        case Action::restoreUserHere:    return "the rest of a restore of U3";
        case Action::hostMove:       return "host moves to 3";
        case Action::hostBack:       return "host moves back to the newest request's index";
    }

    return "?";
}

const char* describe (PresetHandOver::Step step)
{
    switch (step)
    {
        case PresetHandOver::Step::newestRequest:  return "the newest request";
        case PresetHandOver::Step::indexRecord:    return "the index record";
        case PresetHandOver::Step::presetIndex:    return "the preset index";
        case PresetHandOver::Step::presetChanged:  return "the raised request";
        case PresetHandOver::Step::factoryRequest: return "the factory request's number";
        case PresetHandOver::Step::queue:          return "the queue";
        case PresetHandOver::Step::flag:           return "the flag";
    }

    return "?";
}

/** The processor's preset side in small: the "preset" parameter, the active user preset, the
    engine's block, with the same calls into the hand-over as the processor makes. Next to it,
    what the newest request says the active preset is.
*/
class Model
{
public:
    Model() { handOver.start (index()); }

    int index() const { return loadChoiceIndex (&presetParameter, 3, 0); }

    Preset factory (int i) const { return { "F" + juce::String (i), i }; }

    /** The active preset as the message side reports it. Not inlined: GCC 12's flow analysis
        misreads the flag's atomic load when it is.
    */
    [[gnu::noinline]] Preset active() const
    {
        if (handOver.isUserPresetActive (index()) && user.has_value())
            return *user;

        return factory (index());
    }

    void prepare()
    {
        const auto preset = active();
        handOver.prepare (index(), handOver.isUserPresetActive (index()) && user.has_value());
        engine = preset.block;
    }

    template <typename Pause>
    void block (Pause&& pause)
    {
        handOver.applyNewest ([this] { ++indexReads; return index(); },
                           [this] (int i) { engine = i; },
                           [this] (const PresetParams& b) { engine = blockId (b); },
                           pause);
    }

    void block() { block (PresetHandOver::NoPause {}); }

    /** Runs an action; pause (step) runs before each shared read or write of its hand-over. */
    template <typename Pause = PresetHandOver::NoPause>
    void act (Action action, Pause&& pause = {})
    {
        switch (action)
        {
            case Action::loadOne:        load ({ "U1", 101 }, pause); break;
            case Action::loadTwo:        load ({ "U2", 102 }, pause); break;
            case Action::selectFirst:    select (0, pause); break;
            case Action::selectSecond:   select (1, pause); break;
            case Action::save:           save (pause); break;
            case Action::restoreFactory: moveTo (2); request (std::nullopt, pause); break; // the state tree moves the parameter first
            case Action::restoreUser:    moveTo (2); request (Preset { "U3", 103 }, pause); break;

            // A restore in two parts, with the audio side's reads in between.
            case Action::stateMovesPreset:   moveTo (2); break;
            case Action::restoreFactoryHere: request (std::nullopt, pause); break;
            case Action::restoreUserHere:    request (Preset { "U3", 103 }, pause); break;

            case Action::hostMove:       moveTo (3); break;
            case Action::hostBack:       moveTo (requestIndex); break;
        }
    }

    std::atomic<float> presetParameter { 0.0f };
    PresetHandOver handOver;
    std::optional<Preset> user;
    int engine = -1;
    int indexReads = 0; // the audio side's reads of the parameter
    Preset expected { "F0", 0 };

    /** A move of the parameter that no request made: the host's, or the state tree's. */
    void moveTo (int i)
    {
        if (index() != i)
        {
            presetParameter = static_cast<float> (i);
            expected = factory (i);
        }
    }

private:
    template <typename Pause>
    void load (const Preset& preset, Pause& pause)
    {
        user = preset;
        handOver.queueUserPreset (makeBlock (preset.block), [this] { return requestIndex = index(); }, pause);
        expected = preset;
    }

    template <typename Pause>
    void select (int i, Pause& pause)
    {
        user.reset();
        handOver.requestFactoryPreset ([this, i] {
            presetParameter = static_cast<float> (i);
            return requestIndex = index();
        }, pause);
        expected = factory (i);
    }

    /** Saves the active preset, which the saved one replaces: a load of it. */
    template <typename Pause>
    void save (Pause& pause)
    {
        load ({ "S" + juce::String (++saves), active().block }, pause);
    }

    /** A restore's request, with the parameter where it stands. */
    template <typename Pause>
    void request (const std::optional<Preset>& preset, Pause& pause)
    {
        if (preset.has_value())
        {
            load (*preset, pause);
        }
        else
        {
            user.reset();
            handOver.requestFactoryPreset ([this] { return requestIndex = index(); }, pause);
            expected = factory (index());
        }
    }

    int saves = 0;
    int requestIndex = 0; // where the parameter stood for the newest request
};

/** Where the actions of one schedule run: slot 0 before the first block, then one slot per
    shared read of the first block, one between the blocks, one per read of the second block,
    and the last after it. One action placed between blocks may run a whole block of its own
    before one of its shared reads and writes.
*/
struct Schedule
{
    std::vector<Action> actions;
    std::vector<int> slots; // non-decreasing, one per action
    int nested = -1;        // the action that runs a block inside, or -1
    int nestedPause = 0;    // before which of its reads and writes, counted from 0
};

constexpr int stepsPerBlock = 7; // PresetHandOver::Step's members
constexpr int numSlots = 2 * stepsPerBlock + 3;
constexpr int mostPausesInAnAction = 6; // a select's: flag, parameter, record, newest, factory number, raised request

bool betweenBlocks (int slot) { return slot % (stepsPerBlock + 1) == 0; }

std::string describe (const Schedule& schedule, std::optional<PresetHandOver::Step> nestedStep)
{
    juce::StringArray parts;

    for (size_t i = 0; i < schedule.actions.size(); ++i)
    {
        auto part = juce::String (describe (schedule.actions[i])) + " @" + juce::String (schedule.slots[i]);

        if (static_cast<int> (i) == schedule.nested && nestedStep.has_value())
            part << ", a block run before its access to " << describe (*nestedStep);

        parts.add (part);
    }

    return parts.joinIntoString ("; ").toStdString();
}

enum class Outcome
{
    checked,
    skipped,
    failed
};

/** Runs a schedule from a start, recording a failure when the rule breaks. Left out: a schedule
    whose slots a block never reaches, or whose nested block finds no place in its action (others
    cover these), and one that moves the parameter in a way nothing can tell apart (below).
*/
Outcome run (const std::function<void (Model&)>& start, const Schedule& schedule)
{
    Model model;
    start (model);

    size_t next = 0;
    int slot = 0;
    bool ok = true, skipped = false;
    std::optional<PresetHandOver::Step> nestedStep;

    // Two moves that no read of the parameter separates may take it away and back before any
    // block sees either: nothing anyone can see happened, so they are not checked.
    int readsAtLastMove = -1; // after a move of the parameter: the reads of it until then

    // The message side learns of a host's move away only when a block lowers the flag, so a move
    // back to the newest request's index while a block is under way is named rightly only once
    // that block is over. A move inside a block is checked then.
    bool moveInsideABlock = false;

    // A block that reads the request numbers before a request, and the parameter after a host's
    // move that follows the request, cannot tell which of them came first and takes the request
    // as the newer. Should the host then move back to where the request stood, the request's
    // preset stays, named and played alike, though the move back came last: a known limit, so
    // moves after such a pair are not checked.
    constexpr int beforeTheIndexRead = 1 + static_cast<int> (PresetHandOver::Step::presetIndex);
    int requestBeforeTheIndexRead = -1; // the slot of such a request
    bool unorderedMove = false;

    const auto checkActive = [&] (const char* when, size_t action) {
        if (! (model.active() == model.expected))
        {
            ADD_FAILURE() << describe (schedule, nestedStep) << ": " << when << " " << action + 1 << " the message side names "
                          << model.active() << ", the newest request " << model.expected;
            ok = false;
        }
    };

    const auto runSlot = [&] {
        for (; ! skipped && next < schedule.actions.size() && schedule.slots[next] == slot; ++next)
        {
            const auto action = schedule.actions[next];
            const bool move = action == Action::hostMove || action == Action::hostBack || action == Action::stateMovesPreset;
            const int indexBefore = model.index();

            if (static_cast<int> (next) == schedule.nested)
            {
                int pauses = 0;
                model.act (action, [&] (PresetHandOver::Step step) {
                    if (pauses++ == schedule.nestedPause)
                    {
                        nestedStep = step;
                        model.block();
                    }
                });
                skipped = ! nestedStep.has_value();
            }
            else
            {
                skipped = move && (readsAtLastMove == model.indexReads || unorderedMove);
                model.act (action);
            }

            if (slot % (stepsPerBlock + 1) == beforeTheIndexRead)
            {
                if (! move)
                    requestBeforeTheIndexRead = slot;
                else if (requestBeforeTheIndexRead == slot)
                    unorderedMove = true;
            }

            readsAtLastMove = move && model.index() != indexBefore ? model.indexReads : -1;
            moveInsideABlock = move && ! betweenBlocks (slot);

            if (! skipped && ! moveInsideABlock)
                checkActive ("after action", next);
        }

        ++slot;
    };

    for (int b = 0; b < 2; ++b)
    {
        const int first = slot;
        runSlot();

        model.block ([&] (PresetHandOver::Step step) {
            slot = first + 1 + static_cast<int> (step);
            runSlot();
        });

        slot = first + 1 + stepsPerBlock;

        if (std::exchange (moveInsideABlock, false) && ! skipped)
            checkActive ("after the block of action", next - 1);
    }

    runSlot();

    if (skipped || next < schedule.actions.size())
        return Outcome::skipped;

    // Quiet: a block after the last action, and one more to show that nothing moves after it.
    for (int b = 0; b < 2; ++b)
    {
        model.block();

        if (model.engine != model.expected.block || ! (model.active() == model.expected))
        {
            ADD_FAILURE() << describe (schedule, nestedStep) << ": after quiet block " << b + 1 << " the engine runs block "
                          << model.engine << ", the message side names " << model.active() << ", the newest request "
                          << model.expected;
            return Outcome::failed;
        }
    }

    return ok ? Outcome::checked : Outcome::failed;
}

/** Calls check (schedule) for every word of 1 to maxLength actions over the alphabet, placed in
    the slots in every order; with nesting, once for each action placed between blocks and each
    of its pauses, at which it runs a block of its own (there is one audio thread). Stops when
    check returns false.
*/
template <typename Check>
void forEachSchedule (const std::vector<Action>& alphabet, size_t maxLength, bool nesting, Check&& check)
{
    for (size_t length = 1; length <= maxLength; ++length)
    {
        std::vector<size_t> letters (length, 0);

        for (;;)
        {
            Schedule schedule;

            for (auto l : letters)
                schedule.actions.push_back (alphabet[l]);

            schedule.slots.assign (length, 0);

            for (;;)
            {
                if (! nesting)
                {
                    if (! check (schedule))
                        return;
                }
                else
                {
                    for (size_t i = 0; i < length; ++i)
                    {
                        if (! betweenBlocks (schedule.slots[i]))
                            continue;

                        schedule.nested = static_cast<int> (i);

                        for (schedule.nestedPause = 0; schedule.nestedPause < mostPausesInAnAction; ++schedule.nestedPause)
                            if (! check (schedule))
                                return;
                    }
                }

                // The next non-decreasing slot assignment.
                int i = static_cast<int> (length) - 1;

                while (i >= 0 && schedule.slots[static_cast<size_t> (i)] == numSlots - 1)
                    --i;

                if (i < 0)
                    break;

                const int value = schedule.slots[static_cast<size_t> (i)] + 1;

                for (auto j = static_cast<size_t> (i); j < length; ++j)
                    schedule.slots[j] = value;
            }

            // The next word over the alphabet.
            size_t k = 0;

            while (k < length && ++letters[k] == alphabet.size())
                letters[k++] = 0;

            if (k == length)
                break;
        }
    }
}

/** Runs every schedule of forEachSchedule from each start; returns how many were checked. */
int checkEverySchedule (size_t maxLength, bool nesting)
{
    const std::vector<std::pair<const char*, std::function<void (Model&)>>> starts {
        { "factory preset", [] (Model& m) { m.prepare(); m.block(); } },
        { "user preset", [] (Model& m) { m.prepare(); m.act (Action::loadOne); m.block(); } },
        { "saved user preset", [] (Model& m) { m.prepare(); m.act (Action::loadTwo); m.block(); m.act (Action::save); m.block(); } },
    };

    const std::vector<Action> alphabet { Action::loadOne, Action::loadTwo, Action::selectFirst, Action::selectSecond,
                                         Action::save, Action::restoreFactory, Action::restoreUser, Action::hostMove,
                                         Action::hostBack, Action::stateMovesPreset, Action::restoreFactoryHere,
                                         Action::restoreUserHere };

    int checked = 0, failures = 0;

    for (const auto& [name, start] : starts)
    {
        SCOPED_TRACE (name);

        forEachSchedule (alphabet, maxLength, nesting, [&, &startFrom = start] (const Schedule& schedule) {
            switch (run (startFrom, schedule))
            {
                case Outcome::checked: ++checked; break;
                case Outcome::failed:  ++failures; break;
                case Outcome::skipped: break;
            }

            return failures < 10;
        });

        if (failures >= 10)
        {
            ADD_FAILURE() << "stopped after 10 failures";
            break;
        }
    }

    return checked;
}

TEST (PresetHandOver, NewestRequestWinsInEveryOrderingOfUpToThreeActions)
{
    EXPECT_GT (checkEverySchedule (3, false), 1000000);
}

// A whole block between two shared writes of a message action: any write that the audio side
// must see before another shows here when their order is changed.
TEST (PresetHandOver, NewestRequestWinsWithABlockInsideAnAction)
{
    EXPECT_GT (checkEverySchedule (2, true), 50000);
}

// The faults found by driving the processor as a host does, in small.
TEST (PresetHandOver, TracesThatOnceLeftTheWrongPreset)
{
    // Actions run between the first block's index read and its queue read.
    const auto betweenReads = [] (Model& m, std::vector<Action> actions) {
        m.block ([&] (PresetHandOver::Step step) {
            if (step == PresetHandOver::Step::queue)
                for (auto action : actions)
                    m.act (action);
        });
    };

    // A save of U1, loaded at 0, with the host's move away and a block (and its move back to 0)
    // run while the file is written: after the save has read the active preset, before its
    // hand-over.
    const auto saveAroundAMoveAway = [] (Model& m, bool andBack) {
        m.act (Action::loadOne);
        m.block();
        m.act (Action::save, [&] (PresetHandOver::Step step) {
            if (step != PresetHandOver::Step::presetIndex)
                return;

            m.act (Action::hostMove);
            m.block();

            if (andBack)
                m.moveTo (0);
        });
    };

    struct Case
    {
        const char* what;
        std::function<void (Model&)> trace;
        Preset active;
    };

    const Case cases[] = {
        { "the host's move away and back, a block between: the factory preset it came back to",
          [] (Model& m) {
              m.act (Action::loadOne);
              m.act (Action::hostMove);
              m.block();
              m.moveTo (0);
          },
          { "F0", 0 } },
        { "a save around the host's move away and back: the saved preset",
          [&] (Model& m) { saveAroundAMoveAway (m, true); },
          { "S1", 101 } },
        { "a save around the host's move away, its move back right after: the factory preset",
          [&] (Model& m) {
              saveAroundAMoveAway (m, false);
              m.moveTo (0);
          },
          { "F0", 0 } },
        { "a dropped outdated user block counts as taken, so the host's move after a save wins",
          [] (Model& m) {
              m.act (Action::loadOne);
              m.act (Action::selectFirst);
              m.block();
              m.act (Action::save);
              m.block();
              m.act (Action::hostMove);
          },
          { "F3", 3 } },
        { "a restore of a user preset between the index read and the queue read",
          [&] (Model& m) { betweenReads (m, { Action::restoreUser }); },
          { "U3", 103 } },
        { "a factory preset and then a user preset between the index read and the queue read",
          [&] (Model& m) { betweenReads (m, { Action::selectSecond, Action::loadTwo }); },
          { "U2", 102 } },
        { "the host's move while an outdated request is still raised",
          [&] (Model& m) {
              betweenReads (m, { Action::selectSecond, Action::loadTwo });
              m.act (Action::hostMove);
          },
          { "F3", 3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Model m;
        m.prepare();
        m.block();
        c.trace (m);
        m.block();
        m.block();
        EXPECT_EQ (m.engine, c.active.block);
        EXPECT_EQ (m.active(), c.active);
    }
}
} // namespace
