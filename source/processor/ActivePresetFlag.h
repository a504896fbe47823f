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

    /** The audio thread carrying out a request: takes effect unless a newer request has
        decided already.
    */
    void setUnlessNewer (bool user, std::uint64_t sequence) noexcept
    {
        auto current = word.load();

        while ((current >> 1) <= sequence)
            if (word.compare_exchange_weak (current, pack (user, sequence)))
                return;
    }

    /** The audio thread following a change the host made (no request of ours): falls back to
        the factory preset unless keepUser() says a user preset is still on its way.
    */
    template <typename KeepUser>
    void clearUnless (KeepUser&& keepUser) noexcept
    {
        auto current = word.load();

        while ((current & 1u) != 0 && ! keepUser())
            if (word.compare_exchange_weak (current, current & ~std::uint64_t { 1 }))
                return;
    }

private:
    static std::uint64_t pack (bool user, std::uint64_t sequence) noexcept
    {
        return (sequence << 1) | (user ? 1u : 0u);
    }

    std::atomic<std::uint64_t> word { 0 };
};
