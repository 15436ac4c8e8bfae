/*
 * Keeps every living timer in one registry shared by all threads and fires each on the thread that
 * last started it. Timers do not run by themselves: the owning thread must call dispatch, or
 * advance under the manual clock. Due timers are marked under the registry's mutex, then fire
 * notifies their targets with the mutex released, so a notify may start, stop or delete its own
 * timer. The destructor relies on the list of running notifies to wait for other threads.
 */
#include "platform/gui/GuiTimer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

const char* const CVSTGUITimer::kMsgTimer = "timer fired";

#if defined(_WIN32)
namespace win32
{
// The thread timer that lets the host's message loop fire this thread's timers.
void rearmThreadTicker();
} // namespace win32
#endif

namespace
{

struct Record
{
    CVSTGUITimer* timer;
    bool running = false;
    // Set from the moment a timer is picked until its notify returns, so a nested dispatch does
    // not pick it again.
    bool firing = false;
    uint64_t due = 0;
    // The thread of the latest start; other threads' passes skip the timer.
    std::thread::id owner;
};

// A notify in progress; cleared when its timer is deleted meanwhile.
struct Firing
{
    CVSTGUITimer* timer;
    bool alive;
    std::thread::id thread;
};

// The mutex guards everything here but manual, which is atomic so that it can be read without it.
// firings points at tokens on the stacks of running fire calls.
struct Registry
{
    std::mutex mutex;
    std::condition_variable fired; // a notify returned
    std::vector<Record> records;
    std::vector<Firing*> firings;
    std::atomic<bool> manual{false};
    uint64_t manualNow = 0;

    // Needs the mutex held; the pointer is good only until records changes.
    Record* find(const CVSTGUITimer* t)
    {
        for (Record& r : records)
            if (r.timer == t) return &r;
        return nullptr;
    }
};

// Lets the reaper see whether a registry exists without creating one.
Registry* theRegistry = nullptr;

Registry& registry()
{
    // Not a static object itself: timers may outlive the static destructors
    // of other units. The reaper below frees it when the library unloads
    // with no timer left (a host unloading the plug-in).
    static Registry* r = theRegistry = new Registry;
    return *r;
}

struct RegistryReaper
{
    ~RegistryReaper()
    {
        if (theRegistry && theRegistry->records.empty() && theRegistry->firings.empty())
        {
            delete theRegistry;
            theRegistry = nullptr;
        }
    }
} registryReaper;

uint64_t steadyNow()
{
    using namespace std::chrono;
    return (uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Call with the mutex held, as manualNow is a plain integer.
uint64_t clockNow(Registry& reg)
{
    return reg.manual.load() ? reg.manualNow : steadyNow();
}

uint64_t periodOf(const CVSTGUITimer* t)
{
    // At least 1 ms: a period of 0 would leave a timer due again at the same instant, and advance
    // would not get past it.
    return (uint64_t)std::max(1, t->getFireTime());
}

// Calls the target of a timer already marked as firing (with the lock released).
void fire(Registry& reg, CVSTGUITimer* timer)
{
    Firing token{timer, true, std::this_thread::get_id()};
    CBaseObject* target;
    {
        // The token is listed before the notify starts, so that a destructor on another thread
        // finds it and waits.
        std::lock_guard<std::mutex> lock(reg.mutex);
        reg.firings.push_back(&token);
        target = timer->getTarget();
    }
    if (target) target->notify(timer, CVSTGUITimer::kMsgTimer);
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.firings.erase(std::find(reg.firings.begin(), reg.firings.end(), &token));
    // If the timer was deleted during its notify, a new one may already sit at the same address,
    // and its flag must not be touched. The record is looked up afresh because records may have
    // moved.
    if (token.alive)
        if (Record* r = reg.find(timer)) r->firing = false;
    reg.fired.notify_all();
}

std::atomic<void (*)()> eventPump{nullptr};
// Per thread, so a pump that itself calls dispatch does not start the pump again, while other
// threads still run theirs.
thread_local bool inEventPump = false;

} // namespace

CVSTGUITimer::CVSTGUITimer(CBaseObject* t, int ms) : target(t), fireTime(ms)
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    Record r;
    r.timer = this;
    reg.records.push_back(r);
}

CVSTGUITimer::~CVSTGUITimer()
{
    Registry& reg = registry();
    std::unique_lock<std::mutex> lock(reg.mutex);
    // A notify running on another thread finishes before the timer goes.
    std::thread::id self = std::this_thread::get_id();
    reg.fired.wait(lock,
                   [&]
                   {
                       // Notifies on this thread are left out: a timer deleted from its own notify
                       // would otherwise wait for itself forever.
                       for (Firing* f : reg.firings)
                           if (f->timer == this && f->alive && f->thread != self) return false;
                       return true;
                   });
    for (Firing* f : reg.firings)
        if (f->timer == this) f->alive = false;
    reg.records.erase(std::remove_if(reg.records.begin(), reg.records.end(),
                                     [this](const Record& r) { return r.timer == this; }),
                      reg.records.end());
#if defined(_WIN32)
    lock.unlock();
    win32::rearmThreadTicker();
#endif
}

bool CVSTGUITimer::start()
{
    {
        Registry& reg = registry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        Record* r = reg.find(this);
        if (!r) return false;
        // Starting a running timer again puts off its next firing by a full period and moves it to
        // the calling thread.
        r->running = true;
        r->owner = std::this_thread::get_id();
        r->due = clockNow(reg) + periodOf(this);
    }
#if defined(_WIN32)
    win32::rearmThreadTicker();
#endif
    return true;
}

bool CVSTGUITimer::stop()
{
    {
        Registry& reg = registry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        Record* r = reg.find(this);
        if (!r) return false;
        // Does not wait for a notify already in progress.
        r->running = false;
    }
#if defined(_WIN32)
    win32::rearmThreadTicker();
#endif
    return true;
}

bool CVSTGUITimer::setFireTime(int newFireTime)
{
    bool running;
    {
        Registry& reg = registry();
        std::lock_guard<std::mutex> lock(reg.mutex);
        // Written under the mutex because dispatching threads read it through periodOf.
        fireTime = newFireTime;
        Record* r = reg.find(this);
        running = r && r->running;
    }
    // Called after the mutex is released, since start locks it again. A running timer begins a
    // whole new period, owned by the calling thread.
    if (running) start();
    return true;
}

bool CVSTGUITimer::isRunning() const
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    Record* r = reg.find(this);
    return r && r->running;
}

void CVSTGUITimer::setManualClock(bool manual)
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    // Only the switch to manual resets the time to 0; repeating the call keeps it.
    if (manual && !reg.manual.load()) reg.manualNow = 0;
    reg.manual.store(manual);
}

bool CVSTGUITimer::isManualClock()
{
    return registry().manual.load();
}

uint64_t CVSTGUITimer::now()
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    return clockNow(reg);
}

long long CVSTGUITimer::nextDueIn()
{
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    uint64_t t = clockNow(reg);
    // Stays -1 if this thread has no running timer; an overdue timer gives 0. GuiEvents passes the
    // result on as its wait timeout.
    long long best = -1;
    std::thread::id self = std::this_thread::get_id();
    for (const Record& r : reg.records)
    {
        if (!r.running || r.owner != self) continue;
        long long d = r.due > t ? (long long)(r.due - t) : 0;
        if (best < 0 || d < best) best = d;
    }
    return best;
}

void CVSTGUITimer::setEventPump(void (*pump)())
{
    eventPump.store(pump);
}

int CVSTGUITimer::dispatch()
{
    // The pump goes first, so timers it starts or stops are seen correctly by the pass below.
    if (void (*pump)() = eventPump.load(); pump && !inEventPump)
    {
        inEventPump = true;
        pump();
        inEventPump = false;
    }
    int fired = dispatchFor(std::this_thread::get_id());
#if defined(_WIN32)
    win32::rearmThreadTicker();
#endif
    return fired;
}

int CVSTGUITimer::dispatchFor(std::thread::id self)
{
    Registry& reg = registry();
    std::vector<CVSTGUITimer*> due;
    {
        std::lock_guard<std::mutex> lock(reg.mutex);
        uint64_t t = clockNow(reg);
        for (Record& r : reg.records)
        {
            if (!r.running || r.firing || r.owner != self || r.due > t) continue;
            r.firing = true;
            // Counted from now, not from the missed due time, so a late pass does not cause a
            // burst: with period 10 and due 100, a pass at 135 fires once and sets 145.
            r.due = t + periodOf(r.timer);
            due.push_back(r.timer);
        }
    }
    for (CVSTGUITimer* timer : due)
        fire(reg, timer);
    return (int)due.size();
}

int CVSTGUITimer::advance(uint64_t milliseconds)
{
    Registry& reg = registry();
    // On the real clock the milliseconds are ignored and this is an ordinary dispatch.
    if (!reg.manual.load()) return dispatch();
    int fired = 0;
    uint64_t end;
    {
        std::lock_guard<std::mutex> lock(reg.mutex);
        end = reg.manualNow + milliseconds;
    }
    std::thread::id self = std::this_thread::get_id();
    // Steps from one due time to the next so that notifies come in time order. Timers of 10 and 15
    // ms started at 0 fire five times in advance(30): at 10, 15, 20, and both at 30. The search
    // restarts each round because a notify may change the records.
    for (int guard = 0; guard < 10000000; ++guard)
    {
        CVSTGUITimer* next = nullptr;
        {
            std::lock_guard<std::mutex> lock(reg.mutex);
            Record* best = nullptr;
            for (Record& r : reg.records)
            {
                if (!r.running || r.firing || r.owner != self || r.due > end) continue;
                if (!best || r.due < best->due) best = &r;
            }
            if (!best)
            {
                // Time reaches the end even if nothing was due, but does not go back if a notify
                // advanced it further.
                if (reg.manualNow < end) reg.manualNow = end;
                break;
            }
            if (reg.manualNow < best->due) reg.manualNow = best->due;
            best->firing = true;
            best->due = reg.manualNow + periodOf(best->timer);
            next = best->timer;
        }
        fire(reg, next);
        ++fired;
    }
    return fired;
}
