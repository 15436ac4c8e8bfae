// What the sound-file kit's reader and writer share: the decoder's format words,
// the input source the decoder reads from, the header checks made before the
// decoder sees a file, and small text helpers. Not for use outside the kit.
#pragma once

#include "platform/sound/SoundTypes.h"

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace soundkit
{

// Frames per decoder call; bounds the interleaved work buffer (at most
// 256 channels x 1024 frames x 4 bytes = 1 MiB).
constexpr int64_t kChunkFrames = 1024;

// The decoder reports the reason for a failed open in a process-wide slot; this
// mutex keeps each open and the read-out of that slot together.
std::mutex& openMutex();

// Copies a NUL-terminated text into size bytes, cut short to fit.
void copyText(char* to, size_t size, const char* from);
// The text of a failure: the code's name, then ": " and the detail when there is one.
void describeFailure(char* text, size_t size, SoundError code, const char* detail);
// kSoundErrBadChannels for a channel count outside 1..kSoundMaxChannels, else
// kSoundErrBadRate for a rate outside 1..kSoundMaxRate, else kSoundOk.
SoundError checkChannelsAndRate(int64_t channels, int64_t rate);

// Format word <-> our enums.
bool littleByDefault(int major);
bool isContainerCodec(int major);
SoundDataFormat dataFormatOf(int format);
// Width of the decoded samples of a coded stream, where the stream says it.
int32_t codedWidth(int format);
// Subtype and endian bits for writing or for headerless reading; 0 when the data
// format cannot be stored that way.
int formatBits(SoundDataFormat f);
int majorForWriting(SoundHeaderType type);
// The header type of a major format word (kSoundHeaderAiff for all of AIFF: telling
// AIFF-C apart takes a look at the file).
SoundHeaderType headerTypeOf(int major);
SoundError mapOpenError(int code);

// Opens a file for reading; folders and other non-files count as missing.
FILE* openForReading(const char* path);
bool seekFile(FILE* f, int64_t offset);
int64_t fileSize(FILE* f);
// Opens a file for reading and tells its size; null (and nothing left open) when
// either fails.
FILE* openSized(const char* path, int64_t* size);

// Input source for the decoder: a file (from a base offset on) or memory.
struct Source
{
    FILE* file = nullptr;
    const uint8_t* memory = nullptr;
    int64_t base = 0;   // offset of byte 0 of the source in the file or the memory
    int64_t length = 0; // bytes from base to the end
    int64_t pos = 0;
};

sf_count_t sourceLength(void* user);
sf_count_t sourceSeek(sf_count_t offset, int whence, void* user);
sf_count_t sourceRead(void* ptr, sf_count_t count, void* user);
sf_count_t sourceWrite(const void*, sf_count_t, void*);
sf_count_t sourceTell(void* user);

// The decoder refuses some headers whose only fault is the channel count or the
// rate, with a general message. For the common types this reads those two
// fields so that the caller gets the precise reason.
bool sniffChannelsAndRate(const Source& from, int64_t* channels, int64_t* rate);
// A RIFF list chunk whose entries claim more bytes than the list holds (a
// size such as 0xFFFFFFF7) sends the decoder's list parser backwards without
// end. Such a file is damaged; it is refused before the decoder sees it.
bool hasRunawayListEntry(const Source& from);
// AKAI MPC60 / MPC2000 samples: a 42-byte header (type byte at 1, stereo flag at
// 21, rate at 40 for the MPC2000 family) and 16-bit little-endian data stored
// channel after channel. Recognised only for ".snd" names the decoder refuses.
bool recogniseAkai(FILE* f, int64_t size, SoundHeader* out);

} // namespace soundkit
