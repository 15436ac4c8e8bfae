// The toolkit's timers on Windows: one thread timer (SetTimer without a window) per
// thread that runs timers, set to the thread's next due tick, so the timers fire
// whenever the thread dispatches its messages (a host's message loop, a modal loop of
// a dialog, a menu or a drag) without the host's idle calls. Each of its ticks runs
// CVSTGUITimer::dispatch(), which fires what is due and sets it again.
#include "platform/gui/GuiTimer.h"

#include <windows.h>

#include <algorithm>

namespace win32
{

namespace
{

thread_local UINT_PTR ticker = 0;

void CALLBACK onTick(HWND, UINT, UINT_PTR, DWORD)
{
    CVSTGUITimer::dispatch();
}

} // namespace

// Called on the thread whose timers changed (started, stopped, deleted, fired). On the
// manual clock only advance() moves the timers.
void rearmThreadTicker()
{
    long long due = CVSTGUITimer::isManualClock() ? -1 : CVSTGUITimer::nextDueIn();
    if (due < 0)
    {
        if (ticker) KillTimer(nullptr, ticker);
        ticker = 0;
        return;
    }
    UINT ms = (UINT)std::max<long long>(USER_TIMER_MINIMUM, std::min<long long>(due, 60000));
    UINT_PTR id = SetTimer(nullptr, ticker, ms, onTick);
    if (id) ticker = id;
}

} // namespace win32
