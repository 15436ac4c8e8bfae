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
    bool firing = false;
    uint64_t due = 0;
    std::thread::id owner;
};

// A notify in progress; cleared when its timer is deleted meanwhile.
struct Firing
{
    CVSTGUITimer* timer;
    bool alive;
    std::thread::id thread;
};

struct Registry
{
    std::mutex mutex;
    std::condition_variable fired; // a notify returned
    std::vector<Record> records;
    std::vector<Firing*> firings;
    std::atomic<bool> manual{false};
    uint64_t manualNow = 0;

    Record* find(const CVSTGUITimer* t)
    {
        for (Record& r : records)
            if (r.timer == t) return &r;
        return nullptr;
    }
};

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

uint64_t clockNow(Registry& reg)
{
    return reg.manual.load() ? reg.manualNow : steadyNow();
}

uint64_t periodOf(const CVSTGUITimer* t)
{
    return (uint64_t)std::max(1, t->getFireTime());
}

// Calls the target of a timer already marked as firing (with the lock released).
void fire(Registry& reg, CVSTGUITimer* timer)
{
    Firing token{timer, true, std::this_thread::get_id()};
    CBaseObject* target;
    {
        std::lock_guard<std::mutex> lock(reg.mutex);
        reg.firings.push_back(&token);
        target = timer->getTarget();
    }
    if (target) target->notify(timer, CVSTGUITimer::kMsgTimer);
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.firings.erase(std::find(reg.firings.begin(), reg.firings.end(), &token));
    if (token.alive)
        if (Record* r = reg.find(timer)) r->firing = false;
    reg.fired.notify_all();
}

std::atomic<void (*)()> eventPump{nullptr};
thread_local bool inEventPump = false;

void noteDispatch();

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
        fireTime = newFireTime;
        Record* r = reg.find(this);
        running = r && r->running;
    }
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
    if (void (*pump)() = eventPump.load(); pump && !inEventPump)
    {
        inEventPump = true;
        pump();
        inEventPump = false;
    }
    noteDispatch();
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
    if (!reg.manual.load()) return dispatch();
    int fired = 0;
    uint64_t end;
    {
        std::lock_guard<std::mutex> lock(reg.mutex);
        end = reg.manualNow + milliseconds;
    }
    std::thread::id self = std::this_thread::get_id();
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

// ------------------------------------------------------------------ closed-window ticks

namespace
{

struct StandInEntry
{
    std::thread::id thread;
    int closed = 0;
    int open = 0;
    uint64_t lastDispatch = 0;
};

struct StandInState
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<StandInEntry> entries;
    std::thread helper;
    std::thread::id helperId;
    std::thread::id busyFor;
    bool stopping = false;
    int tokens = 0;
    CTimerStandIn::Mode mode = CTimerStandIn::kStandInAuto;
    std::recursive_mutex exclusion;

    ~StandInState()
    {
        // Only a host that quits with editors alive gets here with the helper running.
        if (!helper.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        if (helper.get_id() == std::this_thread::get_id())
            helper.detach();
        else
            helper.join();
    }

    StandInEntry& entry(std::thread::id t)
    {
        for (StandInEntry& e : entries)
            if (e.thread == t) return e;
        entries.push_back({t, 0, 0, 0});
        return entries.back();
    }
    StandInEntry* find(std::thread::id t)
    {
        for (StandInEntry& e : entries)
            if (e.thread == t) return &e;
        return nullptr;
    }
};

StandInState& standIn()
{
    // A plain static (not a leaked pointer) so that a plug-in library unloaded by its
    // host leaves nothing behind; by then every editor, and so the helper, is gone.
    static StandInState s;
    return s;
}

bool displayNamed()
{
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

bool helperWanted(const StandInState& s)
{
    if (s.mode == CTimerStandIn::kStandInOff || s.tokens == 0) return false;
    if (s.mode == CTimerStandIn::kStandInOn) return true;
    // Auto: a host process can decide for the library it loads through the environment.
    if (const char* v = std::getenv("MORVA_CLOSED_WINDOW_TICKS"))
    {
        if (std::strcmp(v, "off") == 0) return false;
        if (std::strcmp(v, "on") == 0) return true;
    }
    return displayNamed();
}

void noteDispatch()
{
    StandInState& s = standIn();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.entries.empty()) return;
    if (StandInEntry* e = s.find(std::this_thread::get_id())) e->lastDispatch = steadyNow();
}

void helperLoop()
{
    StandInState& s = standIn();
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!s.stopping)
    {
        s.changed.wait_for(lock, std::chrono::milliseconds(10));
        if (s.stopping) break;
        if (registry().manual.load()) continue;
        uint64_t now = steadyNow();
        std::vector<std::thread::id> threads;
        for (const StandInEntry& e : s.entries)
            if (e.closed > 0 && e.open == 0 &&
                now - e.lastDispatch >= (uint64_t)CTimerStandIn::kStandInGraceMs)
                threads.push_back(e.thread);
        for (std::thread::id t : threads)
        {
            // Never wait for the exclusion here: its holder may be waiting for us.
            if (!s.exclusion.try_lock()) continue;
            StandInEntry* e = s.find(t);
            if (!e || e->closed == 0 || e->open > 0)
            {
                s.exclusion.unlock();
                continue;
            }
            s.busyFor = t;
            lock.unlock();
            CVSTGUITimer::dispatchFor(t);
            lock.lock();
            s.busyFor = std::thread::id();
            s.exclusion.unlock();
            s.changed.notify_all();
        }
    }
}

// Starts or stops the helper as the state asks; called with the lock held.
void updateHelper(StandInState& s, std::unique_lock<std::mutex>& lock)
{
    bool wanted = helperWanted(s);
    if (wanted && !s.helper.joinable())
    {
        s.stopping = false;
        s.helper = std::thread(helperLoop);
        s.helperId = s.helper.get_id();
    }
    else if (!wanted && s.helper.joinable())
    {
        s.stopping = true;
        s.changed.notify_all();
        std::thread helper = std::move(s.helper);
        s.helperId = std::thread::id();
        if (helper.get_id() == std::this_thread::get_id())
        {
            helper.detach();
            return;
        }
        lock.unlock();
        helper.join();
        lock.lock();
    }
}

void leaveState(StandInState& s, bool& registered, bool wasClosed, std::thread::id t)
{
    if (StandInEntry* e = s.find(t))
    {
        if (wasClosed)
            --e->closed;
        else
            --e->open;
        if (e->closed <= 0 && e->open <= 0)
            s.entries.erase(s.entries.begin() + (e - s.entries.data()));
    }
    registered = false;
}

} // namespace

// A token is in one of three states: none (thread id empty), closed (registered),
// open (not registered, thread set).
CTimerStandIn::~CTimerStandIn()
{
    StandInState& s = standIn();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (thread != std::thread::id())
    {
        leaveState(s, registered, registered, thread);
        thread = std::thread::id();
        --s.tokens;
    }
    updateHelper(s, lock);
}

void CTimerStandIn::closed()
{
    StandInState& s = standIn();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (thread != std::thread::id())
        leaveState(s, registered, registered, thread);
    else
        ++s.tokens;
    thread = std::this_thread::get_id();
    StandInEntry& e = s.entry(thread);
    ++e.closed;
    registered = true;
    updateHelper(s, lock);
}

void CTimerStandIn::opened()
{
    StandInState& s = standIn();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (thread != std::thread::id())
        leaveState(s, registered, registered, thread);
    else
        ++s.tokens;
    thread = std::this_thread::get_id();
    StandInEntry& e = s.entry(thread);
    ++e.open;
    e.lastDispatch = steadyNow();
    if (thread != s.helperId) s.changed.wait(lock, [&] { return s.busyFor != thread; });
    updateHelper(s, lock);
}

void CTimerStandIn::setClosedWindowTicks(Mode mode)
{
    StandInState& s = standIn();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.mode = mode;
    updateHelper(s, lock);
}

CTimerStandIn::Mode CTimerStandIn::getClosedWindowTicks()
{
    StandInState& s = standIn();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.mode;
}

bool CTimerStandIn::helperRunning()
{
    StandInState& s = standIn();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.helper.joinable();
}

CTimerStandIn::StandInExclusion::StandInExclusion()
{
    standIn().exclusion.lock();
}

CTimerStandIn::StandInExclusion::~StandInExclusion()
{
    standIn().exclusion.unlock();
}
