// The engine's worker without any window: PreCalc renders, sample loads and
// the per-pad request slots that the editor's timer runs. The editor builds
// on the same pieces (it keeps its own PreCalcState and SampleRequestSlots and
// passes itself as the EditorHooks); tests and window-less hosts use this
// class as the engine's worker:
//
//   EditorParts makeParts(TessiberEdit* e) { return {nullptr, new FileWorker(e)}; }
//   ... worker->runQueuedJobs();   // what each timer tick does first
//
// The worker does not own the engine; whoever creates it deletes it after
// the engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "files/EditorHooks.h"
#include "files/EngineWorker.h"
#include "files/PreCalcRenderer.h"
#include "state/EngineTypes.h"

class FileEngine;
namespace os
{
class WorkerThread;
}

namespace morva
{

constexpr int32_t kRequestPathLength = 512;

// One request slot per pad for one job kind: the path and value are written
// first, the flag last; a newer request replaces an older one not yet run.
struct SampleRequestSlots
{
    // Set by the thread that queues, cleared by the one that runs the job.
    std::atomic<uint8_t> flag[kNumPads] = {};
    char path[kNumPads][kRequestPathLength] = {};
    int32_t value[kNumPads] = {};

    SampleRequestSlots() = default;
    SampleRequestSlots& operator=(const SampleRequestSlots& other);

    void queue(const char* text, int32_t v, int32_t pad);
    // Clears the pad's flag and hands back its request; false when none waits.
    bool take(int32_t pad, char* textOut, int32_t& valueOut);
};

class FileWorker : public EngineWorker
{
public:
    explicit FileWorker(FileEngine* engine = nullptr, EditorHooks* downstream = nullptr);
    ~FileWorker() override;

    void attach(FileEngine* engine) { dsp = engine; }
    // Receives every parameter change and the editor messages (may be null).
    void setDownstream(EditorHooks* hooks) { downstream = hooks; }
    EditorHooks* hooks() const { return downstream; }

    // EngineWorker
    void setParameter(int32_t index, float value) override;
    void renderPreCalc(int32_t pad, int32_t mode) override;
    bool rendersDetached() const override { return true; }
    bool renderPreCalcDetached(int32_t pad, int32_t mode, PreCalcResult& out) override;
    void queueSampleListing(const char* path, int32_t value, int32_t pad) override;
    void queueSampleLoad(const char* path, int32_t value, int32_t pad) override;
    // Lists the folder of the pad's stored path (the engine's prefsPadPaths).
    void listSampleFolder(int32_t pad) override;
    // The pad's sample folder list: when the pad's list is empty, the folder
    // of path is listed into it (its .wav files, then .aif, then .rx2, each in
    // name order, at most 500) and the entry named like the sample becomes
    // the current one; a value above 0 then queues this listing again, and
    // the next tick, finding the list, queues the load of the current entry.
    void listSampleFolder(const char* path, int32_t value, int32_t pad);
    bool loadSampleFile(const char* path, int32_t pad, int32_t value) override;
    bool loadGrooveFile(const char* path) override;
    bool saveGrooveFile(const char* path) override;
    void clearBrowserTables(bool all) override;
    // Into the wav folder of the preferences (no dialog without a window).
    void exportWaves(float value) override;

    // The request half of a timer tick: for each pad, a pending listing, then
    // a pending load, each flag cleared before its job runs.
    void runQueuedJobs();

    // From now on the queued jobs run on `thread` (the process's worker thread) as
    // soon as they are queued, each pass under `exclusion` when one is given: no
    // timer, no idle call and no window is needed, and with nothing queued nothing
    // runs. Null stops it (after a pass under way). Set it before the engine queues.
    void runJobsOn(os::WorkerThread* thread, std::mutex* exclusion = nullptr);
    bool jobsHaveTheirThread() const { return ticker != nullptr; }

    PreCalcState preCalc;
    SampleRequestSlots sampleListRequests;
    SampleRequestSlots sampleLoadRequests;

private:
    struct Ticker;
    FileEngine* dsp;
    EditorHooks* downstream;
    std::unique_ptr<Ticker> ticker;
};

} // namespace morva
