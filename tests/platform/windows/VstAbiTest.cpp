// The VST records as a 32-bit Windows host lays them out: sizes and the
// offsets a host reads directly. A wrong one fails the build of this test.
#include <cstddef>

#include "platform/vst/VstAbi.h"

// The records hold pointers, so the numbers below are true for 4-byte pointers alone; with 8-byte
// ones most later fields would move.
static_assert(sizeof(void*) == 4, "this test is for the 32-bit build");

static_assert(sizeof(AEffect) == 144);
static_assert(offsetof(AEffect, dispatcher) == 4);
// dispatcher ends at 8, so a 4-byte slot must stay between it and setParameter.
static_assert(offsetof(AEffect, setParameter) == 12);
static_assert(offsetof(AEffect, getParameter) == 16);
static_assert(offsetof(AEffect, numPrograms) == 20);
static_assert(offsetof(AEffect, numParams) == 24);
static_assert(offsetof(AEffect, numInputs) == 28);
static_assert(offsetof(AEffect, numOutputs) == 32);
static_assert(offsetof(AEffect, flags) == 36);
// flags ends at 40, which leaves 8 bytes that must be kept before this field.
static_assert(offsetof(AEffect, initialDelay) == 48);
static_assert(offsetof(AEffect, ioRatio) == 60);
static_assert(offsetof(AEffect, object) == 64);
static_assert(offsetof(AEffect, user) == 68);
static_assert(offsetof(AEffect, uniqueID) == 72);
static_assert(offsetof(AEffect, version) == 76);
static_assert(offsetof(AEffect, processReplacing) == 80);
static_assert(offsetof(AEffect, processDoubleReplacing) == 84);
// The tail from 88 to the full size of 144 is 56 bytes.
static_assert(offsetof(AEffect, future) == 88);

// The last field, flags at 84, ends exactly at 88, so there is no padding behind it.
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80);
static_assert(offsetof(VstTimeInfo, flags) == 84);

// The 8 bytes before events plus two 4-byte pointers make 16.
static_assert(sizeof(VstEvents) == 16);
static_assert(offsetof(VstEvents, reserved) == 4);
static_assert(offsetof(VstEvents, events) == 8);
// Both event records have the same size, so a host can pass a MIDI event through a VstEvent
// pointer.
static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, noteLength) == 16);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);

static_assert(sizeof(VstPinProperties) == 128);
static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
static_assert(sizeof(MidiKeyName) == 80);
static_assert(sizeof(ERect) == 8);
static_assert(sizeof(VstKeyCode) == 8);

static_assert(sizeof(VstFileType) == 408);
static_assert(sizeof(VstFileSelect) == 1184);
// The 1024 bytes from title at 20 to initialPath at 1044 lie inside the record.
static_assert(offsetof(VstFileSelect, title) == 20);
static_assert(offsetof(VstFileSelect, initialPath) == 1044);
// 1068 plus a tail of 116 bytes gives the size of 1184.
static_assert(offsetof(VstFileSelect, future) == 1068);
