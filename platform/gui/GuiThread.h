// The toolkit on the process's worker thread (os::WorkerThread, platform/os).
//
//   runGuiOn(thread)   makes the worker thread a GUI thread of the toolkit: its waits
//                      join the window system's connection of that thread (window events
//                      wake it at once) and its timers (the sleep ends when the next one
//                      falls due); each wake-up handles the pending window events and
//                      fires the due timers (CVSTGUITimer::dispatch). Frames, timers and
//                      windows made by calls run on the thread (WorkerThread::call) are
//                      the thread's: only it touches them. Calling it again does nothing.
//
// With no window open and no timer running the thread sleeps without a timeout.
#pragma once

namespace os
{
class WorkerThread;
}

void runGuiOn(os::WorkerThread& thread);
// Waits until the window system has carried out the calling thread's requests (a
// window made or destroyed is there for other programs when it returns).
void syncWindowSystem();
