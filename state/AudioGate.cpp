/*
 * Keeps audio blocks and changes to the engine apart. enterBlock raises rendering and then reads
 * holds, while hold raises holds and then waits for rendering to fall, so at least one side
 * notices the other. EngineEdit wraps a hold in the edit lock and counts nesting; runAtBlockStart
 * hands a job to the next block, or runs it under a hold when no block comes. A block that was let
 * in has to end with leaveBlock, or writers wait on.
 */
#include "state/AudioGate.h"

#include <chrono>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

#include "state/ParamIndex.h"

namespace morva
{

namespace
{

int64_t nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Adding one leaves 0 free to mean that nobody is editing, the value ~EngineEdit stores.
uintptr_t threadKey()
{
#if defined(_WIN32)
    return (uintptr_t)GetCurrentThreadId() + 1;
#else
    return (uintptr_t)pthread_self() + 1;
#endif
}

bool AudioGate::editingHere() const
{
    return editor.load() == threadKey();
}

bool AudioGate::enterBlock()
{
    audioThread.store(threadKey(), std::memory_order_relaxed);
    rendering.store(true); // before the hold is read: a writer sees one or the other
    // The refused block has already lowered rendering, so a waiting writer can go on.
    if (holds.load() > 0)
    {
        rendering.store(false);
        return false;
    }
    if (holdHook) holdHook(holdContext);
    // A snapshot a reader waits for, taken before the block changes anything.
    if (void* context = pendingContext.exchange(nullptr))
    {
        if (void (*job)(void*) = pendingJob.load()) job(context);
        doneContext.store(context);
    }
    return true;
}

void AudioGate::leaveBlock()
{
    lastBlockEnd.store(nowNanoseconds(), std::memory_order_relaxed);
    rendering.store(false);
}

bool AudioGate::audioRunsElsewhere() const
{
    if (audioThread.load(std::memory_order_relaxed) == threadKey()) return false;
    if (rendering.load()) return true;
    const int64_t now = nowNanoseconds();
    // Zero means that no block has ended yet. The 100 ms bridge the pauses between blocks.
    const int64_t last = lastBlockEnd.load(std::memory_order_relaxed);
    return last != 0 && now - last < 100000000; // 100 ms
}

bool AudioGate::onAudioThread() const
{
    return rendering.load() && audioThread.load(std::memory_order_relaxed) == threadKey();
}

void AudioGate::hold()
{
    const int64_t now = nowNanoseconds();
    // Holds are counted; the first one starts the clock that the last release reads.
    if (holds.fetch_add(1) == 0) holdStart.store(now, std::memory_order_relaxed);
    // At most the rest of one block.
    while (rendering.load())
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void AudioGate::release()
{
    const int64_t now = nowNanoseconds();
    const int64_t start = holdStart.load(std::memory_order_relaxed);
    if (holds.fetch_sub(1) == 1 && now - start > longestHold.load(std::memory_order_relaxed))
        longestHold.store(now - start, std::memory_order_relaxed);
}

void AudioGate::runAtBlockStart(void (*job)(void*), void* context)
{
    std::lock_guard<std::recursive_mutex> one(lock);
    if (!audioRunsElsewhere())
    {
        // No audio thread renders: the job runs here, any block that starts
        // meanwhile kept out.
        hold();
        job(context);
        release();
        return;
    }
    pendingJob.store(job);
    doneContext.store(nullptr);
    // Stored last, because enterBlock goes by the context and must then find the job in place.
    pendingContext.store(context);
    // A host that renders takes a block within a few milliseconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (doneContext.load() != context)
    {
        if (std::chrono::steady_clock::now() > giveUp)
        {
            void* expected = context;
            // If the swap fails, a block has already taken the job, and the loop waits for it to
            // finish.
            if (pendingContext.compare_exchange_strong(expected, nullptr))
            {
                // No block came: the audio thread stands, the job runs here.
                hold();
                job(context);
                release();
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Does nothing inside the audio thread's own block, where hold would wait for itself forever.
EngineEdit::EngineEdit(AudioGate& g) : gate(g), active(!g.onAudioThread())
{
    if (!active) return;
    if (gate.editingHere())
    {
        ++gate.editDepth; // an edit inside an edit: already held
        return;
    }
    gate.editLock().lock();
    gate.editor.store(threadKey());
    gate.editDepth = 1;
    gate.hold();
    if (gate.holdHook) gate.holdHook(gate.holdContext);
}

EngineEdit::~EngineEdit()
{
    if (!active) return;
    if (--gate.editDepth > 0) return;
    gate.release();
    // Cleared before unlocking; afterwards it could wipe the key of the next editor.
    gate.editor.store(0);
    gate.editLock().unlock();
}

bool AudioGate::lastAudioThreadIsThis() const
{
    return audioThread.load(std::memory_order_relaxed) == threadKey();
}

// Ranges ending in a named parameter include it; those built from kNumPads exclude their end.
bool audioReadsSetting(int32_t index)
{
    if (index >= 0 && index < kNumParams) return true;
    if (index >= kParamSelCutoff && index <= kParamSelFilterModMode) return true;
    if (index >= kParamPadPattern && index < kParamPadPattern + kNumPads) return true;
    if (index >= kParamPadChain && index < kParamPadChain + kNumPads) return true;
    if (index >= kParamFilterModMode && index < kParamFilterModMode + kNumPads) return true;
    if (index >= kParamMidiOutNote && index <= kParamRepeatOut) return true;
    if (index >= kParamRepeater && index <= kParamDynamicsOn) return true;
    return index == kParamSelectedPad || index == kParamInternalTempo ||
           index == kParamInternalPlay;
}

bool changesPadBuffers(int32_t index)
{
    switch (index)
    {
    case kParamPadMode:
    case kParamLoopValue:
    case kParamLoopBpm:
    case kParamLoopMode:
    case kParamStretchProtect:
    case kCmdCropPad:
    case kCmdFileOperation: // loads and initialisations
    case kCmdCopy:          // pads among the copies
    case kCmdPaste:
    case kCmdExportWaves:
    case kCmdSliceDrag:
    case kCmdResetSlices:
    case kCmdBrowserLoad:
        return true;
    default:
        return false;
    }
}

} // namespace morva
