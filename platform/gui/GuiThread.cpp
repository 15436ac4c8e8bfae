#include "platform/gui/GuiThread.h"

#include "platform/gui/GuiTimer.h"
#include "platform/os/OsWorkerThread.h"

#if defined(MORVA_HAVE_X11)
#include "platform/gui/x11/X11Connection.h"
#endif

namespace
{

class GuiEvents : public os::WorkerThread::EventSource
{
public:
    int descriptor() override
    {
#if defined(MORVA_HAVE_X11)
        if (x11::Connection* c = x11::Connection::current()) return ConnectionNumber(c->display);
#endif
        return -1;
    }

    long long nextTimeoutMs() override
    {
#if defined(MORVA_HAVE_X11)
        if (x11::Connection* c = x11::Connection::current())
        {
            // Requests still buffered go out before the sleep; events that an earlier
            // reply brought along already sit in the queue, where poll cannot see them.
            XFlush(c->display);
            if (QLength(c->display) > 0) return 0;
        }
#endif
        return CVSTGUITimer::nextDueIn();
    }

    bool pass() override
    {
        bool events = false;
#if defined(MORVA_HAVE_X11)
        if (x11::Connection* c = x11::Connection::current()) events = XPending(c->display) > 0;
#endif
        CVSTGUITimer::dispatch();
        return events;
    }
};

GuiEvents guiEvents;

} // namespace

void runGuiOn(os::WorkerThread& thread)
{
    thread.setEventSource(&guiEvents);
}

void syncWindowSystem()
{
#if defined(MORVA_HAVE_X11)
    if (x11::Connection* c = x11::Connection::current()) XSync(c->display, False);
#endif
}
