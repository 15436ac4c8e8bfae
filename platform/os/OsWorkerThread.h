// The process's worker thread: one thread, shared by every user in the process, that
// sleeps until it is given something to do and does it in order.
//
//   os::WorkerThread& w = os::WorkerThread::acquire();   // started by the first acquire
//   ...
//   os::WorkerThread::release();                          // the last release joins it
//
// Clients: an object derived from WorkerThread::Client is added with add(c); kick(c)
// asks for c->serve() on the thread soon (several kicks before it runs give one
// serve). remove(c) returns once no serve of c runs or will run.
//
// call(fn) runs fn on the thread and returns when it has run (inline when called on the
// thread). Calls run in the order they were made, before the clients are served.
//
// Event source: a window system can join the thread's waits (setEventSource): its
// descriptor, readable when window events arrive, wakes the thread; nextTimeoutMs()
// bounds the sleep (its next timer; 0 when events wait already, -1 none); pass()
// handles the events and fires the due timers, and answers whether it handled any
// event, in which case every client is served too.
//
// Sleeping: with no call, no kick, no event and no timer due the thread waits with no
// timeout at all (poll on an eventfd and the source's descriptor on Linux, a condition
// elsewhere): it makes no wake-ups when there is nothing to do.
//
// Real-time threads: the host's audio callbacks run inside a RealtimeScope. A kick
// there only marks the client (an atomic store): the system call that wakes the thread
// is owed, and the next wakeOwed() from an ordinary thread (the plug-in's host calls
// do it) or the next wake-up for any other reason pays it. One exception on Linux:
// when the thread sleeps with nothing due at all (no timer: no wake-up of its own
// will come, and a host that never idles may make no call), the first real-time kick
// writes the eventfd itself, once per such sleep; the write never blocks (the
// semaphore post of the retime worker is its like). Nothing here allocates, locks or
// waits on a real-time thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace os
{

struct WorkerThreadReaper;

// Marks the calling thread as a real-time one for its lifetime (in a fixed table of
// thread ids: no thread-local storage, which some runtimes allocate on first use).
class RealtimeScope
{
public:
    RealtimeScope();
    ~RealtimeScope();
    RealtimeScope(const RealtimeScope&) = delete;
    RealtimeScope& operator=(const RealtimeScope&) = delete;

private:
    int slot = -1;
};
bool onRealtimeThread();

class WorkerThread
{
public:
    class Client
    {
    public:
        virtual ~Client() = default;
        virtual void serve() = 0;

    private:
        friend class WorkerThread;
        std::atomic<bool> pending{false};
    };

    class EventSource
    {
    public:
        virtual ~EventSource() = default;
        virtual int descriptor() = 0;
        virtual long long nextTimeoutMs() = 0;
        virtual bool pass() = 0;
    };

    static WorkerThread& acquire();
    static void release();
    // The running thread, or null.
    static WorkerThread* running();

    bool isCurrent() const { return std::this_thread::get_id() == threadId; }
    std::thread::id id() const { return threadId; }

    void add(Client* client);
    void remove(Client* client);
    void kick(Client* client);
    // Wakes the thread if a real-time kick left its wake-up owed (never on one).
    void wakeOwed();
    void call(const std::function<void()>& fn);
    void setEventSource(EventSource* source);
    // The thread's name in /proc/<pid>/task/<tid>/comm.
    static constexpr const char* kName = "morva-worker";

    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

private:
    friend struct WorkerThreadReaper;
    WorkerThread();
    ~WorkerThread();
    void run();
    void wake();
    void waitForWork(long long timeoutMs, int descriptor);

    struct Call
    {
        const std::function<void()>* fn;
        bool done;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Call*> calls;
    std::vector<Client*> clients;
    Client* serving = nullptr;
    EventSource* source = nullptr;
    std::atomic<bool> owed{false};
    std::atomic<bool> work{false}; // a kick or a call since the thread last looked
    // The thread sleeps (or is about to) with no timeout: a real-time kick wakes it.
    std::atomic<bool> sleepsForGood{false};
    bool stopping = false;
    bool signalled = false; // the condition's wake-up (without an eventfd)
    int eventFd = -1;
    std::thread thread;
    std::thread::id threadId;
    int users = 0;
};

} // namespace os
