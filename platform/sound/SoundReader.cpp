/*
 * Opens sound from a file, from memory or as headerless data and delivers it as float frames. The
 * ways of opening prepare a State with its source and pass it to finishOpen, which checks the
 * header, starts the decoder, corrects the frame count and installs the State in the reader only
 * on success. Reads then go through readBlock, which keeps readPosition in step with the decoder
 * and lowers info.frames when the data ends early. A new open closes the previous sound first,
 * even if the new one then fails.
 */
#include "platform/sound/SoundReader.h"

#include "platform/sound/SoundInternal.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

using namespace soundkit;

namespace
{
// Expects tail in lower case, since only text is folded: "KICK.SND" with ".snd" compares from
// index 4 and matches. The cast matters because tolower is undefined for negative char values.
bool endsWithNoCase(const char* text, const char* tail)
{
    size_t n = strlen(text), m = strlen(tail);
    if (n < m) return false;
    for (size_t i = 0; i < m; ++i)
        if (tolower(static_cast<unsigned char>(text[n - m + i])) != tail[i]) return false;
    return true;
}
} // namespace

// Owns what one open sound needs. The decoder is given the addresses of io and source, so a State
// must stay at one place in memory while sf is open; it is therefore created on the heap and
// passed by pointer.
struct SoundReader::State
{
    Source source;
    SF_VIRTUAL_IO io = {sourceLength, sourceSeek, sourceRead, sourceWrite, sourceTell};
    SNDFILE* sf = nullptr;
    SF_INFO sfinfo = {};
    float* scratch = nullptr; // kChunkFrames interleaved frames

    ~State()
    {
        // The decoder goes first, because it works through source and its file must still be open
        // while it shuts down.
        if (sf != nullptr) sf_close(sf);
        if (source.file != nullptr) fclose(source.file);
        free(scratch);
    }
};

SoundError soundInitialise()
{
    return kSoundOk;
}

// Opens the file completely and closes it on return, so header and message are copied out of the
// local reader. After a failure the header is reset to its defaults rather than left with old
// values.
SoundError soundQueryHeader(const char* path, SoundHeader* header, char* errorText,
                            size_t errorSize)
{
    SoundReader reader;
    SoundError e = reader.open(path);
    copyText(errorText, errorSize, e == kSoundOk ? "" : reader.errorText());
    if (header != nullptr) *header = e == kSoundOk ? reader.header() : SoundHeader();
    return e;
}

// True means the file can be opened for reading, not just that its type is known: a recognised
// file without frames gives false. A stream of unknown length is decoded once to answer this.
bool soundIsSoundFile(const char* path)
{
    return soundQueryHeader(path, nullptr) == kSoundOk;
}

// SoundReader ---------------------------------------------------------------

SoundReader::~SoundReader()
{
    close();
}

// Can be called repeatedly, as deleting null does nothing. lastError and lastErrorText are left
// alone, so the reason for a failure can still be read after closing.
void SoundReader::close()
{
    delete state;
    state = nullptr;
    info = SoundHeader();
    readPosition = 0;
    commentText[0] = 0;
}

SoundError SoundReader::fail(SoundError code, const char* detail)
{
    lastError = code;
    describeFailure(lastErrorText, sizeof lastErrorText, code, detail);
    return code;
}

// Opens the decoder on a prepared state and checks what it found. Takes
// ownership of `opened` in every case.
SoundError SoundReader::finishOpen(State* opened, const char* name)
{
    // Owning the state from the first line lets each early return below close the decoder and the
    // file and free the buffer.
    std::unique_ptr<State> owned(opened);
    SoundError code = kSoundOk;
    char detail[200] = {};
    // A header that states an absurd channel count or rate is refused before
    // the decoder sees it: some decoders spend minutes on such headers.
    {
        int64_t channels = 0, rate = 0;
        if (sniffChannelsAndRate(opened->source, &channels, &rate))
        {
            code = checkChannelsAndRate(channels, rate);
            if (code != kSoundOk) return fail(code, name);
        }
    }
    if (hasRunawayListEntry(opened->source)) return fail(kSoundErrMalformed, name);
    {
        std::lock_guard<std::mutex> lock(openMutex());
        opened->sf = sf_open_virtual(&opened->io, SFM_READ, &opened->sfinfo, &opened->source);
        if (opened->sf == nullptr)
        {
            code = mapOpenError(sf_error(nullptr));
            // Copied while the lock is held, since another thread's open could replace the shared
            // report.
            copyText(detail, sizeof detail, sf_strerror(nullptr));
        }
    }
    if (code != kSoundOk)
    {
        int64_t channels = 0, rate = 0;
        if (code != kSoundErrNotSound && sniffChannelsAndRate(opened->source, &channels, &rate))
        {
            const SoundError range = checkChannelsAndRate(channels, rate);
            if (range != kSoundOk) code = range;
        }
        return fail(code, detail);
    }

    const SF_INFO& si = opened->sfinfo;
    const int major = si.format & SF_FORMAT_TYPEMASK;
    SoundHeader h;
    h.channels = si.channels;
    h.sampleRate = si.samplerate;
    h.frames = si.frames;
    h.dataFormat = dataFormatOf(si.format);
    // For coded data this is the decoded width and may be 0. frameBytes is then 0 too, which
    // switches off the AU repair below.
    h.datumSize =
        h.dataFormat == kSoundDataCoded ? codedWidth(si.format) : soundDatumSize(h.dataFormat);
    h.headerType = headerTypeOf(major);
    if (major == SF_FORMAT_AIFF)
    {
        uint8_t form[12] = {};
        // The copy has a position of its own, so peeking does not disturb the one the decoder
        // relies on. The form type is at byte 8, after "FORM" and a 32-bit size; a short read
        // leaves zeros there and the type stays AIFF.
        Source peek = opened->source;
        peek.pos = 0;
        sourceRead(form, sizeof form, &peek);
        if (memcmp(form + 8, "AIFC", 4) == 0) h.headerType = kSoundHeaderAifc;
    }

    // Repeats the range check on the decoder's own values, because the early look at the header
    // does not cover all file types. The buffer size below depends on this limit.
    if (h.channels <= 0 || h.channels > kSoundMaxChannels)
    {
        snprintf(detail, sizeof detail, "%s has %d channels", name, h.channels);
        return fail(kSoundErrBadChannels, detail);
    }
    if (h.sampleRate <= 0 || h.sampleRate > kSoundMaxRate)
    {
        snprintf(detail, sizeof detail, "%s has a sample rate of %d", name, h.sampleRate);
        return fail(kSoundErrBadRate, detail);
    }

    // Where the samples start: seeking to frame 0 puts the decoder there.
    if (!isContainerCodec(major) && sf_seek(opened->sf, 0, SEEK_SET) == 0)
        h.dataLocation = opened->source.base + opened->source.pos;

    // The product is formed in 64 bits; 16-bit stereo gives 2 * 2 = 4. end is counted from the
    // start of the file or memory, like dataLocation, and not from the source's base.
    const int64_t frameBytes = int64_t(h.datumSize) * h.channels;
    const int64_t end = opened->source.base + opened->source.length;

    // An AU header whose data size runs past the end of the file leaves the
    // decoder with no frames; its data runs to the end, so read it headerless.
    if (h.headerType == kSoundHeaderNext && h.frames == 0 && frameBytes > 0 &&
        h.dataLocation >= 0 && formatBits(h.dataFormat) != 0 && end - h.dataLocation >= frameBytes)
    {
        // The old decoder must be closed before the source is moved, as it reads through that same
        // object. Afterwards byte 0 of the source is the first sample, and the new decoder learns
        // rate, channels and encoding from sfinfo, because raw data states none of them.
        sf_close(opened->sf);
        opened->sf = nullptr;
        opened->source.length = end - h.dataLocation;
        opened->source.base = h.dataLocation;
        opened->source.pos = 0;
        opened->sfinfo = {};
        opened->sfinfo.samplerate = h.sampleRate;
        opened->sfinfo.channels = h.channels;
        opened->sfinfo.format = SF_FORMAT_RAW | formatBits(h.dataFormat);
        std::lock_guard<std::mutex> lock(openMutex());
        opened->sf = sf_open_virtual(&opened->io, SFM_READ, &opened->sfinfo, &opened->source);
        if (opened->sf == nullptr) return fail(kSoundErrMalformed, "AU data");
        h.frames = opened->sfinfo.frames;
    }

    // Stored samples of a fixed size: never claim more frames than the bytes hold.
    if (h.dataFormat != kSoundDataCoded && frameBytes > 0 && h.dataLocation >= 0)
    {
        // With end at 1044, data at 44 and 4 bytes per frame, 250 frames fit, so a header claiming
        // 300 is cut to 250. The division drops an incomplete last frame.
        const int64_t available = (end - h.dataLocation) / frameBytes;
        if (h.frames < 0 || h.frames > available) h.frames = available > 0 ? available : 0;
    }

    // Sized by the file's channel count, so stereo takes 1024 * 2 * 4 = 8192 bytes. It has to
    // exist before the counting loop, which decodes into it.
    opened->scratch =
        static_cast<float*>(malloc(size_t(kChunkFrames) * size_t(h.channels) * sizeof(float)));
    if (opened->scratch == nullptr) return fail(kSoundErrMemory, name);

    // A coded stream of unknown length is counted by decoding it once.
    if (h.frames < 0 || h.frames == SF_COUNT_MAX)
    {
        int64_t counted = 0;
        sf_count_t got;
        while ((got = sf_readf_float(opened->sf, opened->scratch, kChunkFrames)) > 0)
            counted += got;
        h.frames = counted;
        // Counting leaves the decoder at the end, so it must be sent back or the first read would
        // find nothing. With nothing counted, a failed seek is ignored and the sound is refused as
        // having no frames.
        if (sf_seek(opened->sf, 0, SEEK_SET) != 0 && counted > 0)
            return fail(kSoundErrRead, "cannot return to the start after counting the frames");
    }

    if (h.frames <= 0) return fail(kSoundErrNoFrames, name);

    // No step after this can fail, so the reader takes on state, header and position together.
    state = owned.release();
    info = h;
    readPosition = 0;
    copyText(commentText, sizeof commentText, sf_get_string(opened->sf, SF_STR_COMMENT));
    lastError = kSoundOk;
    lastErrorText[0] = 0;
    return kSoundOk;
}

SoundError SoundReader::open(const char* path)
{
    close();
    if (path == nullptr || path[0] == 0) return fail(kSoundErrBadArgument, "empty path");
    int64_t size = 0;
    FILE* f = openSized(path, &size);
    if (f == nullptr) return fail(kSoundErrCannotOpen, path);
    // Until the State holds the file, the failure path has to close it by hand; from then on the
    // State's destructor does.
    State* s = new (std::nothrow) State;
    if (s == nullptr)
    {
        fclose(f);
        return fail(kSoundErrMemory, path);
    }
    s->source.file = f;
    s->source.length = size;
    SoundError e = finishOpen(s, path);
    // The second attempt is made only for data the decoder did not recognise. A damaged file of a
    // known type keeps its own error, whatever its name.
    if (e != kSoundErrNotSound || !endsWithNoCase(path, ".snd")) return e;

    // Not for the decoder: perhaps an AKAI sample.
    FILE* g = openForReading(path);
    if (g == nullptr) return e;
    SoundHeader akai;
    const bool isAkai = recogniseAkai(g, size, &akai);
    fclose(g);
    if (!isAkai) return e;
    SoundError r = openAs(path, akai);
    if (r == kSoundOk) info.headerType = kSoundHeaderAkaiMpc;
    return r;
}

// Keeps the caller's pointer without copying the bytes, so the memory must stay valid and
// unchanged until the reader is closed or opened again. A null pointer is accepted here only with
// size 0.
SoundError SoundReader::openMemory(const void* data, size_t size)
{
    close();
    if (data == nullptr && size > 0) return fail(kSoundErrBadArgument, "no data");
    State* s = new (std::nothrow) State;
    if (s == nullptr) return fail(kSoundErrMemory, nullptr);
    s->source.memory = static_cast<const uint8_t*>(data);
    s->source.length = static_cast<int64_t>(size);
    return finishOpen(s, "memory");
}

SoundError SoundReader::openRaw(const char* path, SoundDataFormat format, int64_t dataLocation,
                                int32_t channels, int32_t sampleRate)
{
    close();
    if (path == nullptr || path[0] == 0) return fail(kSoundErrBadArgument, "empty path");
    if (dataLocation < 0) return fail(kSoundErrBadArgument, "negative data location");
    const int bits = formatBits(format);
    if (bits == 0) return fail(kSoundErrBadFormat, "headerless data of this format");
    const SoundError range = checkChannelsAndRate(channels, sampleRate);
    if (range != kSoundOk) return fail(range, "headerless data");
    int64_t size = 0;
    FILE* f = openSized(path, &size);
    if (f == nullptr) return fail(kSoundErrCannotOpen, path);
    // At least one whole frame must follow dataLocation: 24-bit stereo needs 3 * 2 = 6 bytes. A
    // location beyond the end makes the difference negative and is refused here as well.
    if (size - dataLocation < int64_t(soundDatumSize(format)) * channels)
    {
        fclose(f);
        return fail(kSoundErrNoFrames, path);
    }
    State* s = new (std::nothrow) State;
    if (s == nullptr)
    {
        fclose(f);
        return fail(kSoundErrMemory, path);
    }
    s->source.file = f;
    // Moving the base hides whatever precedes the samples, so the decoder sees a source that
    // begins with frame 0.
    s->source.base = dataLocation;
    s->source.length = size - dataLocation;
    s->sfinfo.samplerate = sampleRate;
    s->sfinfo.channels = channels;
    s->sfinfo.format = SF_FORMAT_RAW | bits;
    SoundError e = finishOpen(s, path);
    if (e == kSoundOk)
    {
        // The caller's description is authoritative here and replaces what finishOpen worked out
        // from the decoder.
        info.dataFormat = format;
        info.dataLocation = dataLocation;
    }
    return e;
}

// Raw and AKAI layouts go straight to openRaw. Other types are opened through their header first,
// and reopened headerless only if layout asks for a different channel count or sample format.
SoundError SoundReader::openAs(const char* path, const SoundHeader& layout)
{
    if (layout.headerType == kSoundHeaderRaw || layout.headerType == kSoundHeaderAkaiMpc)
    {
        // A missing or out-of-range rate does not prevent opening: a rate of 0 becomes 44100.
        const int32_t rate =
            layout.sampleRate > 0 && layout.sampleRate <= kSoundMaxRate ? layout.sampleRate : 44100;
        SoundError e = openRaw(path, layout.dataFormat, layout.dataLocation, layout.channels, rate);
        if (e == kSoundOk) info.headerType = layout.headerType;
        return e;
    }
    SoundError e = open(path);
    if (e != kSoundOk) return e;
    // A layout that differs only in its sample rate is no override, and neither is one whose
    // format cannot be read headerless; the file's own header then stands.
    const bool overrides =
        layout.channels > 0 && formatBits(layout.dataFormat) != 0 &&
        (layout.channels != info.channels || layout.dataFormat != info.dataFormat);
    if (!overrides) return kSoundOk;
    // These values are saved because openRaw closes the reader first, which resets info. If
    // neither header gives a location of 0 or more, openRaw refuses the negative one, and the
    // reader stays closed.
    const int64_t location = layout.dataLocation >= 0 ? layout.dataLocation : info.dataLocation;
    const int32_t rate = info.sampleRate;
    const SoundHeaderType type = info.headerType;
    e = openRaw(path, layout.dataFormat, location, layout.channels, rate);
    if (e == kSoundOk) info.headerType = type;
    return e;
}

SoundError SoundReader::seek(int64_t frame)
{
    if (state == nullptr) return fail(kSoundErrNotOpen, nullptr);
    // A frame equal to info.frames is allowed and puts the position at the end, where reads
    // deliver nothing from the file.
    if (frame < 0 || frame > info.frames) return fail(kSoundErrBadArgument, "seek past the end");
    if (sf_seek(state->sf, frame, SEEK_SET) < 0) return fail(kSoundErrRead, "seek failed");
    readPosition = frame;
    return kSoundOk;
}

// Reads up to count (<= kChunkFrames) frames into the work buffer; a short read
// marks the real end of the data.
int64_t SoundReader::readBlock(float* scratch, int64_t count)
{
    // The caller must have checked that state is set and that the buffer holds count frames of all
    // the file's channels. Requests past the known end are shortened, so reaching that end is not
    // taken for a short read.
    const int64_t left = info.frames - readPosition;
    if (count > left) count = left;
    if (count <= 0) return 0;
    const int64_t got = sf_readf_float(state->sf, scratch, count);
    const int64_t n = got > 0 ? got : 0;
    readPosition += n;
    // With 1000 frames announced, position 512 and 488 requested, getting only 100 lowers
    // info.frames to 612. Later reads and seeks then respect that end. A negative result counts as
    // 0 frames and ends the data at the current position.
    if (n < count) info.frames = readPosition; // the data ends here
    return n;
}

// Fills count frames in each given buffer and returns how many came from the file, or a negative
// error code. Buffers beyond the file's channels get silence, and file channels without a buffer
// are skipped.
int64_t SoundReader::read(float* const* buffers, int32_t bufferCount, int64_t capacity,
                          int64_t bufferIndex, int64_t count)
{
    if (state == nullptr) return fail(kSoundErrNotOpen, nullptr);
    // bufferIndex is compared with capacity first, so the subtraction cannot go negative; adding
    // bufferIndex and count instead could overflow.
    if (buffers == nullptr || bufferCount < 0 || bufferIndex < 0 || count < 0 || capacity < 0 ||
        bufferIndex > capacity || count > capacity - bufferIndex)
        return fail(kSoundErrBadArgument, "buffer range");
    for (int32_t c = 0; c < bufferCount; ++c)
        if (buffers[c] == nullptr) return fail(kSoundErrBadArgument, "null channel buffer");

    const int32_t chans = info.channels;
    int64_t done = 0, fromFile = 0;
    bool ended = false;
    while (done < count)
    {
        int64_t n = count - done;
        if (n > kChunkFrames) n = kChunkFrames;
        // After a short block the loop goes on only to write silence. With 1500 frames left and
        // count 2500, the rounds take 1024 of 1024, 476 of 1024 and 0 of 452, and 1500 is
        // returned.
        const int64_t got = ended ? 0 : readBlock(state->scratch, n);
        if (got < n) ended = true;
        for (int32_t c = 0; c < bufferCount; ++c)
        {
            float* out = buffers[c] + bufferIndex + done;
            int64_t i = 0;
            if (c < chans)
                for (; i < got; ++i)
                    out[i] = state->scratch[i * chans + c];
            for (; i < n; ++i)
                out[i] = 0.0f;
        }
        fromFile += got;
        done += n;
    }
    return fromFile;
}

// Decodes straight into out without the work buffer. No capacity is passed, so out must have room
// for count times the file's channel count in floats.
int64_t SoundReader::readInterleaved(float* out, int64_t count)
{
    if (state == nullptr) return fail(kSoundErrNotOpen, nullptr);
    if (out == nullptr || count < 0) return fail(kSoundErrBadArgument, "buffer range");
    const int64_t chans = info.channels;
    int64_t done = 0;
    while (done < count)
    {
        int64_t n = count - done;
        if (n > kChunkFrames) n = kChunkFrames;
        const int64_t got = readBlock(out + done * chans, n);
        done += got;
        if (got < n) break;
    }
    const int64_t fromFile = done;
    // Clears the part the file could not fill, so out holds count defined frames even after an
    // early end; the return value tells how many are real.
    memset(out + done * chans, 0, size_t((count - done) * chans) * sizeof(float));
    return fromFile;
}
