// CVSTGUITimer on the manual clock: periods, restarts, the message, threads and
// re-entry.
#include "tests/platform/gui/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace
{

// Drives CVSTGUITimer through its static clock functions and checks what arrives at a target's
// notify(). Target stores the clock reading and the sender of an accepted tick, then runs an
// optional hook, through which the tests log the order of ticks, pump the clock again, or stop and
// delete the timer. The fixture switches the shared clock to manual mode, where advance() moves
// time and returns the number of ticks it fired. The last test works on the real clock and calls
// dispatch() instead.
class Target : public CBaseObject
{
public:
    CMessageResult notify(CBaseObject* sender, const char* message) override
    {
        if (message != CVSTGUITimer::kMsgTimer) return kMessageUnknown; // identity
        lastSender = sender;
        times.push_back(CVSTGUITimer::now());
        // Runs after the tick is stored, so a hook that pumps the clock or deletes the timer still
        // finds this tick counted.
        if (onTick) onTick();
        return kMessageNotified;
    }
    std::vector<uint64_t> times;
    CBaseObject* lastSender = nullptr;
    std::function<void()> onTick;
};

class TimerTest : public ::testing::Test
{
protected:
    void SetUp() override { CVSTGUITimer::setManualClock(true); }
    // The clock mode is static state and would otherwise carry over into tests outside this
    // fixture.
    void TearDown() override { CVSTGUITimer::setManualClock(false); }
};

} // namespace

TEST_F(TimerTest, FiresEveryPeriodOnTheManualClock)
{
    Target target;
    CVSTGUITimer timer(&target, 40);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(CVSTGUITimer::advance(100), 0); // not started
    timer.start();
    // Expected times are relative to this reading, so neither the clock's absolute value nor the
    // advance(100) above matters.
    uint64_t t0 = CVSTGUITimer::now();
    EXPECT_TRUE(timer.isRunning());
    EXPECT_EQ(CVSTGUITimer::nextDueIn(), 40);
    EXPECT_EQ(CVSTGUITimer::advance(39), 0);
    EXPECT_EQ(CVSTGUITimer::advance(1), 1);
    // The clock stands at t0 + 40, so 200 ms more covers the ticks due at 80, 120, 160, 200 and
    // 240. One advance() delivers them one by one, and now() inside a tick reads its own due time,
    // not the end of the step.
    EXPECT_EQ(CVSTGUITimer::advance(200), 5);
    ASSERT_EQ(target.times.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(target.times[i], t0 + 40 * (i + 1));
    EXPECT_EQ(target.lastSender, &timer);
    timer.stop();
    EXPECT_EQ(CVSTGUITimer::advance(1000), 0);
    EXPECT_EQ(CVSTGUITimer::nextDueIn(), -1);
}

TEST_F(TimerTest, TwoTimersInterleaveInTimeOrder)
{
    std::vector<std::string> order;
    Target fast, slow;
    fast.onTick = [&] { order.push_back("fast@" + std::to_string(CVSTGUITimer::now())); };
    slow.onTick = [&] { order.push_back("slow@" + std::to_string(CVSTGUITimer::now())); };
    CVSTGUITimer a(&fast, 40), b(&slow, 100);
    uint64_t t0 = CVSTGUITimer::now();
    a.start();
    b.start();
    CVSTGUITimer::advance(200);
    auto at = [t0](const char* n, uint64_t t)
    { return std::string(n) + "@" + std::to_string(t0 + t); };
    // Both timers are due at 200, where the faster one, started first, is expected first.
    std::vector<std::string> expected = {at("fast", 40),  at("fast", 80),  at("slow", 100),
                                         at("fast", 120), at("fast", 160), at("fast", 200),
                                         at("slow", 200)};
    EXPECT_EQ(order, expected);
}

TEST_F(TimerTest, ChangingThePeriodRestartsARunningTimer)
{
    Target target;
    CVSTGUITimer timer(&target, 240); // the editor's constructing period
    timer.start();
    CVSTGUITimer::advance(200);
    timer.setFireTime(40); // window opened: next tick 40 ms from now, not at 240
    EXPECT_EQ(timer.getFireTime(), 40);
    EXPECT_EQ(CVSTGUITimer::advance(39), 0);
    EXPECT_EQ(CVSTGUITimer::advance(1), 1);
    timer.setFireTime(150); // closed
    EXPECT_EQ(CVSTGUITimer::advance(149), 0);
    EXPECT_EQ(CVSTGUITimer::advance(1), 1);

    // A stopped timer keeps its new period without starting.
    timer.stop();
    timer.setFireTime(10);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(CVSTGUITimer::advance(100), 0);
}

TEST_F(TimerTest, MessageIsTheConstantItself)
{
    // A target that compares identity ignores an equal text at another address.
    Target target;
    char copy[32];
    std::strcpy(copy, CVSTGUITimer::kMsgTimer);
    EXPECT_EQ(target.notify(nullptr, copy), kMessageUnknown);
    EXPECT_EQ(target.notify(nullptr, CVSTGUITimer::kMsgTimer), kMessageNotified);
}

TEST_F(TimerTest, ATickNeverRunsInsideItself)
{
    Target outer, other;
    CVSTGUITimer a(&outer, 40), b(&other, 10);
    int depth = 0, maxDepth = 0;
    outer.onTick = [&]
    {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        // A modal loop inside the tick pumps the timers again.
        CVSTGUITimer::advance(100);
        --depth;
    };
    a.start();
    b.start();
    CVSTGUITimer::advance(40);
    EXPECT_EQ(maxDepth, 1);
    // The inner advance(100) runs past the due times 80 and 120 of this timer, yet its tick is
    // still under way and they are not delivered.
    EXPECT_EQ(outer.times.size(), 1u);  // none nested
    // At a 10 ms period, the 100 ms pumped inside the tick alone give ten ticks.
    EXPECT_GE(other.times.size(), 10u); // the other timer did tick inside
}

TEST_F(TimerTest, TicksOnlyOnTheThreadThatStartedIt)
{
    Target target;
    CVSTGUITimer timer(&target, 40);
    timer.start();
    std::thread other([&] { EXPECT_EQ(CVSTGUITimer::advance(100), 0); });
    other.join();
    EXPECT_TRUE(target.times.empty());

    // A period change on another thread moves the timer there.
    std::thread mover(
        [&]
        {
            timer.setFireTime(40);
            // setFireTime() restarted the running timer on this thread, so its advance() now
            // delivers the tick and the one on the main thread below gets 0.
            EXPECT_EQ(CVSTGUITimer::advance(40), 1);
        });
    mover.join();
    EXPECT_EQ(CVSTGUITimer::advance(200), 0);
    EXPECT_EQ(target.times.size(), 1u);
}

TEST_F(TimerTest, StoppingOrDeletingInsideTheTickIsSafe)
{
    Target target;
    auto* timer = new CVSTGUITimer(&target, 40);
    target.onTick = [&]
    {
        delete timer;
        timer = nullptr;
    };
    timer->start();
    // 200 ms would hold five periods, but the first tick deletes the timer, so advance() must not
    // touch it after notify() returns.
    EXPECT_EQ(CVSTGUITimer::advance(200), 1);
    EXPECT_EQ(timer, nullptr);

    Target stopper;
    CVSTGUITimer t2(&stopper, 40);
    stopper.onTick = [&] { t2.stop(); };
    t2.start();
    EXPECT_EQ(CVSTGUITimer::advance(200), 1);
}

TEST(TimerRealClock, DispatchFiresWhatIsDue)
{
    CVSTGUITimer::setManualClock(false);
    Target target;
    CVSTGUITimer timer(&target, 1);
    timer.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Several 1 ms periods have passed, yet dispatch() fires once: unlike advance(), it does not
    // make up for missed periods.
    EXPECT_EQ(CVSTGUITimer::dispatch(), 1);
    EXPECT_EQ(target.times.size(), 1u);
    EXPECT_LE(CVSTGUITimer::nextDueIn(), 1);
}
