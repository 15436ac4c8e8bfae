// A tiny instrument built on the VST layer, for testing the layer and the hosts.
// It writes a signal a test can predict sample by sample:
//   output 0: a ramp, (n % 256) / 256 at frame n since the last resume
//   output 1: the value of parameter 0
//   output 2: at a note-on's frame note/128 + velocity/16384, at a note-off's -note/128
//   output 3: tempo / 1000 while the host's transport plays, else 0
// and echoes every MIDI event it receives back to the host in the same block.
// Non-real-time calls are written to `trace` in order.
#pragma once

#include "platform/vst/AudioEffect.h"

#include <string>
#include <vector>

constexpr VstInt32 kDummyOutputs = 4;
constexpr VstInt32 kDummyParams = 2;
constexpr VstInt32 kDummyId = vstFourCC('D', 'm', 'm', 'y');
constexpr VstInt32 kDummyVendorVersion = 42;
constexpr VstInt32 kDummyTimeFilter =
    kVstTempoValid | kVstPpqPosValid | kVstTransportPlaying | kVstTransportChanged;

// Counts over the whole process (each loaded module has its own).
extern int dummyConstructedCount;
extern int dummyCloseCount;
extern int dummyDestroyedCount;

inline float dummyRamp(long long frame)
{
    return (float)(frame % 256) / 256.f;
}
inline float dummyNoteOn(int note, int velocity)
{
    return (float)note / 128.f + (float)velocity / 16384.f;
}
inline float dummyNoteOff(int note)
{
    return -(float)note / 128.f;
}
inline float dummyTempoLevel(double tempo)
{
    return (float)(tempo / 1000.0);
}

class DummyPlugin : public AudioEffectX
{
public:
    explicit DummyPlugin(audioMasterCallback audioMaster);
    ~DummyPlugin() override;

    static DummyPlugin* from(AEffect* effect)
    {
        return static_cast<DummyPlugin*>(AudioEffect::fromAeffect(effect));
    }

    void open() override { trace.push_back("open"); }
    void close() override;
    void suspend() override { trace.push_back("suspend"); }
    void resume() override;
    void setSampleRate(float rate) override;
    void setBlockSize(VstInt32 size) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;

    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void setProgram(VstInt32 program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;

    VstInt32 processEvents(VstEvents* events) override;
    bool canParameterBeAutomated(VstInt32 index) override { return index == 0; }
    bool string2parameter(VstInt32 index, char* text) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool setBypass(bool onOff) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return kDummyVendorVersion; }
    VstIntPtr vendorSpecific(VstInt32 lArg, VstIntPtr lArg2, void* ptrArg, float floatArg) override;
    VstInt32 canDo(char* text) override;
    VstInt32 getGetTailSize() override { return 1234; }
    VstInt32 getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) override;
    VstInt32 getNumMidiInputChannels() override { return 16; }
    VstInt32 getNumMidiOutputChannels() override { return 1; }
    VstInt32 startProcess() override;
    VstInt32 stopProcess() override;

    std::vector<std::string> trace;
    std::string hostProductAtConstruction;
    bool timeAtConstruction = false;

    // What processReplacing last saw of the host's time.
    bool sawTime = false;
    VstTimeInfo lastTime{};
    long long eventsReceived = 0;

private:
    static constexpr int kMaxEvents = 64;
    struct EventList // a VstEvents block with room for kMaxEvents
    {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[kMaxEvents];
    };

    float params[kDummyParams] = {0.5f, 0.f};
    char programName[kVstMaxProgNameLen + 1] = "Init";
    long long frame = 0;
    VstMidiEvent pending[kMaxEvents] = {};
    int pendingCount = 0;
    EventList echo{};
};

// The entry point a real plug-in would export: asks the host's version first.
AEffect* VSTCALLBACK dummyEntry(audioMasterCallback audioMaster);
