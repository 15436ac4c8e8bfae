/*
 * Renders pads anew on a worker thread and passes each result to the audio thread through the
 * pad's slot. A request leaves its bar and a bit, then posts the semaphore; the worker fills an
 * empty slot, installReady swaps the buffers or drops the render and retires the slot, and the
 * worker frees what is left in it. The slot's state says which thread may touch its result, so no
 * lock guards it.
 */
#include "engine/Retimer.h"

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "engine/MorvaDSP.h"
#include "state/ParamIndex.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <semaphore.h>
#endif

namespace morva
{

#if defined(_WIN32)
// The count starts at zero and keeps posts made before the wait, so a wake sent while the worker
// is busy is not lost.
WakeSignal::WakeSignal() : handle(CreateSemaphoreA(nullptr, 0, 0x7FFFFFFF, nullptr)) {}
WakeSignal::~WakeSignal()
{
    if (handle) CloseHandle((HANDLE)handle);
}
void WakeSignal::post()
{
    ReleaseSemaphore((HANDLE)handle, 1, nullptr);
}
void WakeSignal::wait()
{
    WaitForSingleObject((HANDLE)handle, INFINITE);
}
#else
WakeSignal::WakeSignal() : handle(new sem_t)
{
    sem_init(static_cast<sem_t*>(handle), 0, 0);
}
WakeSignal::~WakeSignal()
{
    sem_destroy(static_cast<sem_t*>(handle));
    delete static_cast<sem_t*>(handle);
}
void WakeSignal::post()
{
    sem_post(static_cast<sem_t*>(handle));
}
void WakeSignal::wait()
{
    while (sem_wait(static_cast<sem_t*>(handle)) != 0)
    {
        // interrupted by a signal: wait again
    }
}
#endif

namespace
{

void freeResult(PreCalcResult& r)
{
    // free takes null, so a slot whose pad had no old pair needs no test; clearing the record
    // keeps a second pass from freeing the pair again.
    std::free(r.left);
    std::free(r.right);
    r = PreCalcResult{};
}

} // namespace

Retimer::Retimer(MorvaDSP& d) : dsp(d)
{
    for (auto& g : generation)
        g.store(0);
    for (auto& b : requestedBar)
        b.store(0);
    try
    {
        thread = std::thread([this] { run(); });
    }
    catch (...)
    {
        // No thread: the engine retimes in place.
    }
}

Retimer::~Retimer()
{
    stop();
}

void Retimer::stop()
{
    if (!thread.joinable()) return;
    // The flag goes up before the post so that the woken worker sees it. The join comes before the
    // slots are freed, as the worker may still be filling one.
    stopping.store(true);
    wake.post();
    thread.join();
    for (Slot& s : slots)
    {
        freeResult(s.result);
        s.state.store(kEmpty);
    }
}

bool Retimer::waitIdle(double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The worker raises busy before it clears a bit, and the bits are read first here, so a pad
    // passing from asked to rendering is not missed.
    while (requested.load() != 0 || busy.load())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void Retimer::request(int32_t pad, int32_t barFrames)
{
    if (pad < 0 || pad >= kNumPads) return;
    // The bar goes in before the bit that announces it. Requests for one pad that pile up become
    // one render with the latest bar.
    requestedBar[pad].store(barFrames, std::memory_order_relaxed);
    requested.fetch_or(1u << pad);
    wake.post();
}

bool Retimer::installReady()
{
    bool any = false;
    for (int p = 0; p < kNumPads; ++p)
    {
        Slot& s = slots[p];
        if (s.state.load(std::memory_order_acquire) != kReady) continue;
        PreCalcResult& r = s.result;
        // A render that fails this test stays in the slot, which is retired all the same, so the
        // worker frees the new pair instead of the old.
        if (s.generation == generation[p].load(std::memory_order_relaxed) && dsp.padHasSample[p])
        {
            StereoBufferPair& play = dsp.playBuffers[p];
            float* oldLeft = play.left;
            float* oldRight = play.right;
            play.left = r.left;
            play.right = r.right;
            play.capacity = r.capacity;
            dsp.stopVoice(p); // the sequencer starts it again in the new render
            dsp.padPlayLength[p] = r.frames;
            dsp.padSampleLength[p] = r.sampleLength;
            dsp.padFilePart[p] = r.filePart;
            dsp.padCopies[p] = r.copies;
            for (int i = 0; i < 16; ++i)
                dsp.padSlicePoints[p][i] = r.slicePoints[i];
            // The old pair goes back to the worker to be freed.
            r.left = oldLeft;
            r.right = oldRight;
            any = true;
        }
        s.state.store(kRetired, std::memory_order_release);
        wake.post();
    }
    return any;
}

void Retimer::run()
{
#if defined(__linux__)
    // Named as the plug-in's other thread (morva-worker), for the tools that list them.
    pthread_setname_np(pthread_self(), "morva-retime");
#endif
    while (true)
    {
        wake.wait();
        if (stopping.load()) return;
        busy.store(true);
        // Pairs the audio thread is done with.
        for (Slot& s : slots)
            if (s.state.load(std::memory_order_acquire) == kRetired)
            {
                freeResult(s.result);
                s.state.store(kEmpty, std::memory_order_release);
            }
        uint32_t pads = requested.load();
        for (int p = 0; p < kNumPads && !stopping.load(); ++p)
        {
            if (!(pads & (1u << p))) continue;
            Slot& s = slots[p];
            if (s.state.load(std::memory_order_acquire) != kEmpty) continue; // the next round
            // Cleared before the bar is read: a request that comes in later sets the bit again and
            // gets another round.
            requested.fetch_and(~(1u << p));
            EngineWorker* w = dsp.getWorker();
            if (!w) continue;
            PreCalcResult r;
            r.barFrames = requestedBar[p].load(std::memory_order_relaxed);
            // Read before the render: if a writer moves it on meanwhile, the numbers differ at
            // install and the render is dropped.
            const uint32_t before = generation[p].load(std::memory_order_relaxed);
            if (!w->renderPreCalcDetached(p, 3, r)) continue;
            s.generation = before;
            s.result = r;
            s.state.store(kReady, std::memory_order_release);
        }
        // A pad asked for again while its slot is still busy waits for the
        // audio thread's install, which wakes the worker again.
        busy.store(false);
    }
}

} // namespace morva
