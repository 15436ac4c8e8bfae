// A minimal scripted host for engine tests: answers the host queries the
// engine makes, and records what the engine tells its editor.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TessiberEdit.h"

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

// Records every message the engine hands its editor, in order.
class RecordingWorker : public EngineWorker
{
public:
    std::vector<std::pair<int32_t, float>> params;
    std::vector<std::pair<int32_t, int32_t>> renders;

    void setParameter(int32_t index, float value) override { params.emplace_back(index, value); }
    void renderPreCalc(int32_t pad, int32_t mode) override { renders.emplace_back(pad, mode); }
    void queueSampleListing(const char*, int32_t, int32_t) override {}
    void queueSampleLoad(const char*, int32_t, int32_t) override {}
    void listSampleFolder(int32_t) override {}
    bool loadSampleFile(const char*, int32_t, int32_t) override { return false; }
    bool loadGrooveFile(const char*) override { return false; }
    bool saveGrooveFile(const char*) override { return false; }
    void clearBrowserTables(bool) override {}

    int count(int32_t index) const
    {
        int n = 0;
        for (auto& p : params) n += p.first == index;
        return n;
    }
};

// A plug-in instance with a recording worker in place of the editor.
struct Instance
{
    std::unique_ptr<RecordingWorker> worker;
    TessiberEdit* effect = nullptr;

    explicit Instance(const HostScript& script = HostScript());
    ~Instance();
    TessiberEdit* operator->() { return effect; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0)
    {
        AEffect* e = effect->getAeffect();
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
};

} // namespace morva::test
