/*
 * Generates predictable audio and logs host calls, so a test can check what passed between host
 * and instrument. Incoming MIDI is queued by processEvents; the next processReplacing call turns
 * the queue into samples, sends it back to the host and empties it. The editor appends to the same
 * trace as the plugin, which keeps their calls in one sequence. Audio, event and parameter value
 * calls stay out of that trace. dummyEntry creates the plugin once the host has given a non-zero
 * version.
 */
#include "tests/platform/vst/DummyPlugin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// These are globals because a plugin's trace goes away with it, while a test still needs to see
// that close and destruction happened. Close and destruction are counted apart, since close() does
// not delete the object.
int dummyConstructedCount = 0;
int dummyCloseCount = 0;
int dummyDestroyedCount = 0;

namespace
{

// The capacity includes the terminator: longer text is cut to capacity - 1 characters. Passing the
// text as an argument to "%s" keeps a percent sign in it literal, which the "%" label relies on.
void copyText(char* to, const char* text, size_t capacity)
{
    std::snprintf(to, capacity, "%s", text);
}

class DummyEditor : public AEffEditor
{
public:
    explicit DummyEditor(DummyPlugin* plugin) : AEffEditor(plugin), plugin(plugin) {}

    bool getRect(ERect** rect) override
    {
        // The caller gets a pointer to the editor's own member, so the rectangle is valid only
        // while the editor exists.
        plugin->trace.push_back("editor.getRect");
        *rect = &bounds;
        return true;
    }
    bool open(void* window) override
    {
        plugin->trace.push_back("editor.open");
        AEffEditor::open(window);
        return true;
    }
    void close() override
    {
        plugin->trace.push_back("editor.close");
        AEffEditor::close();
    }
    void idle() override { plugin->trace.push_back("editor.idle"); }
    bool onKeyDown(VstKeyCode& key) override
    {
        plugin->trace.push_back("editor.keyDown " + std::to_string(key.character) + " " +
                                std::to_string(key.virt) + " " + std::to_string(key.modifier));
        return true;
    }
    bool onKeyUp(VstKeyCode& key) override
    {
        plugin->trace.push_back("editor.keyUp " + std::to_string(key.character));
        return true;
    }
    bool setKnobMode(VstInt32 mode) override
    {
        plugin->trace.push_back("editor.knobMode " + std::to_string(mode));
        return true;
    }

private:
    // Not owned; each callback writes through it, so the plugin must outlive any call to the
    // editor.
    DummyPlugin* plugin;
    ERect bounds{0, 0, 100, 200};
};

} // namespace

DummyPlugin::DummyPlugin(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, 1, kDummyParams)
{
    ++dummyConstructedCount;
    setNumInputs(0);
    setNumOutputs(kDummyOutputs);
    setUniqueID(kDummyId);
    canProcessReplacing();
    programsAreChunks();
    isSynth();
    setEditor(new DummyEditor(this));

    // Like a real instrument, look at the host while still being built: the
    // host has not seen this record yet.
    char product[kVstMaxProductStrLen] = {};
    if (getHostProductString(product)) hostProductAtConstruction = product;
    // Only whether the host answered is kept, not the time itself.
    timeAtConstruction = getTimeInfo(kDummyTimeFilter) != nullptr;

    // The echo list is wired once to the slots of pending, so later blocks need only set
    // numEvents. The pointers refer to this very object: a copied plugin would still point into
    // the original.
    echo.numEvents = 0;
    for (int i = 0; i < kMaxEvents; ++i)
        echo.events[i] = (VstEvent*)&pending[i];
}

DummyPlugin::~DummyPlugin()
{
    ++dummyDestroyedCount;
}

void DummyPlugin::close()
{
    ++dummyCloseCount;
    trace.push_back("close");
}

void DummyPlugin::resume()
{
    // Traced first, so that anything the two updates below add to the trace follows "resume".
    trace.push_back("resume");
    frame = 0;
    updateSampleRate();
    updateBlockSize();
}

void DummyPlugin::setSampleRate(float rate)
{
    AudioEffectX::setSampleRate(rate);
    // The cast drops the fraction: 44100.5 is logged as 44100.
    trace.push_back("setSampleRate " + std::to_string((int)rate));
}

void DummyPlugin::setBlockSize(VstInt32 size)
{
    AudioEffectX::setBlockSize(size);
    trace.push_back("setBlockSize " + std::to_string(size));
}

void DummyPlugin::processReplacing(float**, float** outputs, VstInt32 frames)
{
    const VstTimeInfo* time = getTimeInfo(kDummyTimeFilter);
    sawTime = time != nullptr;
    // Without an answer from the host, lastTime keeps the previous value; sawTime tells whether it
    // belongs to this block.
    if (time) lastTime = *time;
    const bool playing = time && (time->flags & kVstTransportPlaying);
    // playing is false when time is null, so the tempo is read only from a real record. At 120 BPM
    // the level is 0.12.
    const float tempoLevel = playing ? dummyTempoLevel(time->tempo) : 0.f;

    for (VstInt32 i = 0; i < frames; ++i)
    {
        // frame carries over between blocks, so the ramp does not restart at a block edge: frame
        // 255 gives 255/256 and frame 256 gives 0.
        outputs[0][i] = dummyRamp(frame + i);
        outputs[1][i] = params[0];
        outputs[2][i] = 0.f;
        outputs[3][i] = tempoLevel;
    }
    // Runs after the fill loop, which would otherwise overwrite the note values with 0. If two
    // notes share a frame, the later one in the queue wins.
    for (int e = 0; e < pendingCount; ++e)
    {
        const VstMidiEvent& m = pending[e];
        // An event outside this block writes no sample and is not kept for a later block, but it
        // is still echoed.
        if (m.deltaFrames < 0 || m.deltaFrames >= frames) continue;
        // The mask removes the channel, so 0x93 counts as 0x90.
        const int status = (unsigned char)m.midiData[0] & 0xF0;
        const int note = m.midiData[1] & 127;
        const int velocity = m.midiData[2] & 127;
        // A note-on with velocity 0 is a note-off by MIDI convention. Note 64 at velocity 64
        // writes 0.50390625; at velocity 0 it writes -0.5.
        if (status == 0x90 && velocity > 0)
            outputs[2][m.deltaFrames] = dummyNoteOn(note, velocity);
        else if (status == 0x80 || status == 0x90)
            outputs[2][m.deltaFrames] = dummyNoteOff(note);
    }
    if (pendingCount > 0)
    {
        echo.numEvents = pendingCount;
        sendVstEventsToHost(reinterpret_cast<VstEvents*>(&echo));
    }
    // Cleared only after sending, because the echo list points into pending.
    pendingCount = 0;
    frame += frames;
}

VstInt32 DummyPlugin::processEvents(VstEvents* events)
{
    VstEvent** list = events->events;
    for (VstInt32 i = 0; i < events->numEvents; ++i)
    {
        // Counts each list entry, including null, non-MIDI and those that find the queue full.
        ++eventsReceived;
        const VstEvent* e = list[i];
        // The type is checked before the copy because only a MIDI event is known to have the size
        // of VstMidiEvent.
        if (e && e->type == kVstMidiType && pendingCount < kMaxEvents)
            std::memcpy(&pending[pendingCount++], e, sizeof(VstMidiEvent));
    }
    return 1;
}

void DummyPlugin::setParameter(VstInt32 index, float value)
{
    // An index out of range is ignored; the value is stored as given, without clamping.
    if (index >= 0 && index < kDummyParams) params[index] = value;
}

float DummyPlugin::getParameter(VstInt32 index)
{
    return index >= 0 && index < kDummyParams ? params[index] : 0.f;
}

void DummyPlugin::setProgram(VstInt32 program)
{
    AudioEffectX::setProgram(program);
    trace.push_back("setProgram " + std::to_string(program));
}

void DummyPlugin::setProgramName(char* name)
{
    copyText(programName, name, sizeof(programName));
    // Logs the stored name, so a cut name shows up cut in the trace.
    trace.push_back(std::string("setProgramName ") + programName);
}

void DummyPlugin::getProgramName(char* name)
{
    trace.push_back("getProgramName");
    copyText(name, programName, kVstMaxProgNameLen + 1);
}

void DummyPlugin::getParameterLabel(VstInt32 index, char* label)
{
    trace.push_back("getParameterLabel " + std::to_string(index));
    copyText(label, index == 0 ? "%" : "", kVstMaxParamStrLen + 1);
}

void DummyPlugin::getParameterDisplay(VstInt32 index, char* text)
{
    trace.push_back("getParameterDisplay " + std::to_string(index));
    // Adding 0.5 before the cast rounds to the nearest percent: 0.126 becomes 13.1 and shows as
    // 13.
    if (index == 0)
        std::snprintf(text, kVstMaxParamStrLen + 1, "%d", (int)(params[0] * 100.f + 0.5f));
    else
        copyText(text, params[1] < 0.5f ? "Dark" : "Bright", kVstMaxParamStrLen + 1);
}

void DummyPlugin::getParameterName(VstInt32 index, char* text)
{
    trace.push_back("getParameterName " + std::to_string(index));
    copyText(text, index == 0 ? "Gain" : "Tone", kVstMaxParamStrLen + 1);
}

VstInt32 DummyPlugin::getChunk(void** data, bool isPreset)
{
    trace.push_back(isPreset ? "getChunk preset" : "getChunk bank");
    *data = params;
    // The host receives the address of the live parameters, not a snapshot. Preset and bank differ
    // only in the trace.
    return (VstInt32)sizeof(params);
}

VstInt32 DummyPlugin::setChunk(void* data, VstInt32 byteSize, bool isPreset)
{
    trace.push_back("setChunk " + std::to_string(byteSize) + (isPreset ? " preset" : " bank"));
    // Only a block of exactly the size getChunk reports is accepted; any other leaves the
    // parameters unchanged.
    if (byteSize != (VstInt32)sizeof(params)) return 0;
    std::memcpy(params, data, sizeof(params));
    return 1;
}

bool DummyPlugin::string2parameter(VstInt32 index, char* text)
{
    trace.push_back(std::string("string2parameter ") + std::to_string(index) + " " + text);
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    // end equals text when no number could be read. Text after a number is ignored, so "0.25 x"
    // stores 0.25.
    if (end == text || index < 0 || index >= kDummyParams) return false;
    setParameter(index, v);
    return true;
}

bool DummyPlugin::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text)
{
    trace.push_back("getProgramNameIndexed " + std::to_string(category) + " " +
                    std::to_string(index));
    // Only index 0 has a name; for others the caller's buffer is left untouched.
    if (index != 0) return false;
    copyText(text, programName, kVstMaxProgNameLen + 1);
    return true;
}

bool DummyPlugin::getOutputProperties(VstInt32 index, VstPinProperties* properties)
{
    trace.push_back("getOutputProperties " + std::to_string(index));
    if (index < 0 || index >= kDummyOutputs) return false;
    std::snprintf(properties->label, kVstMaxLabelLen, "Out %d", index + 1);
    // The first two outputs are flagged stereo, the other two only active.
    properties->flags = kVstPinIsActive | (index < 2 ? kVstPinIsStereo : 0);
    return true;
}

bool DummyPlugin::setBypass(bool onOff)
{
    trace.push_back(std::string("setBypass ") + (onOff ? "1" : "0"));
    return false;
}

bool DummyPlugin::getEffectName(char* name)
{
    copyText(name, "Dummy", kVstMaxEffectNameLen);
    return true;
}

bool DummyPlugin::getVendorString(char* text)
{
    copyText(text, "Morva Tests", kVstMaxVendorStrLen);
    return true;
}

bool DummyPlugin::getProductString(char* text)
{
    copyText(text, "Dummy Synth", kVstMaxProductStrLen);
    return true;
}

VstIntPtr DummyPlugin::vendorSpecific(VstInt32 lArg, VstIntPtr lArg2, void* ptrArg, float floatArg)
{
    // ptrArg is left out of the trace, and floatArg loses its fraction: 2.9 is logged as 2.
    trace.push_back("vendorSpecific " + std::to_string(lArg) + " " + std::to_string(lArg2) + " " +
                    std::to_string((int)floatArg));
    return 7;
}

VstInt32 DummyPlugin::canDo(char* text)
{
    for (const char* yes : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo",
                            "sendVstEvents", "sendVstMidiEvent"})
        if (std::strcmp(text, yes) == 0) return 1;
    // In VST 2, -1 is a definite no, whereas 0 would mean "don't know".
    return -1;
}

VstInt32 DummyPlugin::getMidiKeyName(VstInt32 channel, MidiKeyName* keyName)
{
    trace.push_back("getMidiKeyName " + std::to_string(channel));
    // The key number is read from the caller's struct, so it must be set before the call: 60 gives
    // "Key 60".
    std::snprintf(keyName->keyName, kVstMaxNameLen, "Key %d", keyName->thisKeyNumber);
    return 1;
}

VstInt32 DummyPlugin::startProcess()
{
    trace.push_back("startProcess");
    return 1;
}

VstInt32 DummyPlugin::stopProcess()
{
    trace.push_back("stopProcess");
    return 1;
}

AEffect* VSTCALLBACK dummyEntry(audioMasterCallback audioMaster)
{
    // The effect argument is null because no plugin exists yet. A missing callback or version 0
    // ends here, before anything is constructed.
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.f) == 0)
        return nullptr;
    // With nothrow, a failed allocation of the plugin gives the host a null result instead of an
    // exception across the entry point.
    DummyPlugin* plugin = new (std::nothrow) DummyPlugin(audioMaster);
    return plugin ? plugin->getAeffect() : nullptr;
}
