// Reading sound files: header queries and float frame reads for every file type the
// decoder understands, plus headerless ("raw") reads for files whose header the
// caller handles itself.
#pragma once

#include "platform/sound/SoundTypes.h"

#include <cstddef>
#include <cstdint>

// Kept for callers that initialise the kit before each file; nothing needs doing.
SoundError soundInitialise();

// Header queries by name: opens the file, fills *header and closes it again.
// errorText (optional) receives the reason for a failure, NUL-terminated.
SoundError soundQueryHeader(const char* path, SoundHeader* header, char* errorText = nullptr,
                            size_t errorSize = 0);
bool soundIsSoundFile(const char* path);

class SoundReader
{
public:
    SoundReader() = default;
    ~SoundReader();
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    // Opens a file by name and checks it (type known, frames > 0, sane rate and
    // channel count). An open reader is closed first. A coded stream that does
    // not state its length is decoded once here to count its frames. A ".snd"
    // file the decoder does not know is tried as an AKAI sample (see
    // kSoundHeaderAkaiMpc: its data is stored channel after channel, so read it
    // with openAs and one channel to get the samples in file order).
    SoundError open(const char* path);
    // The same from memory; the bytes are not copied and must outlive the reader.
    SoundError openMemory(const void* data, size_t size);
    // Opens a file as the given layout describes it. A file of a type the decoder
    // reads, asked for with its own channel count and data format, opens as itself.
    // A raw or AKAI layout, or one that overrides the channel count or the data
    // format, reads the bytes from layout.dataLocation on as headerless samples of
    // layout.dataFormat with layout.channels (sample rate from layout.sampleRate,
    // 44100 when that is not valid).
    SoundError openAs(const char* path, const SoundHeader& layout);
    // Headerless samples from byte dataLocation to the end of the file.
    SoundError openRaw(const char* path, SoundDataFormat format, int64_t dataLocation,
                       int32_t channels, int32_t sampleRate);
    void close();

    bool isOpen() const { return state != nullptr; }
    const SoundHeader& header() const { return info; }
    int64_t frames() const { return info.frames; }
    int32_t channels() const { return info.channels; }
    int32_t sampleRate() const { return info.sampleRate; }
    // The file's comment text ("" when it has none).
    const char* comment() const { return commentText; }

    // Moves the read position to a frame in 0..frames().
    SoundError seek(int64_t frame);
    int64_t position() const { return readPosition; }

    // Reads up to `count` frames from the read position into per-channel buffers:
    // sample c of frame i goes to buffers[c][bufferIndex + i], for c < bufferCount.
    // Every buffer holds `capacity` floats and bufferIndex + count must not exceed
    // it. Buffers beyond the file's channels, and the frames past the end of the
    // data, are set to 0. Integer data is scaled to [-1, 1) by 1 / 2^(bits - 1);
    // float data is passed through. Returns the frames read from the file (0 at the
    // end), or a negative SoundError. When the data ends before the header said,
    // frames() becomes the real count.
    int64_t read(float* const* buffers, int32_t bufferCount, int64_t capacity, int64_t bufferIndex,
                 int64_t count);
    // The same into one interleaved buffer of at least count * channels() floats.
    int64_t readInterleaved(float* out, int64_t count);

    SoundError error() const { return lastError; }
    const char* errorText() const { return lastErrorText; }

private:
    struct State;
    SoundError fail(SoundError code, const char* detail);
    SoundError finishOpen(State* opened, const char* name);
    int64_t readBlock(float* scratch, int64_t count);

    State* state = nullptr;
    SoundHeader info;
    int64_t readPosition = 0;
    char commentText[1024] = {};
    SoundError lastError = kSoundOk;
    char lastErrorText[256] = {};
};
