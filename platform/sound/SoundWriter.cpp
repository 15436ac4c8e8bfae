/*
 * Writes float samples to a new sound file through libsndfile. open checks the request, allocates
 * the scratch buffer and creates the file; the write methods then append frames and add to the
 * running count in written, which close uses to work out how much silence to append. A non-null
 * file marks the writer as open, and scratch lives exactly as long as it does. Failures go through
 * fail, which keeps the code and text for later queries.
 */
#include "platform/sound/SoundWriter.h"

#include "platform/sound/SoundInternal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

using namespace soundkit;

// Closes without padding. The result is lost here, so a caller who needs to know that the file was
// finished must call close first.
SoundWriter::~SoundWriter()
{
    close(-1);
}

SoundError SoundWriter::fail(SoundError code, const char* detail)
{
    lastError = code;
    describeFailure(lastErrorText, sizeof lastErrorText, code, detail);
    return code;
}

SoundError SoundWriter::open(const char* path, int32_t sampleRate, int32_t channels,
                             SoundDataFormat format, SoundHeaderType headerType,
                             const char* comment)
{
    // Comes before the argument checks, so even a failed open ends the previous file.
    close(-1);
    if (path == nullptr || path[0] == 0) return fail(kSoundErrBadArgument, "empty path");
    const SoundError range = checkChannelsAndRate(channels, sampleRate);
    if (range != kSoundOk) return fail(range, path);
    const int major = majorForWriting(headerType);
    int bits = formatBits(format);
    if (major == 0 || bits == 0) return fail(kSoundErrBadFormat, path);
    // The type's own byte order is asked for as "file default": some writers pick
    // a different header variant when the order is given explicitly.
    const int endian = bits & SF_FORMAT_ENDMASK;
    if (major == SF_FORMAT_FLAC || endian == 0 ||
        (endian == SF_ENDIAN_LITTLE) == littleByDefault(major))
        bits &= SF_FORMAT_SUBMASK;

    SF_INFO si = {};
    si.samplerate = sampleRate;
    si.channels = channels;
    si.format = major | bits;
    if (!sf_format_check(&si)) return fail(kSoundErrBadFormat, path);

    // Allocated before the file is created, so running out of memory leaves an existing file at
    // this path untouched.
    scratch = static_cast<float*>(malloc(size_t(kChunkFrames) * size_t(channels) * sizeof(float)));
    if (scratch == nullptr) return fail(kSoundErrMemory, path);

    SNDFILE* sf;
    char detail[200] = {};
    {
        // sf_strerror(nullptr) reads an error shared by the whole library, so the text is copied
        // before the lock is released and another open can replace it.
        std::lock_guard<std::mutex> lock(openMutex());
        sf = sf_open(path, SFM_WRITE, &si);
        if (sf == nullptr) snprintf(detail, sizeof detail, "%s: %s", path, sf_strerror(nullptr));
    }
    if (sf == nullptr)
    {
        free(scratch);
        scratch = nullptr;
        return fail(kSoundErrCannotOpen, detail);
    }
    // These settings and the comment must be in place before the first samples are written.
    // Without clipping, floats beyond full scale would wrap round when converted to integers.
    sf_command(sf, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_command(sf, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (comment != nullptr && comment[0] != 0) sf_set_string(sf, SF_STR_COMMENT, comment);

    // Set only once nothing can fail any more, so a failed open leaves the writer closed.
    file = sf;
    fileChannels = channels;
    bytesPerFrame = soundDatumSize(format) * channels;
    written = 0;
    lastError = kSoundOk;
    lastErrorText[0] = 0;
    return kSoundOk;
}

// Both ends are included and the arrays are indexed by frame number: 0 to 99 writes 100 frames, 50
// to 99 starts at element 50. A last frame below the first writes nothing and succeeds.
SoundError SoundWriter::write(int64_t firstFrame, int64_t lastFrame, int32_t channelCount,
                              const float* const* channels)
{
    if (file == nullptr) return fail(kSoundErrNotOpen, nullptr);
    if (channels == nullptr || channelCount != fileChannels || firstFrame < 0)
        return fail(kSoundErrBadArgument, "frame range or channels");
    for (int32_t c = 0; c < channelCount; ++c)
        if (channels[c] == nullptr) return fail(kSoundErrBadArgument, "null channel array");
    SNDFILE* sf = static_cast<SNDFILE*>(file);
    for (int64_t at = firstFrame; at <= lastFrame;)
    {
        int64_t n = lastFrame - at + 1;
        if (n > kChunkFrames) n = kChunkFrames;
        for (int64_t i = 0; i < n; ++i)
            for (int32_t c = 0; c < channelCount; ++c)
                scratch[i * channelCount + c] = channels[c][at + i];
        const int64_t put = sf_writef_float(sf, scratch, n);
        // Frames from a short write are counted too, so close pads from what was really stored.
        if (put > 0) written += put;
        if (put != n) return fail(kSoundErrWrite, sf_strerror(sf));
        at += n;
    }
    return kSoundOk;
}

// count is in frames, so data must hold count times the channel count floats. They go straight to
// the library without passing through scratch.
SoundError SoundWriter::writeInterleaved(const float* data, int64_t count)
{
    if (file == nullptr) return fail(kSoundErrNotOpen, nullptr);
    if (data == nullptr || count < 0) return fail(kSoundErrBadArgument, "frame range");
    SNDFILE* sf = static_cast<SNDFILE*>(file);
    const int64_t put = count > 0 ? sf_writef_float(sf, data, count) : 0;
    if (put > 0) written += put;
    if (put != count) return fail(kSoundErrWrite, sf_strerror(sf));
    return kSoundOk;
}

// dataBytes is the sample data size the file should reach; zero or less means no padding. With
// 16-bit stereo at 4 bytes per frame, 4000 bytes and 900 frames written, 100 silent frames are
// added. A target already passed removes nothing.
SoundError SoundWriter::close(int64_t dataBytes)
{
    if (file == nullptr) return kSoundOk;
    SNDFILE* sf = static_cast<SNDFILE*>(file);
    SoundError result = kSoundOk;
    if (dataBytes > 0 && bytesPerFrame > 0)
    {
        int64_t missing = dataBytes / bytesPerFrame - written;
        // scratch may still hold the last chunk written, which would otherwise be repeated as
        // padding.
        memset(scratch, 0, size_t(kChunkFrames) * size_t(fileChannels) * sizeof(float));
        while (missing > 0 && result == kSoundOk)
        {
            const int64_t n = missing > kChunkFrames ? kChunkFrames : missing;
            const int64_t put = sf_writef_float(sf, scratch, n);
            if (put > 0) written += put;
            if (put != n) result = fail(kSoundErrWrite, sf_strerror(sf));
            missing -= n;
        }
    }
    // An earlier padding failure is kept as the result. The handle is given up even when closing
    // fails, so a second close does nothing and returns kSoundOk.
    if (sf_close(sf) != 0 && result == kSoundOk) result = fail(kSoundErrWrite, "closing the file");
    file = nullptr;
    free(scratch);
    scratch = nullptr;
    fileChannels = 0;
    bytesPerFrame = 0;
    return result;
}
