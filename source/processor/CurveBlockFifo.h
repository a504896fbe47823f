#pragma once

#include "presets/PresetModel.h"

#include <array>
#include <cstdint>
#include <type_traits>

#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #include <sanitizer/tsan_interface.h>
  #define TOVALIX_CURVE_FIFO_ANNOTATE 1
 #endif
#endif

/** Hands preset parameter blocks from one writer thread (the message thread) to one reader
    thread (the audio thread) without a lock. The reader only ever takes the newest waiting
    block; older ones in the same batch are skipped. A full queue drops the new block.

    Each block may carry a sequence number from the writer, so that the reader can tell whether a
    block is older than some other request made after it.
*/
class CurveBlockFifo
{
public:
    /** Places in the queue; one stays free, so at most three blocks wait. */
    static constexpr int capacity = 4;

    CurveBlockFifo() = default;

    /** Writer side: queues a copy of the block, or drops it when three blocks already wait. */
    void push (const PresetParams& block, std::uint64_t sequence = 0) noexcept
    {
        if (fifo.getFreeSpace() == 0)
            return;

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToWrite (1, start1, size1, start2, size2);

        const int granted = size1 + size2;

        if (granted == 0)
            return;

        const int slot = size1 > 0 ? start1 : start2;
        noteTaken (slot);
        slots[static_cast<size_t> (slot)] = block;
        sequences[static_cast<size_t> (slot)] = sequence;
        noteHandedOver (slot);

        fifo.finishedWrite (granted);
    }

    /** Reader side: hands the newest waiting block to receive, by reference, and releases every
        waiting block afterwards. receive is called as receive (block) or, when it takes two
        arguments, as receive (block, sequence). Returns whether a block was taken.
    */
    template <typename Receiver>
    bool takeNewest (Receiver&& receive) noexcept (noexcept (invoke (receive, std::declval<const PresetParams&>(), std::uint64_t {})))
    {
        const int ready = fifo.getNumReady();

        if (ready == 0)
            return false;

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (ready, start1, size1, start2, size2);

        const int granted = size1 + size2;

        if (granted == 0)
            return false;

        const int newest = size2 > 0 ? start2 + size2 - 1 : start1 + size1 - 1;
        noteTaken (newest);
        invoke (receive, slots[static_cast<size_t> (newest)], sequences[static_cast<size_t> (newest)]);
        noteHandedOver (newest);

        fifo.finishedRead (granted);
        return true;
    }

    /** Discards every waiting block. Only while the reader is not running. */
    void reset() noexcept { fifo.reset(); }

    /** Blocks waiting to be read. */
    int getNumReady() const noexcept { return fifo.getNumReady(); }

private:
    // JUCE's AbstractFifo is compiled without ThreadSanitizer, which therefore cannot see the
    // ordering its positions give to the slots; these tell it, in ThreadSanitizer builds only.
    void noteHandedOver ([[maybe_unused]] int slot) noexcept
    {
       #if TOVALIX_CURVE_FIFO_ANNOTATE
        __tsan_release (&slots[static_cast<size_t> (slot)]);
       #endif
    }

    void noteTaken ([[maybe_unused]] int slot) noexcept
    {
       #if TOVALIX_CURVE_FIFO_ANNOTATE
        __tsan_acquire (&slots[static_cast<size_t> (slot)]);
       #endif
    }

    template <typename Receiver>
    static void invoke (Receiver& receive, const PresetParams& block, std::uint64_t sequence)
        noexcept (std::is_invocable_v<Receiver&, const PresetParams&, std::uint64_t>
                      ? std::is_nothrow_invocable_v<Receiver&, const PresetParams&, std::uint64_t>
                      : std::is_nothrow_invocable_v<Receiver&, const PresetParams&>)
    {
        if constexpr (std::is_invocable_v<Receiver&, const PresetParams&, std::uint64_t>)
            receive (block, sequence);
        else
            receive (block);
    }

    juce::AbstractFifo fifo { capacity };
    std::array<PresetParams, capacity> slots {};
    std::array<std::uint64_t, capacity> sequences {};

    JUCE_DECLARE_NON_COPYABLE (CurveBlockFifo)
};
