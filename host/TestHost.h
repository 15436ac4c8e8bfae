// A small scripted VST 2.4 host that runs in the test's own process. It loads a
// plug-in from an entry function or a library path, answers the plug-in's
// callback from settings the test chooses, logs what the plug-in asks and
// sends, and drives the plug-in block by block with a transport of its own.
//
// Several hosts may live at once, each with its own plug-in: the callback finds
// its host by the plug-in's record, or, while a plug-in is being constructed
// (before the host has seen the record), through the host that is loading on
// this thread. A host and its plug-in are used from one thread.
#pragma once

#include "host/PluginLibrary.h"
#include "platform/vst/VstAbi.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A short MIDI message the host sends at a frame offset of the next block.
struct HostMidiMessage
{
    VstInt32 frame = 0;
    unsigned char status = 0;
    unsigned char data1 = 0;
    unsigned char data2 = 0;
};

HostMidiMessage midiNoteOn(VstInt32 frame, int note, int velocity, int channel = 0);
HostMidiMessage midiNoteOff(VstInt32 frame, int note, int velocity = 0, int channel = 0);

// One call of the plug-in into the host.
struct HostCall
{
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
    bool withEffect; // false when the plug-in passed no record
    int64_t block;   // the block being processed, or the next one
};

// One MIDI event the plug-in sent to the host.
struct HostMidiOut
{
    int64_t block;
    VstMidiEvent event;
};

struct HostAutomation
{
    VstInt32 index;
    float value;
};

class TestHost
{
public:
    TestHost();
    ~TestHost(); // closes the plug-in and releases its library
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // ---- What the host answers; set before loading.
    VstIntPtr hostVersion = kVstVersion; // 0: a host the plug-in must refuse
    VstInt32 currentId = 0;
    double sampleRate = 44100;
    VstInt32 blockSize = 512;
    std::string hostVendor = "Morva";
    std::string hostProduct = "Morva Test Host";
    VstInt32 hostVendorVersion = 1000;
    std::map<std::string, VstIntPtr> hostCanDo; // anything missing answers 0
    bool provideTime = true;                    // false: audioMasterGetTime answers null
    bool logging = true;                        // false: keep no logs (long renders)
    float outputFill = 0.f;                     // written into every output before each block

    // ---- Transport. Playing advances samplePos and ppqPos after each block.
    void setTempo(double bpm);
    void setPlaying(bool playing);
    void setCycle(bool active, double startPpq, double endPpq);
    void locate(double ppq); // jumps; the next block sees "changed"
    bool isPlaying() const { return (transportFlags & kVstTransportPlaying) != 0; }
    const VstTimeInfo& timeInfo() const { return time; }

    // ---- Loading. Both fail (false, reason in error()) when there is no
    // entry, the entry returns no plug-in or the record has the wrong magic.
    bool load(PluginEntry entry);
    bool loadLibrary(const std::string& path);
    AEffect* effect() const { return plugin; }
    const char* entryName() const { return library.entryName(); } // after loadLibrary
    const std::string& error() const { return lastError; }
    // Suspends when resumed, then effClose; the record is gone after this.
    void close();
    // close() and release the library.
    void unload();

    // ---- Dispatcher.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.f);
    void open() { dispatch(effOpen); }
    void setSampleRate(float rate) { dispatch(effSetSampleRate, 0, 0, nullptr, rate); }
    void setBlockSize(VstInt32 size) { dispatch(effSetBlockSize, 0, size); }
    void resume();
    void suspend();
    // open, the host's sample rate and block size, resume.
    void start();

    std::string effectName() { return queryString(effGetEffectName); }
    std::string vendorString() { return queryString(effGetVendorString); }
    std::string productString() { return queryString(effGetProductString); }
    std::string programName() { return queryString(effGetProgramName); }
    std::string paramName(VstInt32 index) { return queryString(effGetParamName, index); }
    std::string paramDisplay(VstInt32 index) { return queryString(effGetParamDisplay, index); }
    std::string paramLabel(VstInt32 index) { return queryString(effGetParamLabel, index); }
    VstInt32 vendorVersion() { return (VstInt32)dispatch(effGetVendorVersion); }
    VstIntPtr canDo(const std::string& text);
    float getParameter(VstInt32 index);
    void setParameter(VstInt32 index, float value);
    std::vector<uint8_t> getChunk(bool preset = false);
    VstIntPtr setChunk(const std::vector<uint8_t>& data, bool preset = false);
    bool outputProperties(VstInt32 index, VstPinProperties& properties);
    // The plug-in's name for a key; `answer` gets the dispatcher's return value.
    std::string midiKeyName(VstInt32 channel, VstInt32 key, VstIntPtr* answer = nullptr);
    // A string the plug-in writes into ptr; the buffer is generous and cut to
    // stay terminated whatever the plug-in writes.
    std::string queryString(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0);

    // ---- Audio.
    // Sends the messages as one VstEvents block; it stays valid until the next call.
    void processEvents(const std::vector<HostMidiMessage>& messages);
    // processReplacing on silent inputs and the host's output buffers, then the
    // transport moves on when playing.
    void process(VstInt32 frames);
    int numOutputs() const { return (int)outputs.size(); }
    const float* output(int channel) const; // the last block; null when no such channel
    int64_t blocksProcessed() const { return blocks; }

    // ---- Logs.
    std::vector<HostCall> calls;
    std::vector<HostMidiOut> midiOut;
    std::vector<HostAutomation> automation;
    std::vector<VstInt32> beginEdits;
    std::vector<VstInt32> endEdits;
    std::vector<std::pair<VstInt32, VstInt32>> windowSizes;
    size_t count(VstInt32 opcode) const; // calls with this opcode
    void clearLogs();

    // The callback every plug-in of a TestHost gets.
    static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                          VstIntPtr value, void* ptr, float opt);

private:
    bool loadEntry(PluginEntry entry);
    VstIntPtr answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                     float opt);
    VstIntPtr receiveEvents(const VstEvents* events);
    void refreshTimeInfo();
    void fitBuffers(VstInt32 frames);

    PluginLibrary library;
    AEffect* plugin = nullptr;
    bool resumed = false;
    std::string lastError;

    VstTimeInfo time{};
    VstInt32 transportFlags = 0; // playing, cycle, changed

    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> outputs;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
    int64_t blocks = 0;

    std::vector<VstMidiEvent> eventsIn;
    struct FreeDeleter
    {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<VstEvents, FreeDeleter> eventBlock;
};
