// CVSTGUITimer: a periodic timer that calls its target's notify(timer, kMsgTimer).
//
//   CVSTGUITimer(target, fireTime = 100)   period in milliseconds; not running yet
//   start()            runs it on the calling thread: the first tick one period later
//   stop()
//   setFireTime(ms)    changes the period; a running timer restarts with it on the
//                      calling thread
//   getFireTime(), isRunning()
//   CVSTGUITimer::kMsgTimer   the "timer fired" message; targets compare it by identity
//
// Timers live in one process-wide list and tick only on the thread that last started
// them, when that thread calls CVSTGUITimer::dispatch() (a window system's event loop
// or the editor's idle does) or, on a manual clock, advance(). They run whether or not
// any window exists. A timer whose notify is still running is not ticked again (not
// from a nested dispatch, not from another thread), so a tick never overlaps itself.
//
// Clock: the steady clock in milliseconds, unless setManualClock(true) - then the time
// only moves with advance(ms), which steps the clock to each due tick in turn and
// fires the timers of the calling thread that are due, as often as they fall due in
// the interval (a 40 ms timer fires 5 times in advance(200)). dispatch() with the
// real clock fires each due timer once and schedules its next tick a period from now.
// now(), nextDueIn() (milliseconds until the calling thread's next due tick, -1 none).
//
// Deleting a timer stops it; a timer may be deleted or stopped inside its own notify.
// Deleting a timer while another thread is inside its notify waits for that notify.
//
// Window events: setEventPump(fn) installs the window system's pass over the calling
// thread's pending window events; dispatch() runs it first (not from inside itself, so
// a modal loop of the window system may call dispatch() for the timers alone).
//
// A thread of the plug-in's own can serve as the GUI thread (GuiThread.h): it sleeps
// until a window event arrives or its next timer falls due (nextDueIn).
#pragma once

#include "platform/gui/GuiBase.h"

#include <cstdint>
#include <thread>

class CVSTGUITimer : public CBaseObject
{
public:
    static const char* const kMsgTimer;

    explicit CVSTGUITimer(CBaseObject* target, int fireTime = 100);
    ~CVSTGUITimer() override;
    CVSTGUITimer(const CVSTGUITimer&) = delete;
    CVSTGUITimer& operator=(const CVSTGUITimer&) = delete;

    bool start();
    bool stop();
    bool setFireTime(int newFireTime);
    int getFireTime() const { return fireTime; }
    bool isRunning() const;
    CBaseObject* getTarget() const { return target; }

    // Fires the calling thread's due timers; returns how many fired.
    static int dispatch();
    static void setManualClock(bool manual);
    static bool isManualClock();
    static int advance(uint64_t milliseconds);
    static uint64_t now();
    static long long nextDueIn();

    static void setEventPump(void (*pump)());
    // Fires the due timers started by `owner`.
    static int dispatchFor(std::thread::id owner);

private:
    CBaseObject* target;
    int fireTime;
};
