// The process's worker thread: calls in order on the thread, kicks served once each,
// a kick from a real-time thread owed until an ordinary thread pays the wake-up, and
// remove() waiting for a serve under way.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/os/OsWorkerThread.h"

namespace
{

struct Counter : os::WorkerThread::Client
{
    std::atomic<int> served{0};
    std::atomic<std::thread::id> on{};
    int sleepMs = 0;
    void serve() override
    {
        on = std::this_thread::get_id();
        if (sleepMs) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        ++served;
    }
};

bool waitFor(const std::function<bool()>& done, int ms = 2000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

} // namespace

TEST(WorkerThread, CallsRunInOrderOnTheThreadAndKicksAreServedThere)
{
    os::WorkerThread& w = os::WorkerThread::acquire();
    EXPECT_EQ(os::WorkerThread::running(), &w);
    EXPECT_FALSE(w.isCurrent());
    std::vector<int> order;
    std::thread::id seen;
    for (int i = 0; i < 5; ++i)
        w.call(
            [&, i]
            {
                order.push_back(i);
                seen = std::this_thread::get_id();
                EXPECT_TRUE(w.isCurrent());
            });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(seen, w.id());

    Counter c;
    w.add(&c);
    w.kick(&c);
    EXPECT_TRUE(waitFor([&] { return c.served == 1; }));
    EXPECT_EQ(c.on.load(), w.id());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(c.served, 1); // one kick, one serve

    // From a real-time thread, while the thread sleeps with nothing due: on Linux the
    // kick wakes it at once (one write of its eventfd: nobody else might); elsewhere
    // it is only marked, and an ordinary thread pays it.
    std::thread audio(
        [&]
        {
            os::RealtimeScope realtime;
            EXPECT_TRUE(os::onRealtimeThread());
            w.kick(&c);
            w.wakeOwed(); // never on a real-time thread
        });
    audio.join();
#if defined(__linux__)
    EXPECT_TRUE(waitFor([&] { return c.served == 2; }));
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(c.served, 1);
    EXPECT_FALSE(os::onRealtimeThread());
    w.wakeOwed();
    EXPECT_TRUE(waitFor([&] { return c.served == 2; }));
#endif

    // remove() returns after a serve under way and none follows.
    c.sleepMs = 100;
    w.kick(&c);
    EXPECT_TRUE(waitFor([&] { return c.on.load() == w.id(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    w.remove(&c);
    const int after = c.served;
    EXPECT_EQ(after, 3);
    w.kick(&c); // a stray kick after remove() is harmless
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(c.served, after);
    os::WorkerThread::release();
    EXPECT_EQ(os::WorkerThread::running(), nullptr);
}
