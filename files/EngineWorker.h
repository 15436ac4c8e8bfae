// What the engine asks of its editor object. The editor is also the engine's
// worker for sample loading, folder listing, groove files and PreCalc
// rendering, window open or not; the engine calls it only through this
// interface and only when one exists.
#pragma once

#include <cstdint>

// A pad's render made aside (PreCalc of a loop for a new tempo): the play
// pair it made (owned: allocated with malloc) and what goes with it.
struct PreCalcResult
{
    int32_t barFrames = 0; // in: the bar the loop is fitted to (0: the engine's)
    float* left = nullptr;
    float* right = nullptr;
    int32_t capacity = 0; // frames allocated (four spare ones beyond)
    int32_t frames = 0;   // the play length
    float sampleLength = 0;
    float filePart = 0;
    float copies = 0;
    int32_t slicePoints[16] = {};
    bool valid = false;
};

class EngineWorker
{
public:
    virtual ~EngineWorker() = default;

    // Every parameter change after the engine has acted on it.
    virtual void setParameter(int32_t index, float value) = 0;

    // Offline PreCalc render of one pad (modes 0, 666, 100, 3, 4, 5, 222).
    virtual void renderPreCalc(int32_t pad, int32_t mode) = 0;

    // The same render made aside, the pad left playing as it is; false when
    // the worker cannot (the engine then renders the pad in place).
    virtual bool rendersDetached() const { return false; }
    virtual bool renderPreCalcDetached(int32_t pad, int32_t mode, PreCalcResult& out)
    {
        (void)pad;
        (void)mode;
        (void)out;
        return false;
    }

    // Queue jobs that the editor's timer runs later (one slot per pad and kind).
    virtual void queueSampleListing(const char* path, int32_t value, int32_t pad) = 0;
    virtual void queueSampleLoad(const char* path, int32_t value, int32_t pad) = 0;

    // Run a job now.
    virtual void listSampleFolder(int32_t pad) = 0;
    virtual bool loadSampleFile(const char* path, int32_t pad, int32_t value) = 0;
    virtual bool loadGrooveFile(const char* path) = 0;
    virtual bool saveGrooveFile(const char* path) = 0;
    virtual void clearBrowserTables(bool all) = 0;

    // The wave export command (844): 3 the selected pad, 2 every pad, 3.5
    // and 4.5 the same with their PreCalc results. The editor asks for the
    // folder first; without a window the wav folder of the preferences is used.
    virtual void exportWaves(float value) {}

    // The content browser's path for an entry code of the browser load
    // command: code n below 10000 is root file n - 2 of the category, from
    // 10000 on file n mod 10000 of subfolder n / 10000 - 1. False when the
    // code names no entry.
    virtual bool browserEntryPath(int32_t category, int32_t code, char* path, int32_t size)
    {
        return false;
    }
};
