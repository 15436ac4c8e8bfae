// Sound-file kit: header queries and float frame reads for every file type the
// decoder (libsndfile) understands, plus headerless ("raw") reads for files whose
// header the caller handles itself, and a writer for RIFF WAV (and the other
// types libsndfile writes) with a comment.
//
// Failures are returned as SoundError codes (all negative; kSoundOk is 0); each
// object keeps a text for its last failure. Nothing here throws.
//
// Threads: every reader and writer object is independent and may be used on its
// own thread; one object must not be used from two threads at once. The only
// shared state is a private mutex that pairs each open with the decoder's error
// report (the decoder keeps that report in a process-wide slot).
#pragma once

#include <cstddef>
#include <cstdint>

enum SoundError : int32_t
{
    kSoundOk = 0,
    kSoundErrCannotOpen = -1,  // missing, unreadable or cannot be created
    kSoundErrNotSound = -2,    // no header type that is read here
    kSoundErrMalformed = -3,   // a header type that is read here, but damaged or cut short
    kSoundErrNoFrames = -4,    // a valid header with no sample frames
    kSoundErrBadRate = -5,     // sample rate <= 0 or > kSoundMaxRate
    kSoundErrBadChannels = -6, // channel count 0 or > kSoundMaxChannels
    kSoundErrBadFormat = -7,   // data format / header type combination not supported
    kSoundErrBadArgument = -8, // null pointer, negative count, range outside a buffer
    kSoundErrNotOpen = -9,     // the object has no open file
    kSoundErrRead = -10,       // the decoder failed in the middle of the data
    kSoundErrWrite = -11,      // the encoder or the disk failed
    kSoundErrMemory = -12,     // a work buffer could not be allocated
};

constexpr int32_t kSoundMaxChannels = 256;
constexpr int32_t kSoundMaxRate = 1000000;

enum SoundHeaderType : int32_t
{
    kSoundHeaderNone = 0,
    kSoundHeaderRiff,    // RIFF WAVE, also WAVE_FORMAT_EXTENSIBLE
    kSoundHeaderRf64,    // RF64 / BW64
    kSoundHeaderWave64,  // Sony Wave64
    kSoundHeaderAiff,    // AIFF
    kSoundHeaderAifc,    // AIFF-C
    kSoundHeaderNext,    // NeXT/Sun AU (".snd", ".au")
    kSoundHeaderCaf,     // Core Audio Format
    kSoundHeaderFlac,    // native FLAC
    kSoundHeaderOgg,     // Ogg container (Vorbis, Opus)
    kSoundHeaderMpeg,    // MPEG audio layers I-III
    kSoundHeaderOther,   // another type the decoder reads (IRCAM, NIST, VOC, ...)
    kSoundHeaderAkaiMpc, // AKAI MPC60 / MPC2000 sample (".snd"), recognised here
    kSoundHeaderRaw,     // headerless data described by the caller
};

enum SoundDataFormat : int32_t
{
    kSoundDataUnknown = 0,
    kSoundDataPcmU8,
    kSoundDataPcmS8,
    kSoundDataPcm16Le,
    kSoundDataPcm16Be,
    kSoundDataPcm24Le,
    kSoundDataPcm24Be,
    kSoundDataPcm32Le,
    kSoundDataPcm32Be,
    kSoundDataFloat32Le,
    kSoundDataFloat32Be,
    kSoundDataFloat64Le,
    kSoundDataFloat64Be,
    kSoundDataMuLaw,
    kSoundDataALaw,
    kSoundDataCoded, // compressed or variable-size samples (ADPCM, FLAC, Vorbis, ...)
};

// Bytes per stored sample of a data format (0 for kSoundDataUnknown and kSoundDataCoded).
int32_t soundDatumSize(SoundDataFormat format);

struct SoundHeader
{
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int64_t frames = 0;        // frames actually present (a larger claim in the header is cut)
    int32_t datumSize = 0;     // bytes per stored sample; for coded data the decoded width
    int64_t dataLocation = -1; // byte offset of the first sample; -1 for coded streams
    SoundDataFormat dataFormat = kSoundDataUnknown;
    SoundHeaderType headerType = kSoundHeaderNone;
};

// A short English text for a code ("not a sound file", ...).
const char* soundErrorName(SoundError error);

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
