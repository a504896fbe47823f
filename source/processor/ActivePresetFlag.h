#pragma once

#include <atomic>
#include <cstdint>

/** Whether a user preset or a factory preset is the active one, shared by the message thread
    and the audio thread.

    Each decision carries the sequence number of the message-thread request it answers, in one
    atomic word, so that the audio thread, acting on an older request, can never overwrite a
    newer decision of the message thread: after any burst of loads, selects, saves and restores,
    the flag agrees with the block the engine ends up running.
*/
class ActivePresetFlag
{
public:
    /** True while a user preset is the active one. */
    bool isUser() const noexcept { return (word.load() & 1u) != 0; }

    /** The sequence number of the request that decided the current state. */
    std::uint64_t getSequence() const noexcept { return word.load() >> 1; }

    /** The message thread's decision for its own request: taken as it is. */
    void set (bool user, std::uint64_t sequence) noexcept { word.store (pack (user, sequence)); }

    /** The audio thread following a host's move of the preset made after request sequence:
        takes effect unless a newer request has decided already.
    */
    void setUnlessNewer (bool user, std::uint64_t sequence) noexcept
    {
        auto current = word.load();

        while ((current >> 1) <= sequence)
            if (word.compare_exchange_weak (current, pack (user, sequence)))
                return;
    }

    /** The audio thread answering a request: takes effect only when the flag still holds the
        decision of an older one (the message thread decides each request itself, usually first).
    */
    void setIfOlder (bool user, std::uint64_t sequence) noexcept
    {
        auto current = word.load();

        while ((current >> 1) < sequence)
            if (word.compare_exchange_weak (current, pack (user, sequence)))
                return;
    }

private:
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);

    static std::uint64_t pack (bool user, std::uint64_t sequence) noexcept
    {
        return (sequence << 1) | (user ? 1u : 0u);
    }

    std::atomic<std::uint64_t> word { 0 };
};
