// The queue that carries parameter changes from any thread to the window's thread:
// every change arrives once, each writer's changes in their order, and a full queue
// refuses instead of waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "editor/ChangeQueue.h"

TEST(ChangeQueue, ManyWritersOneReaderKeepEachWritersOrder)
{
    static morva::ChangeQueue<256> queue;
    constexpr int kWriters = 4, kEach = 20000;
    std::atomic<bool> written{false};
    // A refused push is not tried again, so this counts the accepted ones. The reader may see gaps
    // in a writer's numbers, but they must still rise.
    std::atomic<long> pushed{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t)
        writers.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kEach; ++i)
                    if (queue.push(t, (float)i)) ++pushed;
            });
    long popped = 0;
    bool ordered = true;
    std::thread reader(
        [&]
        {
            // Each writer sends 0, 1, 2 and so on under its own index, so a start of -1 lets the
            // first 0 pass as greater.
            float last[kWriters] = {-1, -1, -1, -1};
            int32_t index;
            float value;
            // The flag is set after the writers are joined, so once it reads true no push can
            // follow. The test for empty then drains what is still queued, and without it popped
            // could fall short of pushed.
            while (!written || !queue.empty())
                while (queue.pop(index, value))
                {
                    ordered = ordered && value > last[index];
                    last[index] = value;
                    ++popped;
                }
        });
    for (std::thread& w : writers)
        w.join();
    written = true;
    reader.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(popped, pushed.load());
    EXPECT_GT(pushed.load(), 0);
}

TEST(ChangeQueue, AFullQueueRefusesAndTakesAgainOnceRead)
{
    morva::ChangeQueue<8> queue;
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(queue.push(i, 0.5f));
    EXPECT_FALSE(queue.push(99, 1.f));
    int32_t index;
    float value;
    ASSERT_TRUE(queue.pop(index, value));
    EXPECT_EQ(index, 0);
    // One read frees one slot. Index 8 goes in behind 1 to 7, so the loop below expects 1 to 8 in
    // order.
    EXPECT_TRUE(queue.push(8, 1.f));
    for (int i = 1; i <= 8; ++i)
    {
        ASSERT_TRUE(queue.pop(index, value));
        EXPECT_EQ(index, i);
    }
    EXPECT_FALSE(queue.pop(index, value));
    EXPECT_TRUE(queue.empty());
}
