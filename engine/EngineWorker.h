// What the engine asks of its editor object. The editor is also the engine's
// worker for sample loading, folder listing, groove files and PreCalc
// rendering, window open or not; the engine calls it only through this
// interface and only when one exists.
#pragma once

#include <cstdint>

class EngineWorker
{
public:
    virtual ~EngineWorker() = default;

    // Every parameter change after the engine has acted on it.
    virtual void setParameter(int32_t index, float value) = 0;

    // Offline PreCalc render of one pad (modes 0, 666, 100, 3, 4, 5, 222).
    virtual void renderPreCalc(int32_t pad, int32_t mode) = 0;

    // Queue jobs that the editor's timer runs later (one slot per pad and kind).
    virtual void queueSampleListing(const char* path, int32_t value, int32_t pad) = 0;
    virtual void queueSampleLoad(const char* path, int32_t value, int32_t pad) = 0;

    // Run a job now.
    virtual void listSampleFolder(int32_t pad) = 0;
    virtual bool loadSampleFile(const char* path, int32_t pad, int32_t value) = 0;
    virtual bool loadGrooveFile(const char* path) = 0;
    virtual bool saveGrooveFile(const char* path) = 0;
    virtual void clearBrowserTables(bool all) = 0;
};
