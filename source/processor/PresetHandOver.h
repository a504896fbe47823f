#pragma once

#include "processor/ActivePresetFlag.h"
#include "processor/CurveBlockFifo.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

/** The road of a preset change from the message thread to the engine on the audio thread.

    Every request of the message thread (a factory preset selected or restored, a user preset
    loaded, saved or restored) takes the next number. It publishes that number with the index
    the "preset" parameter stood at for it, after moving the parameter itself, so the audio
    thread can tell a move that a request made (or one that came before it) from a move the host
    made afterwards. The audio thread then gives the engine the block of the newest thing that
    happened: a factory request, a queued user block or a host's move. Whatever it passes over
    counts as taken. The active-preset flag carries the number of the request that decided it,
    so that nothing the audio thread does on behalf of an older request can undo a newer one.

    What the threads share:

    | atomic                 | holds                                  | written by                | which number wins                      |
    |------------------------|----------------------------------------|---------------------------|----------------------------------------|
    | indexRecord            | the newest request's number, with the  | message thread, each      | a number not seen yet: its index is    |
    |                        | index the parameter stood at for it    | request                   | that request's, any other the host's   |
    | newestRequest          | the newest request's number            | message thread, after     | the larger of it and the record's      |
    |                        |                                        | indexRecord               |                                        |
    | factoryRequestSequence | the newest factory request's number    | message thread, before    | a raised request's block is judged by  |
    |                        |                                        | presetChanged             | this number alone                      |
    | presetChanged          | a factory request is raised            | message thread; the audio | -                                      |
    |                        |                                        | thread takes it           |                                        |
    | curveFifo              | user blocks, each with its request's   | message thread; the audio | the newest block, when it is newer     |
    |                        | number                                 | thread takes them all     | than what the engine runs              |
    | userPresetActive       | user or factory, with the number of    | message thread for its    | the message thread's always; the audio |
    |                        | the request that decided it            | requests; audio thread    | thread's over an older number, or an   |
    |                        |                                        |                           | equal one for a host's move after it   |

    The message-thread calls must come from one thread; applyNewest() from one other thread;
    prepare() only while applyNewest() is not running. applyNewest() takes no lock and allocates
    nothing.
*/
class PresetHandOver
{
public:
    /** The shared reads and writes, named by what they touch. applyNewest() makes them in this
        order; each message-thread call makes its own in the order it shows.
    */
    enum class Step
    {
        newestRequest,
        indexRecord,
        presetIndex,
        presetChanged,
        factoryRequest,
        queue,
        flag
    };

    /** Does nothing between the steps: the audio thread's choice. */
    struct NoPause
    {
        void operator() (Step) const noexcept {}
    };

    PresetHandOver() = default;

    //==============================================================================
    // Message thread

    /** The index the "preset" parameter holds before any request. */
    void start (int currentIndex) noexcept { indexRecord.store (packRecord (currentIndex, 0)); }

    // pause (step) runs before each shared read or write of these calls, as in applyNewest().

    /** Makes the factory preset at the index that moveParameter() leaves (and returns) the active
        one: lowers the flag, lets moveParameter move the "preset" parameter, then raises the
        request for the audio thread.
    */
    template <typename MoveParameter, typename Pause = NoPause>
    void requestFactoryPreset (MoveParameter&& moveParameter, Pause&& pause = {})
    {
        const auto request = ++lastRequestSequence;
        pause (Step::flag);
        userPresetActive.set (false, request);
        pause (Step::presetIndex);
        const int index = moveParameter();
        publish (request, index, pause);
        raiseFactoryRequest (request, pause);
    }

    /** Makes a user preset the active one: queues its block, then raises the flag. readIndex()
        reads where the "preset" parameter stands. A block that finds three waiting is dropped:
        its preset is named, but the engine runs the third until prepare() or the next request.
    */
    template <typename ReadIndex, typename Pause = NoPause>
    void queueUserPreset (const PresetParams& block, ReadIndex&& readIndex, Pause&& pause = {}) noexcept
    {
        const auto request = ++lastRequestSequence;
        pause (Step::presetIndex);
        const int index = readIndex();
        pause (Step::queue);
        curveFifo.push (block, request);
        pause (Step::flag);
        userPresetActive.set (true, request);
        publish (request, index, pause);
    }

    /** Whether the active preset is a user preset, with the "preset" parameter at currentIndex:
        the flag says so and the host has not moved the parameter since the last request.
    */
    bool isUserPresetActive (int currentIndex) const noexcept
    {
        return userPresetActive.isUser() && recordedIndex (indexRecord.load()) == currentIndex;
    }

    /** Only while applyNewest() does not run: drops the queued blocks and the raised request, as
        the caller gives the engine the active preset's block itself.
    */
    void prepare (int currentIndex, bool userPresetIsActive) noexcept
    {
        lastLoadedPresetIndex = currentIndex;
        curveFifo.reset();
        presetChanged.store (false);

        lastSeenRequest = newestRequest.load();
        engineKey = makeKey (lastSeenRequest, Rank::hostMove);

        if (! userPresetIsActive)
            userPresetActive.setUnlessNewer (false, lastSeenRequest);
    }

    //==============================================================================
    // Audio thread

    /** At the top of each block: gives applyFactory (index) and then applyUser (block) what the
        engine must run, when anything changed. readIndex() reads the "preset" parameter's index;
        pause (step) runs before each shared read or write (a test steps through them with it).
    */
    template <typename ReadIndex, typename ApplyFactory, typename ApplyUser, typename Pause = NoPause>
    void applyNewest (ReadIndex&& readIndex, ApplyFactory&& applyFactory, ApplyUser&& applyUser, Pause&& pause = {}) noexcept
    {
        pause (Step::newestRequest);
        const auto newest = newestRequest.load();
        pause (Step::indexRecord);
        const auto record = indexRecord.load();
        pause (Step::presetIndex);
        const int index = readIndex();

        // A request may have recorded its index after the newest number was read.
        const auto request = std::max (newest, recordedSequence (record));

        // The factory side: the parameter moved, or a request was raised while it stayed.
        std::uint64_t factoryKey = 0;
        bool factoryAsked = false, hostMove = false;

        // The index that a new request stood at is its own (or one it took over from the host).
        // Any other index, or a change without a new request, is the host's, made after the
        // newest request seen.
        const bool newRequest = request != lastSeenRequest;
        const bool moved = newRequest ? index != recordedIndex (record) : index != lastLoadedPresetIndex;

        if (moved || index != lastLoadedPresetIndex)
        {
            // Not moved: the index is the one the new request recorded, so the change is that
            // request's (its own move, or the host's before it, which it took over). The block
            // takes the request's number and rank, so that the same request's user block and a
            // host's move after it still come after it.
            factoryKey = moved ? makeKey (request, Rank::hostMove)
                               : makeKey (recordedSequence (record), Rank::request);
            factoryAsked = true;
            hostMove = moved;
        }
        else
        {
            // A request raised with the index unchanged. A request newer than the index read
            // above may have moved the parameter after it: that move, seen in the next block
            // with the same number, is handed over again (an equal key counts).
            pause (Step::presetChanged);

            if (presetChanged.exchange (false))
            {
                pause (Step::factoryRequest);
                const auto factoryRequest = factoryRequestSequence.load();
                factoryAsked = true;
                factoryKey = makeKey (factoryRequest, Rank::request);
            }
        }

        const bool factory = factoryAsked && factoryKey >= engineKey;

        if (factory)
        {
            applyFactory (index);
            engineKey = factoryKey;
        }

        // The newest queued user block, unless something newer came after it (a factory block
        // asked for here is at or below engineKey). Every waiting block leaves the queue either way.
        pause (Step::queue);
        std::uint64_t userRequest = 0;

        curveFifo.takeNewest ([&] (const PresetParams& block, std::uint64_t sequence) noexcept {
            const auto key = makeKey (sequence, Rank::userBlock);

            if (key > engineKey)
            {
                applyUser (block);
                engineKey = key;
                userRequest = sequence;
            }
        });

        if (userRequest != 0)
        {
            pause (Step::flag);
            userPresetActive.setIfOlder (true, userRequest);
        }
        else if (factory)
        {
            pause (Step::flag);

            if (hostMove)
                userPresetActive.setUnlessNewer (false, request);
            else
                userPresetActive.setIfOlder (false, sequenceOf (factoryKey));
        }

        lastLoadedPresetIndex = index;
        lastSeenRequest = request;
    }

private:
    // What the engine runs is ordered by (request number, rank): for one request its factory
    // block comes before its user block, and a host's move after it comes after both.
    enum class Rank : std::uint64_t
    {
        request = 0,
        userBlock = 1,
        hostMove = 2
    };

    static constexpr std::uint64_t makeKey (std::uint64_t sequence, Rank rank) noexcept
    {
        return (sequence << 2) | static_cast<std::uint64_t> (rank);
    }

    static constexpr std::uint64_t sequenceOf (std::uint64_t key) noexcept { return key >> 2; }

    // The index and the request that recorded it, in one word.
    static constexpr std::uint64_t indexMask = 0xffff;

    static constexpr std::uint64_t packRecord (int index, std::uint64_t sequence) noexcept
    {
        return (sequence << 16) | (static_cast<std::uint64_t> (std::max (0, index)) & indexMask);
    }

    static constexpr int recordedIndex (std::uint64_t record) noexcept { return static_cast<int> (record & indexMask); }
    static constexpr std::uint64_t recordedSequence (std::uint64_t record) noexcept { return record >> 16; }

    template <typename Pause>
    void publish (std::uint64_t request, int index, Pause&& pause) noexcept
    {
        pause (Step::indexRecord);
        indexRecord.store (packRecord (index, request));
        pause (Step::newestRequest);
        newestRequest.store (request);
    }

    template <typename Pause>
    void raiseFactoryRequest (std::uint64_t request, Pause&& pause) noexcept
    {
        // The number goes first: a block that takes the raised flag also sees it.
        pause (Step::factoryRequest);
        factoryRequestSequence.store (request);
        pause (Step::presetChanged);
        presetChanged.store (true);
    }

    static_assert (std::atomic<bool>::is_always_lock_free);
    static_assert (std::atomic<int>::is_always_lock_free); // the queue's positions
    static_assert (std::atomic<float>::is_always_lock_free); // the parameters' raw values
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);

    // The processor's hand-over members, in its declaration order.
    int lastLoadedPresetIndex = -1;                         // audio thread; prepare
    CurveBlockFifo curveFifo;                               // message thread writes, audio thread reads
    std::atomic<bool> presetChanged { false };              // raised by the message thread, taken by the audio thread
    ActivePresetFlag userPresetActive;                      // both threads

    std::uint64_t lastRequestSequence = 0;                  // message thread
    std::atomic<std::uint64_t> newestRequest { 0 };         // written by the message thread
    std::atomic<std::uint64_t> indexRecord { 0 };           // written by the message thread
    std::atomic<std::uint64_t> factoryRequestSequence { 0 }; // written by the message thread
    std::uint64_t lastSeenRequest = 0;                      // audio thread; prepare
    std::uint64_t engineKey = 0;                            // what the engine runs, as a key; audio thread; prepare

    JUCE_DECLARE_NON_COPYABLE (PresetHandOver)
};
