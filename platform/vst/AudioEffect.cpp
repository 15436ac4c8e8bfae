/*
 * Host calls enter as plain C function pointers stored in an AEffect record, and each thunk
 * recovers the C++ object from the record before making the matching virtual call. Opcodes go
 * first to the most derived dispatcher; AudioEffectX handles its own set and hands the rest down
 * to AudioEffect. Calls in the other direction all pass through callMaster, which hands the host
 * the same record so that it knows which plug-in is speaking. The record is a member of the
 * object, so the two share one lifetime, which ends when the host sends effClose. Capability flags
 * in the record are what the plug-in announces, so its setup calls have to be made before the host
 * reads them.
 */
#include "platform/vst/AudioEffect.h"

#include <cstring>

namespace
{

VstIntPtr VSTCALLBACK dispatchEffect(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                     void* ptr, float opt)
{
    // The record may carry no object; every thunk that uses it checks for this and then does
    // nothing or answers 0.
    AudioEffect* effect = AudioEffect::fromAeffect(e);
    if (!effect) return 0;
    // Closing is handled here, not in the virtual dispatcher, because the object can't be deleted
    // while one of its own methods is still running. The dispatcher runs first so that close() is
    // called on a complete object. The record lies inside the object, so after this call the
    // host's AEffect pointer is dangling.
    if (opcode == effClose)
    {
        effect->dispatcher(opcode, index, value, ptr, opt);
        delete effect;
        return 1;
    }
    return effect->dispatcher(opcode, index, value, ptr, opt);
}

// Fills the record's old process slot, so a host that still calls it gets a harmless call, not a
// jump through null. It leaves the outputs as they were.
void VSTCALLBACK processAccumulating(AEffect*, float**, float**, VstInt32) {}

void VSTCALLBACK processReplacingThunk(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
{
    if (AudioEffect* effect = AudioEffect::fromAeffect(e))
        effect->processReplacing(inputs, outputs, frames);
}

void VSTCALLBACK processDoubleThunk(AEffect* e, double** inputs, double** outputs, VstInt32 frames)
{
    if (AudioEffect* effect = AudioEffect::fromAeffect(e))
        effect->processDoubleReplacing(inputs, outputs, frames);
}

void VSTCALLBACK setParameterThunk(AEffect* e, VstInt32 index, float value)
{
    if (AudioEffect* effect = AudioEffect::fromAeffect(e)) effect->setParameter(index, value);
}

float VSTCALLBACK getParameterThunk(AEffect* e, VstInt32 index)
{
    AudioEffect* effect = AudioEffect::fromAeffect(e);
    return effect ? effect->getParameter(index) : 0.f;
}

// The host's text buffers hold the interface's usual lengths and no more:
// the plug-in's text is made in a buffer of its own, always terminated, and
// at most `limit` characters of it reach the host's.
constexpr size_t kTextRoom = 512;

// Runs write on a zeroed local buffer, then copies the text up to its terminator or limit
// characters, whichever comes first. The host's buffer must hold limit + 1 bytes, because the
// terminator comes after the characters. With limit 8, "-12.34567 dB" arrives as "-12.3456" with
// the zero in ptr[8]. The limit has to stay below kTextRoom.
template <class Write> void hostText(void* ptr, size_t limit, Write write)
{
    char text[kTextRoom] = {};
    write(text);
    // A writer that fills all 512 bytes leaves no terminator, so the last byte is forced to zero.
    // A writer must still not go beyond the 512.
    text[kTextRoom - 1] = 0;
    size_t n = 0;
    while (n < limit && text[n])
        ++n;
    std::memcpy(ptr, text, n);
    static_cast<char*>(ptr)[n] = 0;
}

// As hostText, for operations that also say whether they have an answer. The copy is made even
// when the answer is false, so a writer that leaves its buffer alone gives the host an empty
// string, not stale bytes.
template <class Answer> VstIntPtr hostTextAnswer(void* ptr, size_t limit, Answer answer)
{
    bool result = false;
    hostText(ptr, limit, [&](char* text) { result = answer(text); });
    return result ? 1 : 0;
}

void setFlag(AEffect& e, VstInt32 flag, bool state)
{
    if (state)
        e.flags |= flag;
    else
        e.flags &= ~flag;
}

} // namespace

// ---------------------------------------------------------------- AudioEffect

AudioEffect::AudioEffect(audioMasterCallback master, VstInt32 programs, VstInt32 params)
    : audioMaster(master), numPrograms(programs), numParams(params)
{
    // The host recognises a plug-in record by this value, so it must be set before the record is
    // handed out.
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffect;
    cEffect.process = processAccumulating;
    cEffect.setParameter = setParameterThunk;
    cEffect.getParameter = getParameterThunk;
    // The counts are kept twice: here for the host to read, and in the members for the range
    // checks in dispatcher and isHostParameter. The two must stay equal.
    cEffect.numPrograms = programs;
    cEffect.numParams = params;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    // No capability is announced by default. Even replacing processing, whose pointer is set
    // below, has to be switched on with canProcessReplacing.
    cEffect.flags = 0;
    cEffect.ioRatio = 1.f;
    // Stored as an AudioEffect pointer, which is the type fromAeffect casts back to. Storing a
    // derived pointer could give a wrong address under multiple inheritance.
    cEffect.object = this;
    // A default that each plug-in is expected to replace through setUniqueID, since hosts tell
    // plug-ins apart by this number.
    cEffect.uniqueID = vstFourCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingThunk;
    cEffect.processDoubleReplacing = processDoubleThunk;
}

AudioEffect::~AudioEffect()
{
    // The derived effect's destructor has already run at this point, so an editor's destructor
    // must not use anything that belongs to the derived class.
    delete editor;
    editor = nullptr;
}

// With no host callback this answers 0, so each service built on it has to treat 0 as "no answer".
VstIntPtr AudioEffect::callMaster(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt)
{
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt)
{
    switch (opcode)
    {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 0;
    case effSetProgram:
        // The range is tested on the pointer-sized value before it is narrowed. On a 64-bit build
        // 4294967296 would otherwise become program 0. With numPrograms 0 every request is
        // ignored.
        if (value >= 0 && value < numPrograms) setProgram((VstInt32)value);
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (ptr) setProgramName((char*)ptr);
        return 0;
    case effGetProgramName:
        // The get operations for names, labels and displays write into hostText's larger buffer,
        // so an override with long text is cut to the host's length and can't overrun it.
        if (ptr) hostText(ptr, kVstMaxProgNameLen, [&](char* t) { getProgramName(t); });
        return 0;
    case effGetParamLabel:
        if (ptr) hostText(ptr, kVstMaxParamStrLen, [&](char* t) { getParameterLabel(index, t); });
        return 0;
    case effGetParamDisplay:
        if (ptr) hostText(ptr, kVstMaxParamStrLen, [&](char* t) { getParameterDisplay(index, t); });
        return 0;
    case effGetParamName:
        if (ptr) hostText(ptr, kVstMaxParamStrLen, [&](char* t) { getParameterName(index, t); });
        return 0;
    case effSetSampleRate:
        // The sample rate is the one setting here that arrives in the float argument; the block
        // size below comes in value.
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize((VstInt32)value);
        return 0;
    case effMainsChanged:
        // Any nonzero value switches processing on through resume(), and zero switches it off
        // through suspend().
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        // The editor stores the address of its own rectangle in *ptr, so that rectangle must
        // outlive the call.
        if (editor && ptr) return editor->getRect((ERect**)ptr) ? 1 : 0;
        return 0;
    case effEditOpen:
        if (editor) return editor->open(ptr) ? 1 : 0;
        return 0;
    case effEditClose:
        if (editor) editor->close();
        return 0;
    case effEditIdle:
        if (editor) editor->idle();
        return 0;
    case effGetChunk:
        if (!ptr) return 0;
        // A nonzero index asks for the current program only, zero for the whole bank. The override
        // puts the address of its data in *ptr and returns the size in bytes, so the data must
        // stay valid after the return.
        return getChunk((void**)ptr, index != 0);
    case effSetChunk:
        if (!ptr || value < 0) return 0;
        return setChunk(ptr, (VstInt32)value, index != 0);
    default:
        return 0;
    }
}

// Sets the value in the plug-in first, then reports it to the host for recording. An index the
// host doesn't know, such as 12 with numParams 10, is still set but not reported.
void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    setParameter(index, value);
    if (isHostParameter(index)) callMaster(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::canProcessReplacing(bool state)
{
    setFlag(cEffect, effFlagsCanReplacing, state);
}
void AudioEffect::canDoubleReplacing(bool state)
{
    setFlag(cEffect, effFlagsCanDoubleReplacing, state);
}
void AudioEffect::programsAreChunks(bool state)
{
    setFlag(cEffect, effFlagsProgramChunks, state);
}

// Takes over the editor, which must come from new because the destructor deletes it. The host's
// flag follows the pointer, so passing null withdraws the editor.
void AudioEffect::setEditor(AEffEditor* newEditor)
{
    editor = newEditor;
    setFlag(cEffect, effFlagsHasEditor, editor != nullptr);
}

// A host that answers 0, or a missing callback, counts as version 1, so callers never see 0.
VstInt32 AudioEffect::getMasterVersion()
{
    VstInt32 version = (VstInt32)callMaster(audioMasterVersion);
    return version ? version : 1;
}

VstInt32 AudioEffect::getCurrentUniqueId()
{
    return (VstInt32)callMaster(audioMasterCurrentId);
}
void AudioEffect::masterIdle()
{
    callMaster(audioMasterIdle);
}
// Automation, begin-edit and end-edit name the host's parameters only: an index
// outside 0 .. numParams - 1 is the plug-in's own business and stays with it.
bool AudioEffect::isHostParameter(VstInt32 index) const
{
    return index >= 0 && index < numParams;
}
void AudioEffect::beginEdit(VstInt32 index)
{
    if (isHostParameter(index)) callMaster(audioMasterBeginEdit, index);
}
void AudioEffect::endEdit(VstInt32 index)
{
    if (isHostParameter(index)) callMaster(audioMasterEndEdit, index);
}

// --------------------------------------------------------------- AudioEffectX

AudioEffectX::AudioEffectX(audioMasterCallback master, VstInt32 programs, VstInt32 params)
    : AudioEffect(master, programs, params)
{
}

// Handles the 2.x opcodes and leaves every other one to AudioEffect::dispatcher through the
// default case. A plug-in that overrides this has to forward what it doesn't handle in the same
// way, or open, close and the program calls stop working.
VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt)
{
    switch (opcode)
    {
    case effProcessEvents:
        return ptr ? processEvents((VstEvents*)ptr) : 0;
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        return ptr && string2parameter(index, (char*)ptr) ? 1 : 0;
    case effGetProgramNameIndexed:
        if (!ptr) return 0;
        // The arguments are crossed here: value carries the category and index the program within
        // it.
        return hostTextAnswer(ptr, kVstMaxProgNameLen,
                              [&](char* t)
                              { return getProgramNameIndexed((VstInt32)value, index, t); });
    case effGetInputProperties:
        return ptr && getInputProperties(index, (VstPinProperties*)ptr) ? 1 : 0;
    case effGetOutputProperties:
        return ptr && getOutputProperties(index, (VstPinProperties*)ptr) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
        if (!ptr) return 0;
        return hostTextAnswer(ptr, kVstMaxEffectNameLen, [&](char* t) { return getEffectName(t); });
    case effGetVendorString:
        if (!ptr) return 0;
        return hostTextAnswer(ptr, kVstMaxVendorStrLen,
                              [&](char* t) { return getVendorString(t); });
    case effGetProductString:
        if (!ptr) return 0;
        return hostTextAnswer(ptr, kVstMaxProductStrLen,
                              [&](char* t) { return getProductString(t); });
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        return ptr ? canDo((char*)ptr) : 0;
    case effGetTailSize:
        return getGetTailSize();
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
        if (editor)
        {
            // A key press comes as three loose arguments, not as a record: the character in index,
            // the virtual key in value and the modifier bits in opt, which is a float and is cut
            // back to a byte.
            VstKeyCode key{index, (unsigned char)value, (unsigned char)opt};
            return editor->onKeyDown(key) ? 1 : 0;
        }
        return 0;
    case effEditKeyUp:
        if (editor)
        {
            VstKeyCode key{index, (unsigned char)value, (unsigned char)opt};
            return editor->onKeyUp(key) ? 1 : 0;
        }
        return 0;
    case effSetEditKnobMode:
        return editor && editor->setKnobMode((VstInt32)value) ? 1 : 0;
    case effGetMidiKeyName:
        return ptr ? getMidiKeyName(index, (MidiKeyName*)ptr) : 0;
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

VstPlugCategory AudioEffectX::getPlugCategory()
{
    // Derived from the flag that isSynth sets, so the category and the flag agree unless a plug-in
    // overrides this.
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

void AudioEffectX::isSynth(bool state)
{
    setFlag(cEffect, effFlagsIsSynth, state);
}
void AudioEffectX::noTail(bool state)
{
    setFlag(cEffect, effFlagsNoSoundInStop, state);
}

// The filter goes in value as VstTimeInfoFlags bits naming the wanted fields. The result belongs
// to the host and is null when it has no time to give, so check it, then its flags, before
// reading.
VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter)
{
    return (VstTimeInfo*)callMaster(audioMasterGetTime, 0, filter);
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events)
{
    // Only an answer of exactly 1 counts as accepted, unlike the other services here, which take
    // any nonzero value.
    return callMaster(audioMasterProcessEvents, 0, 0, events) == 1;
}

bool AudioEffectX::ioChanged()
{
    return callMaster(audioMasterIOChanged) != 0;
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height)
{
    // The width travels in index and the height in value.
    return callMaster(audioMasterSizeWindow, width, height) != 0;
}

// The host answers with a whole number, so a fractional rate loses its fraction. An answer of 0 or
// less keeps the present rate. The member is written directly, so an overridden setSampleRate
// isn't called.
double AudioEffectX::updateSampleRate()
{
    VstIntPtr rate = callMaster(audioMasterGetSampleRate);
    if (rate > 0) sampleRate = (float)rate;
    return sampleRate;
}

VstInt32 AudioEffectX::updateBlockSize()
{
    VstIntPtr size = callMaster(audioMasterGetBlockSize);
    if (size > 0) blockSize = (VstInt32)size;
    return blockSize;
}

// The text is emptied first so that it reads as an empty string if the host writes nothing. The
// host writes straight into this buffer, without hostText's limit, so the caller has to provide
// the room.
bool AudioEffectX::getHostVendorString(char* text)
{
    if (text) text[0] = 0;
    return callMaster(audioMasterGetVendorString, 0, 0, text) != 0;
}

bool AudioEffectX::getHostProductString(char* text)
{
    if (text) text[0] = 0;
    return callMaster(audioMasterGetProductString, 0, 0, text) != 0;
}

VstInt32 AudioEffectX::getHostVendorVersion()
{
    return (VstInt32)callMaster(audioMasterGetVendorVersion);
}

VstInt32 AudioEffectX::canHostDo(char* text)
{
    // Hosts answer 1 for yes, -1 for no and 0 when they don't know.
    return callMaster(audioMasterCanDo, 0, 0, text) > 0 ? 1 : 0;
}
