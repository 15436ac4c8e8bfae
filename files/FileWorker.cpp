/*
 * Carries out the engine's sample, groove and wave jobs by passing them to the free functions of
 * the same program, with the attached engine and the editor hooks. Sample listings and loads can
 * also be queued: a request goes into its pad's slot, and runQueuedJobs takes it out later, called
 * either by the owner or by the Ticker on a worker thread. A listing may queue further work, so
 * one request can take two passes to end in a loaded sample.
 */
#include "files/FileWorker.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "files/ContentBrowser.h"
#include "files/FileEngine.h"
#include "files/SampleImport.h"
#include "files/UserFiles.h"
#include "files/WaveExport.h"
#include "platform/os/OsFiles.h"
#include "platform/os/OsWorkerThread.h"
#include "state/ParamIndex.h"

namespace morva
{

// Atomics cannot be copied as a whole, so the flags go over one by one. The copy is not a single
// atomic step: no other thread may queue or take on either object meanwhile.
SampleRequestSlots& SampleRequestSlots::operator=(const SampleRequestSlots& other)
{
    if (this == &other) return *this; // memcpy onto itself is undefined
    for (int32_t pad = 0; pad < kNumPads; ++pad)
        flag[pad].store(other.flag[pad].load());
    std::memcpy(path, other.path, sizeof path);
    std::memcpy(value, other.value, sizeof value);
    return *this;
}

// Keeps at most 511 bytes plus the terminator and cuts longer text; null is stored as an empty
// path. The release store pairs with the exchange in take, so whoever sees the flag also sees the
// path and value.
void SampleRequestSlots::queue(const char* text, int32_t v, int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    size_t n = 0;
    if (text)
        while (n + 1 < (size_t)kRequestPathLength && text[n])
            ++n;
    if (n) std::memcpy(path[pad], text, n);
    path[pad][n] = 0;
    value[pad] = v;
    flag[pad].store(1, std::memory_order_release);
}

// The flag is cleared before the job runs, so a request queued during the job raises it again and
// is not lost. textOut needs room for kRequestPathLength bytes, and both outputs stay untouched on
// false.
bool SampleRequestSlots::take(int32_t pad, char* textOut, int32_t& valueOut)
{
    if (pad < 0 || pad >= kNumPads || !flag[pad].exchange(0, std::memory_order_acq_rel))
        return false;
    std::memcpy(textOut, path[pad], kRequestPathLength);
    textOut[kRequestPathLength - 1] = 0;
    valueOut = value[pad];
    return true;
}

// Ties one FileWorker to one thread. It remembers the thread so that later kicks and the removal
// reach the one it was added to, and it holds the mutex, if given, for a whole pass.
struct FileWorker::Ticker : os::WorkerThread::Client
{
    Ticker(FileWorker& w, os::WorkerThread& t, std::mutex* e) : worker(w), thread(t), exclusion(e)
    {
    }
    void serve() override
    {
        if (!exclusion)
        {
            worker.runQueuedJobs();
            return;
        }
        std::lock_guard<std::mutex> lock(*exclusion);
        worker.runQueuedJobs();
    }
    FileWorker& worker;
    os::WorkerThread& thread;
    std::mutex* exclusion;
};

// Either pointer may be null and set later; without an engine the jobs do nothing or return false.
FileWorker::FileWorker(FileEngine* engine, EditorHooks* hooks) : dsp(engine), downstream(hooks) {}

FileWorker::~FileWorker()
{
    runJobsOn(nullptr);
}

void FileWorker::runJobsOn(os::WorkerThread* thread, std::mutex* exclusion)
{
    if (ticker)
    {
        // The thread must let go of the ticker before it is destroyed, or it would call a dead
        // client.
        ticker->thread.remove(ticker.get());
        ticker.reset();
    }
    if (!thread) return;
    ticker = std::make_unique<Ticker>(*this, *thread, exclusion);
    thread->add(ticker.get());
    thread->kick(ticker.get()); // whatever was queued before
}

void FileWorker::setParameter(int32_t index, float value)
{
    if (downstream) downstream->setParameter(index, value);
}

bool FileWorker::renderPreCalcDetached(int32_t pad, int32_t mode, PreCalcResult& out)
{
    // The qualifier is needed: unqualified, the name would find this member instead of the free
    // function.
    return dsp && morva::renderPreCalcDetached(*dsp, preCalc, pad, mode, out);
}

void FileWorker::renderPreCalc(int32_t pad, int32_t mode)
{
    if (dsp) morva::renderPreCalc(*dsp, preCalc, pad, mode, downstream);
}

void FileWorker::queueSampleListing(const char* path, int32_t value, int32_t pad)
{
    sampleListRequests.queue(path, value, pad);
    // The kick comes after the slot is filled, so the woken thread finds the request. Without a
    // ticker the request waits for the next runQueuedJobs.
    if (ticker) ticker->thread.kick(ticker.get());
}

void FileWorker::queueSampleLoad(const char* path, int32_t value, int32_t pad)
{
    sampleLoadRequests.queue(path, value, pad);
    if (ticker) ticker->thread.kick(ticker.get());
}

void FileWorker::listSampleFolder(int32_t pad)
{
    if (dsp && pad >= 0 && pad < kNumPads) listSampleFolder(dsp->prefsPadPaths[pad], 0, pad);
}

void FileWorker::listSampleFolder(const char* path, int32_t value, int32_t pad)
{
    if (!dsp || !path || pad < 0 || pad >= kNumPads) return;
    FileEngine& d = *dsp;
    char(&list)[kMaxPadFiles][kPathLength] = d.padFileLists[pad];
    // A first entry that is not empty marks the list as filled; the folder is then not searched
    // again.
    if (list[0][0])
    {
        const int32_t i = d.padFileIndex[pad];
        if (value > 0 && i >= 0 && i < d.padFileCount[pad] && i < kMaxPadFiles)
            queueSampleLoad(list[i], value, pad);
        return;
    }

    // The folder, up to and with the last separator, and the sample's name.
    const size_t length = strnlen(path, kRequestPathLength - 1);
    // Both kinds of separator count: for "drums/a/kick.wav" nameStart becomes 8, giving the folder
    // "drums/a/" and the name "kick.wav". Without a separator there is no folder to search.
    size_t nameStart = 0;
    for (size_t i = 0; i < length; ++i)
        if (path[i] == '/' || path[i] == '\\') nameStart = i + 1;
    d.padListStale[pad] = 0;
    if (nameStart == 0) return;
    const std::string folder(path, nameStart);
    const std::string name(path + nameStart, length - nameStart);
    // Names longer than this are never found as the current entry.
    constexpr size_t kComparedName = 38;

    int32_t count = 0;
    os::FolderSearch search;
    os::FindData found{};
    std::string entry;
    for (const char* wildcard : {"*.wav", "*.aif", "*.rx2"})
    {
        if (count >= kMaxPadFiles || !search.first((folder + wildcard).c_str(), found)) continue;
        do
        {
            // continue jumps to the loop's condition, so a skipped entry still moves the search
            // on.
            if (!found.isRegular || !listedPath(folder, found.name, entry)) continue;
            std::memcpy(list[count], entry.c_str(), entry.size() + 1);
            if (name.size() <= kComparedName && name == found.name) d.padFileIndex[pad] = count;
            ++count;
        } while (count < kMaxPadFiles && search.next(found));
        search.close();
    }
    // Clearing the rest removes stale names, and leaves an empty folder's list marked as not
    // filled.
    for (int32_t i = count; i < kMaxPadFiles; ++i)
        list[i][0] = 0;
    d.padFileCount[pad] = count;
    // Without the count check, an empty folder would queue its own listing again on every pass.
    if (count > 0 && value > 0) queueSampleListing(path, value, pad);
}

bool FileWorker::loadSampleFile(const char* path, int32_t pad, int32_t value)
{
    // The free function takes value before pad, the reverse of this method; both are int32_t, so a
    // swap would compile unnoticed.
    return dsp && morva::loadSampleFile(*dsp, preCalc, downstream, path, value, pad);
}

bool FileWorker::loadGrooveFile(const char* path)
{
    if (!dsp || !readGrooveFile(*dsp, path)) return false;
    // The editor shows the user groove as the groove chosen.
    if (downstream) downstream->setParameter(kCmdGrooveType, 13.f);
    return true;
}

bool FileWorker::saveGrooveFile(const char* path)
{
    return dsp && writeGrooveFile(*dsp, path);
}

void FileWorker::clearBrowserTables(bool all) {}

void FileWorker::exportWaves(float value)
{
    if (dsp) morva::exportWaves(*dsp, value, dsp->contentFolders[6]);
}

void FileWorker::runQueuedJobs()
{
    // Requests are copied out of their slots because a job may queue into the same slot while it
    // still uses its path.
    char path[kRequestPathLength];
    int32_t value = 0;
    for (int32_t pad = 0; pad < kNumPads; ++pad)
    {
        // Listing comes first so that a load it queues is taken on the next line, in the same
        // pass. For a request with value 1 and an empty list, pass one fills the list and queues
        // the listing again; pass two queues the load and runs it.
        if (sampleListRequests.take(pad, path, value)) listSampleFolder(path, value, pad);
        if (sampleLoadRequests.take(pad, path, value)) loadSampleFile(path, pad, value);
    }
}

} // namespace morva
