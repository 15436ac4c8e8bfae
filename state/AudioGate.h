// How the threads that change the engine's state meet the audio thread
// without the audio thread ever locking, waiting or allocating.
//
// A writer (a chunk restore, a sample load, a pad copy, a rate change) holds
// the gate: it takes the edit lock (one writer at a time, the retime worker
// included), raises the hold, and waits until the audio thread is outside a
// block. From then until the hold ends, every block the audio thread starts
// plays silence without touching the state:
//
//   { morva::EngineEdit edit(gate);  ... change buffers and state ... }
//
//   // audio thread, each block:
//   if (!gate.enterBlock()) return; // silence
//   ... render ...
//   gate.leaveBlock();
//
// A hold on the audio thread itself (a message the engine sends while it
// renders) neither locks nor waits: the audio thread changes its own state.
//
// Snapshots: a reader that needs the whole state consistent while the audio
// runs (getChunk) has the audio thread run a short job at its next block
// boundary (runAtBlockStart), so that nothing stops the sound; when no block
// comes, the reader holds the gate and runs the job itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace morva
{

// The calling thread, without thread-local storage or a runtime's thread
// record (either may allocate on a host thread's first use).
uintptr_t threadKey();

class AudioGate
{
public:
    AudioGate() = default;
    AudioGate(const AudioGate&) = delete;
    AudioGate& operator=(const AudioGate&) = delete;

    // ---- the audio thread
    // False while a writer holds the gate: the block plays silence.
    bool enterBlock();
    void leaveBlock();

    // ---- writers
    void hold();
    void release();
    // The longest hold since the last call, in nanoseconds: from the moment
    // a hold is raised (blocks that start from then on are silent) to its
    // release. For measurements.
    int64_t takeLongestHoldNanoseconds() { return longestHold.exchange(0); }
    bool onAudioThread() const;
    // True when another thread renders now or rendered within the last
    // tenth of a second (a host whose audio runs).
    bool audioRunsElsewhere() const;
    bool lastAudioThreadIsThis() const;
    // Called by the audio thread at each block start and by a writer as soon
    // as it holds the gate (the engine applies the sets queued meanwhile).
    void setHoldHook(void (*hook)(void*), void* context)
    {
        holdHook = hook;
        holdContext = context;
    }
    std::recursive_mutex& editLock() { return lock; }
    // True on the thread inside an EngineEdit.
    bool editingHere() const;

    // Runs job(context) on the audio thread at its next block start, or here
    // under a hold when no block starts within a short while. Returns when
    // the job has run. Not from the audio thread.
    void runAtBlockStart(void (*job)(void*), void* context);

private:
    std::atomic<int> holds{0};
    std::atomic<bool> rendering{false};
    std::atomic<int64_t> lastBlockEnd{0}; // steady clock, nanoseconds
    std::atomic<int64_t> holdStart{0};    // steady clock, nanoseconds
    std::atomic<int64_t> longestHold{0};
    void (*holdHook)(void*) = nullptr;
    void* holdContext = nullptr;
    std::atomic<uintptr_t> audioThread{0}; // threadKey() of the rendering thread
    std::recursive_mutex lock;
    friend class EngineEdit;
    std::atomic<uintptr_t> editor{0};
    int editDepth = 0; // only the editing thread touches it
    std::atomic<void (*)(void*)> pendingJob{nullptr};
    std::atomic<void*> pendingContext{nullptr};
    std::atomic<void*> doneContext{nullptr};
};

// A writer's hold for the lifetime of the object (nothing on the audio thread).
class EngineEdit
{
public:
    explicit EngineEdit(AudioGate& g);
    ~EngineEdit();
    EngineEdit(const EngineEdit&) = delete;
    EngineEdit& operator=(const EngineEdit&) = delete;

private:
    AudioGate& gate;
    bool active;
};

// What the writers change: the indices whose commands load, render, crop,
// copy or clear pads (they hold the gate for their whole run). A PreCalc
// value edit is not among them: it keeps the other writers out and holds
// the gate only to install each pad's new render.
bool changesPadBuffers(int32_t index);
// The settings the audio thread reads while it renders: set from another
// thread they wait for its next block start (ParamInbox.h).
bool audioReadsSetting(int32_t index);

} // namespace morva
