// The host state chunk: the whole engine state as one opaque block of bytes
// that the host stores with its project (getChunk, FileEngine::storeChunk)
// and hands back when the project is reopened (setChunk,
// FileEngine::restoreChunk). Program files wrap the same block.
//
//   Z1  zlib stream of the state record (kStateRecordSize bytes, the layout of
//       stateRecordTable())
//   Z2  zlib stream of the pads' sample data, present when the record's
//       embedded-wave-data byte is set: 32-bit floats, pad 0 to 15, each pad's
//       source frames of the left channel, then of the right
//   T   uint32 little-endian: the length of Z1 (where Z2 begins)
//
// A chunk whose T is 0, at least kChunkTrailerLimit or beyond its own data is
// read as one zlib stream without a sample block.
//
// setChunk never loses the current state to bad bytes: a chunk that cannot be
// inflated or holds no state record is refused before anything is cleared.
// Whatever a host hands over is read within its size; stored counts and
// indexes are limited before use, texts are terminated, floats that are not
// finite are dropped, and the sample data is bounded by the pad buffers (a
// larger sample block is refused with a message while the settings load).
//
// getChunk's block belongs to the engine: it stays valid until the next
// getChunk or the engine's destruction. Neither call may run on the audio
// thread (both allocate); setChunk raises the loading flag while it installs
// the state, so that the audio thread plays silence meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/StateRecord.h"

class FileEngine;

namespace morva
{

constexpr uint32_t kChunkTrailerLimit = 0x100000;
constexpr int32_t kMinChunkBytes = 40;
// Stored versions a reader accepts as a state record (the format's versions
// count from 1; anything else is not a record of this program).
constexpr float kMinStoredVersion = 1.f;
constexpr float kMaxStoredVersion = 100.f;

// Inflates the state record of a chunk into `record` (kStateRecordSize
// bytes, zero-filled first; a shorter stream leaves the rest zero). Returns
// the zlib result (Z_OK, or the negative code of the failure); `inflated` gets
// the bytes the stream filled, `recordBytes` the length of Z1 as the trailer
// gives it (or the whole chunk when it has no usable trailer).
int inflateStateRecord(const uint8_t* chunk, size_t size, uint8_t* record, size_t* inflated,
                       size_t* recordBytes);

// Whether a record inflated from a chunk is a state record at all.
bool isStateRecord(const uint8_t* record, size_t inflated);

// The tempo stored with the state and with kits: the transport's, else the
// one the pads' samples were stored at, else the internal one.
float storedTempo(const FileEngine& d);

// The play lengths and the source frames a writer stores (within each pad's
// buffer); their sum.
int64_t takeSampleCounts(const FileEngine& d, RecordValues& v);

// Steps of a restore that kit files share with the host chunk.
// The pad's Vol, Cut, Reso and Pan sent through setParameter, and what the
// engine works out from its stored values: the filter mode, the cutoff
// smoothing, the time offset (from Timing, above 1.13) and the group value
// (above 1.21).
void restorePadSound(FileEngine& d, int32_t pad, float version);
// A stored frame count above the pad buffers, halved until it fits (with
// the message of `code`, such as "616-02").
int32_t fitToBuffers(int32_t frames, int32_t maxFrames, const char* code);
// The pad's envelope lengths cut to its envelope range (padSampleLength).
void cutEnvelopesToRange(FileEngine& d, int32_t pad);

// The process-wide instance numbers: whether `number` (0..63) is taken.
bool instanceNumberTaken(int32_t number);

} // namespace morva
