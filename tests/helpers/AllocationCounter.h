#pragma once

#include <cstddef>

namespace tovalix::test
{
/** Counts the heap allocations made on the calling thread while it is alive.

    The test programs replace the global operator new; an allocation is counted only on the
    thread that armed a counter, so other threads (a message thread, a logger) do not disturb
    a real-time check.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    /** Allocations made on this thread since the counter was armed. */
    std::size_t getCount() const noexcept { return count; }

private:
    std::size_t count = 0;
    ScopedAllocationCounter* previous = nullptr;

    friend void noteAllocation() noexcept;
};

/** Called by the replaced operator new. */
void noteAllocation() noexcept;
} // namespace tovalix::test
