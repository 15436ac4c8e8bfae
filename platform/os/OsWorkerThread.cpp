/*
 * Runs one shared background thread that executes queued calls, lets an event source handle its
 * events, serves kicked clients and then sleeps. Work arriving in the middle of a pass leaves a
 * flag or a queue entry that is looked at again before the sleep. One mutex guards the call queue,
 * the client list and the marker of the client being served, while kicks use atomics so that a
 * real-time caller takes no lock. A second mutex guards the user count that starts and stops the
 * thread.
 */
#include "platform/os/OsWorkerThread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif
#if defined(__linux__)
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#endif

namespace os
{

namespace
{

// The threads inside a RealtimeScope now (0: a free slot).
constexpr int kRealtimeSlots = 64;
std::atomic<uintptr_t> realtimeThreads[kRealtimeSlots];

uintptr_t currentThreadKey()
{
#if defined(_WIN32)
    // The 1 is added so that a thread id of 0 would not look like a free slot.
    return (uintptr_t)GetCurrentThreadId() + 1;
#else
    return (uintptr_t)pthread_self() + 1;
#endif
}

std::mutex instanceMutex;
std::atomic<WorkerThread*> instance{nullptr};
int instanceUsers = 0;

} // namespace

RealtimeScope::RealtimeScope()
{
    const uintptr_t key = currentThreadKey();
    for (int i = 0; i < kRealtimeSlots; ++i)
    {
        uintptr_t expected = 0;
        // Claims a free slot in one atomic step, so two threads cannot take the same one. Nested
        // scopes on a thread take a slot each and free just their own.
        if (realtimeThreads[i].compare_exchange_strong(expected, key))
        {
            slot = i;
            return;
        }
    }
}
RealtimeScope::~RealtimeScope()
{
    if (slot >= 0) realtimeThreads[slot].store(0);
}
bool onRealtimeThread()
{
    // Relaxed loads are enough below: a thread looks for its own key, which it stored itself.
    const uintptr_t key = currentThreadKey();
    for (const std::atomic<uintptr_t>& t : realtimeThreads)
        if (t.load(std::memory_order_relaxed) == key) return true;
    return false;
}

WorkerThread& WorkerThread::acquire()
{
    std::lock_guard<std::mutex> lock(instanceMutex);
    if (!instance.load()) instance.store(new WorkerThread);
    ++instanceUsers;
    return *instance.load();
}

void WorkerThread::release()
{
    std::lock_guard<std::mutex> lock(instanceMutex);
    WorkerThread* w = instance.load();
    // Without an instance the count is not touched, so a release after the reaper has run cannot
    // take it below zero.
    if (!w || --instanceUsers > 0) return;
    instance.store(nullptr);
    delete w;
}

WorkerThread* WorkerThread::running()
{
    return instance.load();
}

// A library unloaded (or a process ending) with users left stops the thread first:
// its code must not run on after the library is gone.
struct WorkerThreadReaper
{
    ~WorkerThreadReaper()
    {
        std::lock_guard<std::mutex> lock(instanceMutex);
        // After a normal last release the pointer is null already, and deleting null does nothing.
        delete instance.exchange(nullptr);
        instanceUsers = 0;
    }
};
namespace
{
WorkerThreadReaper reaper;
} // namespace

WorkerThread::WorkerThread()
{
#if defined(__linux__)
    eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
#endif
    // Holds run() at its first lock until threadId is set, because isCurrent() reads threadId
    // without a lock.
    std::lock_guard<std::mutex> lock(mutex);
    thread = std::thread([this] { run(); });
    threadId = thread.get_id();
}

WorkerThread::~WorkerThread()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake();
    if (thread.joinable())
    {
        if (isCurrent())
            thread.detach();
        else
            thread.join();
    }
#if defined(__linux__)
    if (eventFd >= 0) close(eventFd);
#endif
}

void WorkerThread::add(Client* client)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (Client* c : clients)
        if (c == client) return;
    // A client is listed once however often it is added, so a single remove() is enough.
    clients.push_back(client);
}

void WorkerThread::remove(Client* client)
{
    std::unique_lock<std::mutex> lock(mutex);
    for (size_t i = 0; i < clients.size(); ++i)
        if (clients[i] == client)
        {
            clients.erase(clients.begin() + (long)i);
            break;
        }
    // Waits out a serve in progress, so the caller may destroy the client afterwards. On the
    // worker itself the wait is left out: a client removing itself from serve() would wait for its
    // own return.
    if (!isCurrent()) changed.wait(lock, [&] { return serving != client; });
}

void WorkerThread::kick(Client* client)
{
    // pending is set before work: run() clears work before it looks at the clients, so a kick
    // whose work flag gets cleared is still found through pending.
    client->pending.store(true);
    work.store(true);
    if (isCurrent()) return; // looked at before the thread sleeps again
    if (onRealtimeThread())
    {
#if defined(__linux__)
        // Asleep with nothing due: nobody else may wake it. One write, which
        // never blocks (the eventfd is non-blocking), once per such sleep.
        if (eventFd >= 0 && sleepsForGood.exchange(false))
        {
            const uint64_t one = 1;
            (void)!write(eventFd, &one, sizeof one);
            return;
        }
#endif
        owed.store(true);
        return;
    }
    wake();
}

void WorkerThread::wakeOwed()
{
    if (onRealtimeThread()) return;
    if (owed.exchange(false)) wake();
}

void WorkerThread::call(const std::function<void()>& fn)
{
    if (isCurrent())
    {
        fn();
        return;
    }
    // Lives on this stack frame while the queue holds its address, which is why the wait below
    // must not end before done is set.
    Call c{&fn, false};
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(&c);
    }
    work.store(true);
    wake();
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return c.done; });
}

void WorkerThread::setEventSource(EventSource* s)
{
    if (isCurrent())
    {
        source = s;
        return;
    }
    // source has no lock; it is used on the worker thread alone. Going through call() also means
    // that the old source is no longer in use when this returns.
    call([&] { source = s; });
}

void WorkerThread::wake()
{
#if defined(__linux__)
    if (eventFd >= 0)
    {
        const uint64_t one = 1;
        // Retried only when a signal interrupted it. A full counter also fails, but then the
        // descriptor is readable already and the thread will wake.
        while (write(eventFd, &one, sizeof one) < 0 && errno == EINTR)
        {
        }
        return;
    }
#endif
    std::lock_guard<std::mutex> lock(mutex);
    // Remembers a wake-up that comes before the wait begins, as the eventfd's counter does on
    // Linux.
    signalled = true;
    changed.notify_all();
}

void WorkerThread::waitForWork(long long timeoutMs, int descriptor)
{
#if defined(__linux__)
    if (eventFd >= 0)
    {
        pollfd fds[2] = {{eventFd, POLLIN, 0}, {descriptor, POLLIN, 0}};
        // poll takes an int, so a longer wait is cut to 1073741824 ms; waking early just costs one
        // more pass.
        const int timeout = timeoutMs < 0 ? -1 : (int)std::min<long long>(timeoutMs, 1 << 30);
        if (poll(fds, descriptor >= 0 ? 2 : 1, timeout) > 0 && (fds[0].revents & POLLIN))
        {
            uint64_t count;
            (void)!read(eventFd, &count, sizeof count);
        }
        return;
    }
#endif
    std::unique_lock<std::mutex> lock(mutex);
    auto woken = [&] { return signalled || stopping; };
    if (timeoutMs < 0)
        changed.wait(lock, woken);
    else
        changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), woken);
    signalled = false;
}

void WorkerThread::run()
{
    {
        std::lock_guard<std::mutex> lock(mutex); // until the constructor is done
    }
#if defined(__linux__)
    pthread_setname_np(pthread_self(), kName);
#endif
    for (;;)
    {
        std::vector<Call*> mine;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Calls already queued still run after a stop is requested, since their callers are
            // waiting for them.
            if (stopping && calls.empty()) break;
            mine.swap(calls);
        }
        // Cleared before looking: a kick from now on keeps the thread awake.
        work.store(false);
        owed.store(false);
        for (Call* c : mine)
        {
            (*c->fn)();
            std::lock_guard<std::mutex> lock(mutex);
            c->done = true;
            changed.notify_all();
        }

        const bool events = source && source->pass();

        // Every client with a kick (every client after window events), one at a time.
        std::vector<Client*> snapshot;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // A copy, so serve() can add or remove clients without upsetting this loop. Each one
            // is looked up again below, because it may have been removed since.
            snapshot = clients;
        }
        for (Client* c : snapshot)
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                bool registered = false;
                for (Client* r : clients)
                    registered = registered || r == c;
                if (!registered) continue;
                // The flag is cleared before serve() runs, so a kick during it leads to another
                // serve. The exchange comes first so that the flag is cleared after window events
                // too.
                if (!c->pending.exchange(false) && !events) continue;
                serving = c;
            }
            c->serve();
            std::lock_guard<std::mutex> lock(mutex);
            serving = nullptr;
            changed.notify_all();
        }

        long long timeout = source ? source->nextTimeoutMs() : -1;
        const int descriptor = source ? source->descriptor() : -1;
        // Said before the last look at the kicks: a real-time kick either sees
        // it (and wakes the thread) or is seen here.
        sleepsForGood.store(timeout < 0);
        // Relies on the default sequentially consistent order of these atomics; with weaker orders
        // both sides could miss each other and the kick would sleep on.
        if (work.load())
        {
            sleepsForGood.store(false);
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            // A call queued after the swap above may have had its work flag cleared, so the queue
            // itself is checked too.
            if (stopping || !calls.empty())
            {
                sleepsForGood.store(false);
                continue;
            }
        }
        waitForWork(timeout, descriptor);
        sleepsForGood.store(false);
    }
}

} // namespace os
