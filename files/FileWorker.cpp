#include "files/FileWorker.h"

#include <cstdio>
#include <cstring>

#include "engine/MorvaDSP.h"
#include "files/SampleImport.h"
#include "files/WaveExport.h"

namespace morva
{

namespace
{
void notBuilt(const char* what)
{
    std::fprintf(stderr, "\n MORVA: %s is not built yet", what);
    std::fflush(stderr);
}
} // namespace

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
    flag[pad] = 1;
}

bool SampleRequestSlots::take(int32_t pad, char* textOut, int32_t& valueOut)
{
    if (pad < 0 || pad >= kNumPads || !flag[pad]) return false;
    flag[pad] = 0;
    std::memcpy(textOut, path[pad], kRequestPathLength);
    textOut[kRequestPathLength - 1] = 0;
    valueOut = value[pad];
    return true;
}

FileWorker::FileWorker(MorvaDSP* engine, EditorHooks* hooks) : dsp(engine), downstream(hooks) {}

void FileWorker::setParameter(int32_t index, float value)
{
    if (downstream) downstream->setParameter(index, value);
}

void FileWorker::renderPreCalc(int32_t pad, int32_t mode)
{
    if (dsp) morva::renderPreCalc(*dsp, preCalc, pad, mode, downstream);
}

void FileWorker::queueSampleListing(const char* path, int32_t value, int32_t pad)
{
    sampleListRequests.queue(path, value, pad);
}

void FileWorker::queueSampleLoad(const char* path, int32_t value, int32_t pad)
{
    sampleLoadRequests.queue(path, value, pad);
}

void FileWorker::listSampleFolder(int32_t pad)
{
    notBuilt("the pad sample folder listing");
}

bool FileWorker::loadSampleFile(const char* path, int32_t pad, int32_t value)
{
    return dsp && morva::loadSampleFile(*dsp, preCalc, downstream, path, value, pad);
}

bool FileWorker::loadGrooveFile(const char* path)
{
    notBuilt("loading groove files");
    return false;
}

bool FileWorker::saveGrooveFile(const char* path)
{
    notBuilt("saving groove files");
    return false;
}

void FileWorker::clearBrowserTables(bool all) {}

void FileWorker::exportWaves(float value)
{
    if (dsp) morva::exportWaves(*dsp, value, dsp->contentFolders[6]);
}

void FileWorker::runQueuedJobs()
{
    char path[kRequestPathLength];
    int32_t value = 0;
    for (int32_t pad = 0; pad < kNumPads; ++pad)
    {
        if (sampleListRequests.take(pad, path, value)) listSampleFolder(pad);
        if (sampleLoadRequests.take(pad, path, value)) loadSampleFile(path, pad, value);
    }
}

} // namespace morva
