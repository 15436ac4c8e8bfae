// Writing sound files: RIFF WAV (and the other types the encoder writes) with a
// comment.
#pragma once

#include "platform/sound/SoundTypes.h"

#include <cstdint>

class SoundWriter
{
public:
    SoundWriter() = default;
    ~SoundWriter(); // closes without padding
    SoundWriter(const SoundWriter&) = delete;
    SoundWriter& operator=(const SoundWriter&) = delete;

    // Creates the file. The comment (may be null or "") is stored in the header
    // (for RIFF WAV a LIST/INFO ICMT chunk). Supported: every header type and data
    // format libsndfile writes, e.g. kSoundHeaderRiff with kSoundDataFloat32Le.
    // kSoundHeaderAiff and kSoundHeaderAifc both write AIFF; the encoder itself
    // switches to AIFF-C for data plain AIFF cannot hold (float, little-endian).
    // Integer data is written clipped to [-1, 1] with the scale 2^(bits-1) - 1;
    // float data as it is.
    SoundError open(const char* path, int32_t sampleRate, int32_t channels, SoundDataFormat format,
                    SoundHeaderType headerType, const char* comment);

    // Appends frames firstFrame..lastFrame (both included) of the channel arrays:
    // frame i takes channels[c][i]. channelCount must equal the file's channels.
    // lastFrame < firstFrame writes nothing.
    SoundError write(int64_t firstFrame, int64_t lastFrame, int32_t channelCount,
                     const float* const* channels);
    SoundError writeInterleaved(const float* data, int64_t count);

    // Finishes the header and closes. When dataBytes (the size the caller means the
    // data to have) covers more whole frames than were written, silent frames are
    // appended so that the header's data size and the frames held agree. A negative
    // dataBytes just closes.
    SoundError close(int64_t dataBytes = -1);

    bool isOpen() const { return file != nullptr; }
    int64_t framesWritten() const { return written; }
    SoundError error() const { return lastError; }
    const char* errorText() const { return lastErrorText; }

private:
    SoundError fail(SoundError code, const char* detail);

    void* file = nullptr; // SNDFILE*
    int32_t fileChannels = 0;
    int32_t bytesPerFrame = 0;
    int64_t written = 0;
    float* scratch = nullptr;
    SoundError lastError = kSoundOk;
    char lastErrorText[256] = {};
};
