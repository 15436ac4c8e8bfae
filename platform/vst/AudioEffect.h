// Base classes of a VST 2.4 plug-in: AudioEffect (the 2.0 core), AudioEffectX
// (the 2.x extensions) and AEffEditor (the editor a plug-in may own). The
// classes own the AEffect record the host sees and route its dispatcher
// opcodes to virtual operations; a plug-in overrides what it needs.
#pragma once

#include "platform/vst/VstAbi.h"

class AudioEffect;

// The plug-in's window as the dispatcher drives it: getRect for the size, open with the parent
// window, idle repeatedly, then close. The defaults describe an editor that shows nothing and uses
// no input.
class AEffEditor
{
public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    virtual ~AEffEditor() = default;

    virtual AudioEffect* getEffect() { return effect; }
    // Clears the caller's pointer before refusing, so that a host ignoring the result finds null
    // and not an old address.
    virtual bool getRect(ERect** rect)
    {
        *rect = nullptr;
        return false;
    }
    // Remembers the parent window but returns false, because the base has nothing to show. An
    // override should keep systemWindow set, or isOpen will report a closed editor.
    virtual bool open(void* ptr)
    {
        systemWindow = ptr;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}
    // The result tells the host whether the key was used; with false it may treat the key as its
    // own shortcut.
    virtual bool onKeyDown(VstKeyCode& keyCode) { return false; }
    virtual bool onKeyUp(VstKeyCode& keyCode) { return false; }
    // Neither dispatcher calls this, as no opcode carries a wheel movement; it is there for the
    // editor's own window code.
    virtual bool onWheel(float distance) { return false; }
    virtual bool setKnobMode(VstInt32 val) { return false; }

protected:
    // Points back to the owner without owning it. The effect deletes the editor, never the other
    // way round.
    AudioEffect* effect = nullptr;
    void* systemWindow = nullptr;
};

// Ties one plug-in object to the one AEffect record it contains. Objects must be created with new,
// because the effClose thunk deletes them.
class AudioEffect
{
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect(); // deletes the editor

    // Called from the host through the AEffect record.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt);
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 size) { blockSize = size; }
    // The one operation a plug-in must supply. The channel pointer arrays have as many entries as
    // the record's numInputs and numOutputs announce, and each channel holds sampleFrames samples.
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    // Writes nothing to the outputs, so it must be overridden before canDoubleReplacing is
    // switched on.
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) {}

    // By VST convention values run from 0 to 1, and any scaling to real units is left to the
    // plug-in. Hosts may call this during processing.
    virtual void setParameter(VstInt32 index, float value) {}
    virtual float getParameter(VstInt32 index) { return 0; }
    virtual void setParameterAutomated(VstInt32 index, float value);
    bool isHostParameter(VstInt32 index) const;

    virtual VstInt32 getProgram() { return curProgram; }
    // The dispatcher checks the range before calling, but a direct call from the plug-in is stored
    // unchecked.
    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual void setProgramName(char* name) {}
    // The name goes to a buffer supplied by the caller, which is why even the empty default must
    // write a terminator.
    virtual void getProgramName(char* name) { *name = 0; }
    virtual void getParameterLabel(VstInt32 index, char* label) { *label = 0; }
    virtual void getParameterDisplay(VstInt32 index, char* text) { *text = 0; }
    virtual void getParameterName(VstInt32 index, char* text) { *text = 0; }
    virtual VstInt32 getChunk(void** data, bool isPreset = false) { return 0; }
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) { return 0; }

    // Setup, by the plug-in.
    virtual void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    // Changes only the record. A host that has already read it won't notice until it is told
    // through ioChanged.
    virtual void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    virtual void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    virtual void canProcessReplacing(bool state = true);
    virtual void canDoubleReplacing(bool state = true);
    virtual void programsAreChunks(bool state = true);
    // The latency in samples, which the host uses to keep this plug-in's output in line with other
    // tracks.
    virtual void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
    virtual void setEditor(AEffEditor* newEditor);

    // Host services.
    virtual VstInt32 getMasterVersion();
    virtual VstInt32 getCurrentUniqueId();
    virtual void masterIdle();
    virtual void beginEdit(VstInt32 index);
    virtual void endEdit(VstInt32 index);

    virtual float getSampleRate() { return sampleRate; }
    virtual VstInt32 getBlockSize() { return blockSize; }
    virtual AEffect* getAeffect() { return &cEffect; }
    virtual AEffEditor* getEditor() { return editor; }
    audioMasterCallback getAudioMaster() const { return audioMaster; }

    // Recovers the object from the host's record.
    static AudioEffect* fromAeffect(AEffect* e)
    {
        // Correct only while object holds what the constructor stored there, an AudioEffect
        // pointer, since the cast from void* can't check the type.
        return e ? static_cast<AudioEffect*>(e->object) : nullptr;
    }

protected:
    VstIntPtr callMaster(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                         void* ptr = nullptr, float opt = 0);

    // Starting values for code that runs before the host has sent its own rate and block size.
    float sampleRate = 44100.f;
    AEffEditor* editor = nullptr;
    audioMasterCallback audioMaster = nullptr;
    // Fixed at construction and used as upper bounds: programs run from 0 to numPrograms - 1,
    // parameters from 0 to numParams - 1.
    VstInt32 numPrograms = 0;
    VstInt32 numParams = 0;
    VstInt32 curProgram = 0;
    VstInt32 blockSize = 1024;
    // Zero-initialised, so the reserved fields, user and initialDelay are already 0 and the
    // constructor sets only the rest. The host keeps its address, so the object must not move.
    AEffect cEffect{};
};

// Adds the 2.x operations. Each default means "not supported", mostly false or 0, so a plug-in
// overrides just what it offers; canParameterBeAutomated and getVstVersion are the exceptions.
class AudioEffectX : public AudioEffect
{
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt) override;

    // The event list belongs to the host and is good only during the call, so anything needed
    // later has to be copied.
    virtual VstInt32 processEvents(VstEvents* events) { return 0; }
    // Parameters can be automated unless an override says otherwise for a given index.
    virtual bool canParameterBeAutomated(VstInt32 index) { return true; }
    virtual bool string2parameter(VstInt32 index, char* text) { return false; }
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text)
    {
        return false;
    }
    virtual bool getInputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
    virtual bool getOutputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
    virtual VstPlugCategory getPlugCategory();
    virtual bool setBypass(bool onOff) { return false; }
    // A false result reaches the host as 0, meaning no name. An override has to fill the text and
    // also return true.
    virtual bool getEffectName(char* name) { return false; }
    virtual bool getVendorString(char* text) { return false; }
    virtual bool getProductString(char* text) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32 lArg, VstIntPtr lArg2, void* ptrArg, float floatArg)
    {
        return 0;
    }
    // The text names one capability. By convention 1 means yes, -1 no and 0 don't know, so the
    // default claims nothing.
    virtual VstInt32 canDo(char* text) { return 0; }
    virtual VstInt32 getGetTailSize() { return 0; }
    virtual VstInt32 getVstVersion() { return kVstVersion; }
    virtual VstInt32 getMidiKeyName(VstInt32 channel, MidiKeyName* keyName) { return 0; }
    virtual VstInt32 getNumMidiInputChannels() { return 0; }
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }

    // Setup.
    virtual void isSynth(bool state = true);
    virtual void noTail(bool state = true);

    // Host services.
    virtual VstTimeInfo* getTimeInfo(VstInt32 filter);
    virtual bool sendVstEventsToHost(VstEvents* events);
    virtual bool ioChanged();
    virtual bool sizeWindow(VstInt32 width, VstInt32 height);
    virtual double updateSampleRate();
    virtual VstInt32 updateBlockSize();
    virtual bool getHostVendorString(char* text);
    virtual bool getHostProductString(char* text);
    virtual VstInt32 getHostVendorVersion();
    virtual VstInt32 canHostDo(char* text);
};
