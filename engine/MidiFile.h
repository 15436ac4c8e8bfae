// ExportMidiFile: a Standard MIDI File of format 0 with one track at 480
// ticks per quarter note, as the MIDI file export writes it. All numbers in
// the file are big-endian; event deltas are variable-length quantities and
// every event is written with its status byte (no running status).
#pragma once

#include <cstdint>
#include <vector>

namespace morva
{

constexpr int32_t kMidiTicksPerQuarter = 480;
constexpr uint32_t kMidiLargestDelta = 0x0FFFFFFF; // four bytes of seven bits

struct MidiFileEvent
{
    int32_t delta; // ticks after the event before
    uint8_t status, data1, data2;
};

// Seven bits per byte, most significant group first, bit 7 set on every byte
// but the last: 1 to 4 bytes (values above kMidiLargestDelta are cut to it).
void appendVariableLength(std::vector<uint8_t>& out, uint32_t value);

// The header chunk, then the track chunk: the name meta event "Morva " and
// the chain letter, the events, the end of track.
std::vector<uint8_t> buildMidiFile(const std::vector<MidiFileEvent>& events, char chainLetter);

} // namespace morva
