// The VST 2.4 binary interface as a host and a plug-in see it: the plug-in
// record, the opcodes of both call directions, and the records passed through
// them. Written from the published ABI facts (values and layouts); every
// pointer-sized field is pointer-sized so the same header serves 32-bit
// Windows and 64-bit Linux builds.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// 32-bit Windows has several calling conventions, and both sides must use the same one or the
// stack is damaged. The 64-bit targets have a single standard convention, so nothing is needed
// there.
#define VSTCALLBACK __cdecl
#else
#define VSTCALLBACK
#endif

using VstInt16 = int16_t;
using VstInt32 = int32_t;
using VstInt64 = int64_t;
using VstIntPtr = intptr_t;

// Packs four characters into one number with the first in the highest byte: 'V', 's', 't', 'P'
// (0x56, 0x73, 0x74, 0x50) give 0x56737450. Going through uint8_t stops a negative char from
// spreading its sign over the higher bytes, and the shifts are done unsigned so that none runs
// into a sign bit.
constexpr VstInt32 vstFourCC(char a, char b, char c, char d)
{
    return (VstInt32)(((uint32_t)(uint8_t)a << 24) | ((uint32_t)(uint8_t)b << 16) |
                      ((uint32_t)(uint8_t)c << 8) | (uint32_t)(uint8_t)d);
}

constexpr VstInt32 kEffectMagic = vstFourCC('V', 's', 't', 'P');
// Version 2.4 written as a whole number, the form in which effGetVstVersion answers.
constexpr VstInt32 kVstVersion = 2400;

struct AEffect;

using audioMasterCallback = VstIntPtr(VSTCALLBACK*)(AEffect* effect, VstInt32 opcode,
                                                    VstInt32 index, VstIntPtr value, void* ptr,
                                                    float opt);
using AEffectDispatcherProc = VstIntPtr(VSTCALLBACK*)(AEffect* effect, VstInt32 opcode,
                                                      VstInt32 index, VstIntPtr value, void* ptr,
                                                      float opt);
using AEffectProcessProc = void(VSTCALLBACK*)(AEffect* effect, float** inputs, float** outputs,
                                              VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void(VSTCALLBACK*)(AEffect* effect, double** inputs,
                                                    double** outputs, VstInt32 sampleFrames);
using AEffectSetParameterProc = void(VSTCALLBACK*)(AEffect* effect, VstInt32 index,
                                                   float parameter);
using AEffectGetParameterProc = float(VSTCALLBACK*)(AEffect* effect, VstInt32 index);

#if defined(_WIN32)
#pragma pack(push, 8)
#endif

// Host and plug-in read this by offset, so fields must not be moved, resized or removed. With the
// natural alignment it takes 144 bytes on a 32-bit build and 192 on a 64-bit one, where padding
// follows magic and flags to align the pointer-sized fields.
struct AEffect
{
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // accumulating process, no longer used
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;
    // The reserved fields, future at the end included, hold places in the layout and should stay
    // zero.
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    // Belongs to the plug-in, which finds its C++ object through it; user is the counterpart left
    // free for others.
    void* object;
    void* user;
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// Bits to be combined in AEffect::flags. The gaps, such as bits 1 to 3, belong to positions this
// header doesn't name, so don't close them up.
enum VstAEffectFlags : VstInt32
{
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Host -> plug-in.
enum AEffectOpcodes : VstInt32
{
    // Only the first value is written out and the rest count up from it, so the unused entries are
    // needed to keep the numbers right. effGetVu takes 9 so that effSetSampleRate is 10; without
    // it every later opcode would be one too low and the host's calls would reach the wrong
    // operation.
    effOpen = 0,
    effClose,
    effSetProgram,
    effGetProgram,
    effSetProgramName,
    effGetProgramName,
    effGetParamLabel,
    effGetParamDisplay,
    effGetParamName,
    effGetVu, // unused
    effSetSampleRate,
    effSetBlockSize,
    effMainsChanged,
    effEditGetRect,
    effEditOpen,
    effEditClose,
    effEditDraw,  // unused
    effEditMouse, // unused
    effEditKey,   // unused
    effEditIdle,
    effEditTop,   // unused
    effEditSleep, // unused
    effIdentify,  // unused
    effGetChunk,
    effSetChunk,
    effProcessEvents,
    effCanBeAutomated,
    effString2Parameter,
    effGetNumProgramCategories, // unused
    effGetProgramNameIndexed,
    effCopyProgram,   // unused
    effConnectInput,  // unused
    effConnectOutput, // unused
    effGetInputProperties,
    effGetOutputProperties,
    effGetPlugCategory,
    effGetCurrentPosition,   // unused
    effGetDestinationBuffer, // unused
    effOfflineNotify,
    effOfflinePrepare,
    effOfflineRun,
    effProcessVarIo,
    effSetSpeakerArrangement,
    effSetBlockSizeAndSampleRate, // unused
    effSetBypass,
    effGetEffectName,
    effGetErrorText, // unused
    effGetVendorString,
    effGetProductString,
    effGetVendorVersion,
    effVendorSpecific,
    effCanDo,
    effGetTailSize,
    effIdle,            // unused
    effGetIcon,         // unused
    effSetViewPosition, // unused
    effGetParameterProperties,
    effKeysRequired, // unused
    effGetVstVersion,
    effEditKeyDown,
    effEditKeyUp,
    effSetEditKnobMode,
    effGetMidiProgramName,
    effGetCurrentMidiProgram,
    effGetMidiProgramCategory,
    effHasMidiProgramsChanged,
    effGetMidiKeyName,
    effBeginSetProgram,
    effEndSetProgram,
    effGetSpeakerArrangement,
    effShellGetNextPlugin,
    effStartProcess,
    effStopProcess,
    effSetTotalSampleToProcess,
    effSetPanLaw,
    effBeginLoadBank,
    effBeginLoadProgram,
    effSetProcessPrecision,
    effGetNumMidiInputChannels,
    effGetNumMidiOutputChannels,
};

// Plug-in -> host.
enum AudioMasterOpcodes : VstInt32
{
    // Numbered by position like the opcodes above, but a separate series: 0 means automate here
    // and open there. The unused entries before audioMasterGetTime keep it at 7.
    audioMasterAutomate = 0,
    audioMasterVersion,
    audioMasterCurrentId,
    audioMasterIdle,
    audioMasterPinConnected, // unused
    audioMasterUnused5,
    audioMasterWantMidi, // unused
    audioMasterGetTime,
    audioMasterProcessEvents,
    audioMasterSetTime,                     // unused
    audioMasterTempoAt,                     // unused
    audioMasterGetNumAutomatableParameters, // unused
    audioMasterGetParameterQuantization,    // unused
    audioMasterIOChanged,
    audioMasterNeedIdle, // unused
    audioMasterSizeWindow,
    audioMasterGetSampleRate,
    audioMasterGetBlockSize,
    audioMasterGetInputLatency,
    audioMasterGetOutputLatency,
    audioMasterGetPreviousPlug,         // unused
    audioMasterGetNextPlug,             // unused
    audioMasterWillReplaceOrAccumulate, // unused
    audioMasterGetCurrentProcessLevel,
    audioMasterGetAutomationState,
    audioMasterOfflineStart,
    audioMasterOfflineRead,
    audioMasterOfflineWrite,
    audioMasterOfflineGetCurrentPass,
    audioMasterOfflineGetCurrentMetaPass,
    audioMasterSetOutputSampleRate,         // unused
    audioMasterGetOutputSpeakerArrangement, // unused
    audioMasterGetVendorString,
    audioMasterGetProductString,
    audioMasterGetVendorVersion,
    audioMasterVendorSpecific,
    audioMasterSetIcon, // unused
    audioMasterCanDo,
    audioMasterGetLanguage,
    audioMasterOpenWindow,  // unused
    audioMasterCloseWindow, // unused
    audioMasterGetDirectory,
    audioMasterUpdateDisplay,
    audioMasterBeginEdit,
    audioMasterEndEdit,
    audioMasterOpenFileSelector,
    audioMasterCloseFileSelector,
};

// Limits in characters. When text is copied to the host the terminator comes on top, so a
// parameter string of 8 needs 9 bytes. Where a record below uses one as an array size, as with
// label, the terminator has to fit inside it.
enum VstStringLengths
{
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32,
    kVstMaxNameLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8,
    kVstMaxFileNameLen = 100,
};

// Sent to the host as a number, so the order is part of the interface and a new entry can't be put
// in the middle.
enum VstPlugCategory : VstInt32
{
    kPlugCategUnknown = 0,
    kPlugCategEffect,
    kPlugCategSynth,
    kPlugCategAnalysis,
    kPlugCategMastering,
    kPlugCategSpacializer,
    kPlugCategRoomFx,
    kPlugSurroundFx,
    kPlugCategRestoration,
    kPlugCategOfflineProcess,
    kPlugCategShell,
    kPlugCategGenerator,
};

// Time information.
enum VstTimeInfoFlags : VstInt32
{
    // Two kinds of bit share this set: the lower ones describe the state of the transport and
    // automation, while those ending in Valid say which VstTimeInfo fields hold data. Bits 4 and 5
    // are not named.
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

// Read flags before the optional fields: tempo, for example, means something only with
// kVstTempoValid set. samplePos and sampleRate have no such bit. Eight doubles and six 32-bit
// numbers make the 88 bytes checked below, with no padding.
struct VstTimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;
};

// What audioMasterGetCurrentProcessLevel answers.
enum VstProcessLevels : VstInt32
{
    // Lets a plug-in tell whether it is being called from the user's thread, in real time, ahead
    // of time or for an offline render.
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser,
    kVstProcessLevelRealtime,
    kVstProcessLevelPrefetch,
    kVstProcessLevelOffline,
};

// Events.
enum VstEventTypes : VstInt32
{
    // Tells which record an event pointer really refers to, so it must be checked before casting a
    // VstEvent.
    kVstMidiType = 1,
    kVstSysExType = 6,
};

enum VstMidiEventFlags : VstInt32
{
    kVstMidiEventIsRealtime = 1,
};

// The common form of all events. The first four fields are the same in VstMidiEvent, so type can
// be read before the real record is known; the 16 bytes of data stand for whatever follows.
struct VstEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    // The event's position in sample frames from the start of the current block, so 0 falls on the
    // first sample.
    VstInt32 deltaFrames;
    VstInt32 flags;
    char data[16];
};

// A header followed by numEvents pointers, of which the declared array covers only two. For ten
// events on a 64-bit build the block needs 16 + 10 * 8 = 96 bytes, so sizeof(VstEvents) is not
// enough for more than two.
struct VstEvents
{
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[2]; // variable length
};

// Takes the place of a VstEvent whose type is kVstMidiType, and has the same 32 bytes. Its first
// four fields must keep matching that record.
struct VstMidiEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    // The raw MIDI bytes, status first. Where char is signed, a note-on status of 0x90 reads as
    // -112, so convert to unsigned char before comparing or masking.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// Pins.
enum VstPinPropertiesFlags : VstInt32
{
    kVstPinIsActive = 1,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2,
};

// Filled in by the plug-in for one input or output. The sizes 64 + 4 + 4 + 8 + 48 give the 128
// bytes checked below.
struct VstPinProperties
{
    char label[kVstMaxLabelLen];
    VstInt32 flags;
    VstInt32 arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};
using VstOutputProperties = VstPinProperties;

// Names one key of one program. The plug-in reads the program and key numbers to know what is
// asked for, and writes its answer to keyName, at most 63 characters and a terminator.
struct MidiKeyName
{
    VstInt32 thisProgramIndex;
    VstInt32 thisKeyNumber;
    char keyName[kVstMaxNameLen];
    VstInt32 reserved;
    VstInt32 flags;
};

// The order is top, left, bottom, right, not x, y, width, height. An editor of 400 by 300 at the
// origin is {0, 0, 300, 400}. Coordinates are 16-bit, so none can exceed 32767.
struct ERect
{
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

// Passed to the editor's key handlers. The host sends the three parts as separate arguments, so
// this layout isn't shared with it through the key opcodes.
struct VstKeyCode
{
    VstInt32 character;
    unsigned char virt;
    unsigned char modifier;
};

// File selection through the host.
enum VstFileSelectCommand : VstInt32
{
    kVstFileLoad = 0,
    kVstFileSave,
    kVstMultipleFilesLoad,
    kVstDirectorySelect,
};

enum VstFileSelectType : VstInt32
{
    kVstFileType = 0,
};

struct VstFileType
{
    char name[128];
    char macType[8];
    char dosType[8];
    char unixType[8];
    char mimeType1[128];
    char mimeType2[128];
};

// Carries both the request and the reply of a file dialog. It holds pointers, so its size differs
// between 32-bit and 64-bit builds.
struct VstFileSelect
{
    VstInt32 command;
    VstInt32 type;
    VstInt32 macCreator;
    VstInt32 nbFileTypes;
    // Points to nbFileTypes entries in a row, so the count and the array have to be set together.
    VstFileType* fileTypes;
    char title[1024];
    char* initialPath;
    char* returnPath;
    VstInt32 sizeReturnPath;
    char** returnMultiplePaths;
    VstInt32 nbReturnPath;
    VstIntPtr reserved;
    char future[116];
};

#if defined(_WIN32)
#pragma pack(pop)
#endif

// Stops the build if a changed field, type or packing breaks the binary layout. The records
// checked here contain no pointers, so one size holds for 32-bit and 64-bit builds; AEffect,
// VstEvents and VstFileSelect have pointer-sized fields and no single size to test.
static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent is 32 bytes");
static_assert(sizeof(VstEvent) == 32, "VstEvent is 32 bytes");
static_assert(sizeof(VstTimeInfo) == 88, "VstTimeInfo is 88 bytes");
static_assert(sizeof(ERect) == 8, "ERect is 8 bytes");
static_assert(sizeof(VstPinProperties) == 128, "VstPinProperties is 128 bytes");
static_assert(sizeof(MidiKeyName) == 80, "MidiKeyName is 80 bytes");
