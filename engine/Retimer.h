// The retime of loop pads after a tempo change, off the audio thread.
//
// The audio thread asks (request, lock-free) when the tempo changes; a worker
// thread of the engine's own renders each pad's loop for the new tempo aside
// while the pad plays its current render; at the start of a later block the
// audio thread installs the new render (install: a swap of the play pair and
// a few values, no lock, no allocation) and hands the old pair back to the
// worker, which frees it. A pad whose buffers a writer changed meanwhile
// (its generation moved on) drops the render.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "files/EngineWorker.h"
#include "state/EngineTypes.h"

class MorvaDSP;

namespace morva
{

// Wakes the worker: post from any thread (the audio thread's side is one
// atomic system call, no lock), wait on the worker. A system semaphore.
class WakeSignal
{
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;
    void post();
    void wait();

private:
    void* handle; // the platform's semaphore
};

class Retimer
{
public:
    explicit Retimer(MorvaDSP& dsp);
    ~Retimer();
    Retimer(const Retimer&) = delete;
    Retimer& operator=(const Retimer&) = delete;

    bool running() const { return thread.joinable(); }
    void stop(); // joins the worker; later requests are not taken

    // Until nothing is asked or being rendered (tests and benchmarks); false
    // after `seconds` without that. A render waits in its slot for the next
    // block's install.
    bool waitIdle(double seconds);
    // Nothing asked for, nothing being rendered.
    bool idle() const { return requested.load() == 0 && !busy.load(); }

    // ---- the audio thread
    void request(int32_t pad, int32_t barFrames);
    // Installs the renders that are ready; true when any was.
    bool installReady();

    // ---- writers (with the audio thread held): the pad's buffers change.
    void padChanged(int32_t pad) { generation[pad].fetch_add(1, std::memory_order_relaxed); }

private:
    void run();

    enum SlotState : int32_t
    {
        kEmpty,
        kReady,   // the worker filled it; the audio thread may install it
        kRetired, // installed: the old pair waits in it to be freed
    };
    struct Slot
    {
        std::atomic<int32_t> state{kEmpty};
        uint32_t generation = 0;
        PreCalcResult result;
    };

    MorvaDSP& dsp;
    std::atomic<uint32_t> requested{0}; // a bit per pad
    std::atomic<uint32_t> generation[kNumPads];
    std::atomic<int32_t> requestedBar[kNumPads]; // the bar each request fits its loop to
    Slot slots[kNumPads];
    WakeSignal wake;
    std::atomic<bool> stopping{false};
    std::atomic<bool> busy{false};
    std::thread thread;
};

} // namespace morva
