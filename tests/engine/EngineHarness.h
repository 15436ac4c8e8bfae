// A minimal scripted host for engine tests: answers the host queries the
// engine makes, and records what the engine tells its editor.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/TessiberEdit.h"

namespace morva::test
{

struct HostScript
{
    VstIntPtr version = 2400;
    VstIntPtr sampleRate = 44100;
    VstIntPtr blockSize = 512;
    std::string product = "Test Host";
    std::string vendor = "Test Vendor";
    VstIntPtr vendorVersion = 1;
    bool giveTime = true;
    VstTimeInfo time{};
    VstIntPtr processLevel = kVstProcessLevelUnknown;
};

HostScript& currentScript();

// What the engine handed the host with audioMasterProcessEvents: each call's
// event count and reserved word, and every MIDI event in the order sent.
struct SentMidi
{
    std::vector<VstInt32> counts;
    std::vector<VstIntPtr> reserved;
    std::vector<VstMidiEvent> events;
    void clear() { counts.clear(), reserved.clear(), events.clear(); }
};
SentMidi& sentMidi();
VstIntPtr VSTCALLBACK scriptedMaster(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                     VstIntPtr value, void* ptr, float opt);

// Records every message the engine hands its editor, in order. The engine sends
// from the audio thread as well as from the host's: the records are taken one at a
// time (read them once the other threads have stopped).
class RecordingWorker : public EngineWorker
{
public:
    std::vector<std::pair<int32_t, float>> params;
    std::vector<std::pair<int32_t, int32_t>> renders;

    void setParameter(int32_t index, float value) override
    {
        std::lock_guard<std::mutex> one(recording);
        params.emplace_back(index, value);
    }
    // True when the engine sent the editor that index with that value.
    bool sent(int32_t index, float value) const
    {
        for (const auto& p : params)
            if (p.first == index && p.second == value) return true;
        return false;
    }
    void renderPreCalc(int32_t pad, int32_t mode) override
    {
        std::lock_guard<std::mutex> one(recording);
        renders.emplace_back(pad, mode);
    }
    // Every job the engine asked for, as "kind pad value path".
    std::vector<std::string> jobs;
    bool loadSucceeds = false;
    std::vector<std::string> browserPaths; // answers of browserEntryPath, by code - 2

    void queueSampleListing(const char* path, int32_t value, int32_t pad) override
    {
        jobs.push_back(job("queueListing", pad, value, path));
    }
    void queueSampleLoad(const char* path, int32_t value, int32_t pad) override
    {
        jobs.push_back(job("queueLoad", pad, value, path));
    }
    void listSampleFolder(int32_t pad) override { jobs.push_back(job("list", pad, 0, "")); }
    bool loadSampleFile(const char* path, int32_t pad, int32_t value) override
    {
        jobs.push_back(job("load", pad, value, path));
        return loadSucceeds;
    }
    bool loadGrooveFile(const char* path) override
    {
        jobs.push_back(job("loadGroove", -1, 0, path));
        return false;
    }
    bool saveGrooveFile(const char* path) override
    {
        jobs.push_back(job("saveGroove", -1, 0, path));
        return false;
    }
    void clearBrowserTables(bool) override {}
    bool browserEntryPath(int32_t category, int32_t code, char* path, int32_t size) override
    {
        const int32_t i = code - 2;
        if (i < 0 || i >= (int32_t)browserPaths.size()) return false;
        std::snprintf(path, (size_t)size, "%s", browserPaths[(size_t)i].c_str());
        return true;
    }

    static std::string job(const char* kind, int32_t pad, int32_t value, const char* path)
    {
        return std::string(kind) + " " + std::to_string(pad) + " " + std::to_string(value) + " " +
               (path ? path : "");
    }

    int count(int32_t index) const
    {
        int n = 0;
        for (auto& p : params)
            n += p.first == index;
        return n;
    }

private:
    std::mutex recording;
};

// A plug-in instance with a recording worker in place of the editor.
struct Instance
{
    std::unique_ptr<RecordingWorker> worker;
    TessiberEdit* effect = nullptr;

    explicit Instance(const HostScript& script = HostScript());
    ~Instance();
    TessiberEdit* operator->() { return effect; }
    // The engine's text for a parameter (getParameterDisplay).
    std::string display(int32_t index)
    {
        char text[512] = {};
        effect->getParameterDisplay(index, text);
        return text;
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0)
    {
        AEffect* e = effect->getAeffect();
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
};

} // namespace morva::test
