// The hand-over queue of preset blocks: newest wins, full drops the new block, and two threads
// never see a torn block.
#include "processor/CurveBlockFifo.h"

#include "helpers/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
/** A block whose every number carries the stamp, so that a torn copy shows. */
PresetParams stampedBlock (std::uint32_t stamp)
{
    const auto value = static_cast<float> (stamp);
    PresetParams block;

    for (auto& curve : block.macros)
        curve = MacroCurve (value, value, CurveShape::linear, value, value, value);

    block.hpSlope24 = (stamp % 2) == 0;
    block.delayDivision = static_cast<int> (stamp);
    block.pingPong = value;
    block.reverbDamping = value;
    return block;
}

/** The block's stamp, or -1 when its numbers disagree. */
long long stampOf (const PresetParams& block)
{
    const float value = block.pingPong;

    for (const auto& curve : block.macros)
        for (const float field : { curve.min, curve.max, curve.onset, curve.end, curve.curve })
            if (! juce::exactlyEqual (field, value))
                return -1;

    if (! juce::exactlyEqual (block.reverbDamping, value) || block.delayDivision != static_cast<int> (value)
        || block.hpSlope24 != ((block.delayDivision % 2) == 0))
        return -1;

    return static_cast<long long> (value);
}

/** Takes the newest block and returns its stamp, or -2 when nothing was waiting. */
long long takeStamp (CurveBlockFifo& fifo)
{
    long long stamp = -2;
    fifo.takeNewest ([&stamp] (const PresetParams& block) { stamp = stampOf (block); });
    return stamp;
}

TEST (CurveBlockFifo, NewestWaitingBlockWinsAndAFullQueueDropsTheNewBlock)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint32_t> pushes;
        long long expected;
    };

    const Case cases[] = {
        { "one push", { 1 }, 1 },
        { "two pushes between reads", { 1, 2 }, 2 },
        { "three pushes fill the queue", { 1, 2, 3 }, 3 },
        { "a fourth push is dropped", { 1, 2, 3, 4 }, 3 },
        { "so are later ones", { 1, 2, 3, 4, 5, 6 }, 3 },
    };

    for (const auto& c : cases)
    {
        CurveBlockFifo fifo;

        for (const auto stamp : c.pushes)
            fifo.push (stampedBlock (stamp));

        EXPECT_EQ (takeStamp (fifo), c.expected) << c.what;
        EXPECT_EQ (takeStamp (fifo), -2) << c.what << ": every waiting block was released";
    }
}

TEST (CurveBlockFifo, EmptyQueueCallsNothing)
{
    CurveBlockFifo fifo;
    int calls = 0;

    EXPECT_FALSE (fifo.takeNewest ([&calls] (const PresetParams&) { ++calls; }));
    EXPECT_EQ (calls, 0);

    fifo.push (stampedBlock (7));
    fifo.reset();
    EXPECT_FALSE (fifo.takeNewest ([&calls] (const PresetParams&) { ++calls; }));
    EXPECT_EQ (calls, 0);

    fifo.push (stampedBlock (8));
    EXPECT_EQ (takeStamp (fifo), 8);
}

TEST (CurveBlockFifo, WrapsAroundItsSlotsInEitherRegion)
{
    // Every combination of read position and batch size, so that the newest block lies in the
    // first region or, past the end of the four slots, in the second.
    CurveBlockFifo fifo;
    std::uint32_t stamp = 0;

    for (int round = 0; round < 12; ++round)
    {
        const int batch = 1 + round % 3;

        for (int i = 0; i < batch; ++i)
            fifo.push (stampedBlock (++stamp));

        EXPECT_EQ (takeStamp (fifo), static_cast<long long> (stamp)) << "round " << round;
    }
}

TEST (CurveBlockFifo, SequenceTravelsWithItsBlock)
{
    CurveBlockFifo fifo;
    fifo.push (stampedBlock (4), 40);
    fifo.push (stampedBlock (5), 50);

    long long stamp = -1;
    std::uint64_t sequence = 0;
    EXPECT_TRUE (fifo.takeNewest ([&] (const PresetParams& block, std::uint64_t s) {
        stamp = stampOf (block);
        sequence = s;
    }));
    EXPECT_EQ (stamp, 5);
    EXPECT_EQ (sequence, 50u);
}

TEST (CurveBlockFifo, ReaderAndWriterDoNotAllocate)
{
    CurveBlockFifo fifo;
    const auto block = stampedBlock (3);
    tovalix::test::ScopedAllocationCounter counter;

    for (int i = 0; i < 10; ++i)
    {
        fifo.push (block, static_cast<std::uint64_t> (i));
        takeStamp (fifo);
    }

    EXPECT_EQ (counter.getCount(), 0u);
}

TEST (CurveBlockFifoConcurrency, StampedBlocksArriveWholeAndInOrder)
{
    constexpr std::uint32_t pushes = 200000;

    CurveBlockFifo fifo;
    std::atomic<bool> writerDone { false };
    std::uint32_t lastAccepted = 0;

    std::thread writer ([&] {
        // A push onto a full queue is dropped; whether the reader frees a place between a look
        // at the queue and the push cannot be known. So the writer pushes only when it sees a
        // free place, which only the reader can create and nobody else can take: every push
        // here is accepted.
        for (std::uint32_t stamp = 1; stamp <= pushes;)
        {
            if (fifo.getNumReady() < CurveBlockFifo::capacity - 1)
            {
                fifo.push (stampedBlock (stamp), stamp);
                lastAccepted = stamp++;
            }

            if (stamp % 64 == 0)
                std::this_thread::yield();
        }

        writerDone = true;
    });

    long long lastDelivered = 0;
    long long torn = 0, outOfOrder = 0, mismatched = 0, deliveries = 0;

    const auto receive = [&] (const PresetParams& block, std::uint64_t sequence) {
        const auto stamp = stampOf (block);
        ++deliveries;

        if (stamp < 0)
            ++torn;
        else if (stamp <= lastDelivered)
            ++outOfOrder;

        if (stamp != static_cast<long long> (sequence))
            ++mismatched;

        lastDelivered = stamp;
    };

    while (! writerDone.load())
        fifo.takeNewest (receive);

    writer.join();
    fifo.takeNewest (receive);

    EXPECT_EQ (torn, 0);
    EXPECT_EQ (outOfOrder, 0);
    EXPECT_EQ (mismatched, 0);
    EXPECT_GT (deliveries, 0);
    EXPECT_EQ (lastDelivered, static_cast<long long> (lastAccepted));
}
} // namespace
