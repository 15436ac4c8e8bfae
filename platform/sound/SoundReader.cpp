#include "platform/sound/SoundFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace
{

// Frames per decoder call; bounds the interleaved work buffer (at most
// 256 channels x 1024 frames x 4 bytes = 1 MiB).
constexpr int64_t kChunkFrames = 1024;

// The decoder reports the reason for a failed open in a process-wide slot; this
// mutex keeps each open and the read-out of that slot together.
std::mutex& openMutex()
{
    static std::mutex m;
    return m;
}

void copyText(char* to, size_t size, const char* from)
{
    if (to == nullptr || size == 0) return;
    if (from == nullptr) from = "";
    size_t n = strlen(from);
    if (n >= size) n = size - 1;
    memcpy(to, from, n);
    to[n] = 0;
}

bool endsWithNoCase(const char* text, const char* tail)
{
    size_t n = strlen(text), m = strlen(tail);
    if (n < m) return false;
    for (size_t i = 0; i < m; ++i)
        if (tolower(static_cast<unsigned char>(text[n - m + i])) != tail[i]) return false;
    return true;
}

// Opens a file for reading; folders and other non-files count as missing.
FILE* openForReading(const char* path)
{
    FILE* f = fopen(path, "rb");
#ifndef _WIN32
    struct stat st;
    if (f != nullptr && (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)))
    {
        fclose(f);
        f = nullptr;
    }
#endif
    return f;
}

bool seekFile(FILE* f, int64_t offset)
{
#ifdef _WIN32
    return _fseeki64(f, offset, SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

int64_t fileSize(FILE* f)
{
#ifdef _WIN32
    if (_fseeki64(f, 0, SEEK_END) != 0) return -1;
    return _ftelli64(f);
#else
    if (fseeko(f, 0, SEEK_END) != 0) return -1;
    return static_cast<int64_t>(ftello(f));
#endif
}

// Format word <-> our enums ---------------------------------------------------

bool littleByDefault(int major)
{
    switch (major)
    {
    case SF_FORMAT_AIFF:
    case SF_FORMAT_AU:
    case SF_FORMAT_CAF:
    case SF_FORMAT_SVX:
    case SF_FORMAT_MAT4:
    case SF_FORMAT_MAT5:
    case SF_FORMAT_PAF:
    case SF_FORMAT_SD2:
    case SF_FORMAT_AVR:
    case SF_FORMAT_SDS:
        return false;
    default:
        return true;
    }
}

bool isContainerCodec(int major)
{
    return major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG;
}

SoundDataFormat dataFormatOf(int format)
{
    const int major = format & SF_FORMAT_TYPEMASK;
    const int sub = format & SF_FORMAT_SUBMASK;
    if (isContainerCodec(major)) return kSoundDataCoded;
    bool little;
    switch (format & SF_FORMAT_ENDMASK)
    {
    case SF_ENDIAN_LITTLE:
        little = true;
        break;
    case SF_ENDIAN_BIG:
        little = false;
        break;
    case SF_ENDIAN_CPU:
    {
        const uint16_t probe = 1;
        little = *reinterpret_cast<const uint8_t*>(&probe) == 1;
        break;
    }
    default:
        little = littleByDefault(major);
        break;
    }
    switch (sub)
    {
    case SF_FORMAT_PCM_U8:
        return kSoundDataPcmU8;
    case SF_FORMAT_PCM_S8:
        return kSoundDataPcmS8;
    case SF_FORMAT_PCM_16:
        return little ? kSoundDataPcm16Le : kSoundDataPcm16Be;
    case SF_FORMAT_PCM_24:
        return little ? kSoundDataPcm24Le : kSoundDataPcm24Be;
    case SF_FORMAT_PCM_32:
        return little ? kSoundDataPcm32Le : kSoundDataPcm32Be;
    case SF_FORMAT_FLOAT:
        return little ? kSoundDataFloat32Le : kSoundDataFloat32Be;
    case SF_FORMAT_DOUBLE:
        return little ? kSoundDataFloat64Le : kSoundDataFloat64Be;
    case SF_FORMAT_ULAW:
        return kSoundDataMuLaw;
    case SF_FORMAT_ALAW:
        return kSoundDataALaw;
    default:
        return kSoundDataCoded;
    }
}

// Width of the decoded samples of a coded stream, where the stream says it.
int32_t codedWidth(int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 1;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAC_16:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
        return 2;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24:
    case SF_FORMAT_DWVW_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32:
        return 4;
    default:
        return 0;
    }
}

// Subtype and endian bits for writing or for headerless reading; 0 when the data
// format cannot be stored that way.
int formatBits(SoundDataFormat f)
{
    switch (f)
    {
    case kSoundDataPcmU8:
        return SF_FORMAT_PCM_U8;
    case kSoundDataPcmS8:
        return SF_FORMAT_PCM_S8;
    case kSoundDataPcm16Le:
        return SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
    case kSoundDataPcm16Be:
        return SF_FORMAT_PCM_16 | SF_ENDIAN_BIG;
    case kSoundDataPcm24Le:
        return SF_FORMAT_PCM_24 | SF_ENDIAN_LITTLE;
    case kSoundDataPcm24Be:
        return SF_FORMAT_PCM_24 | SF_ENDIAN_BIG;
    case kSoundDataPcm32Le:
        return SF_FORMAT_PCM_32 | SF_ENDIAN_LITTLE;
    case kSoundDataPcm32Be:
        return SF_FORMAT_PCM_32 | SF_ENDIAN_BIG;
    case kSoundDataFloat32Le:
        return SF_FORMAT_FLOAT | SF_ENDIAN_LITTLE;
    case kSoundDataFloat32Be:
        return SF_FORMAT_FLOAT | SF_ENDIAN_BIG;
    case kSoundDataFloat64Le:
        return SF_FORMAT_DOUBLE | SF_ENDIAN_LITTLE;
    case kSoundDataFloat64Be:
        return SF_FORMAT_DOUBLE | SF_ENDIAN_BIG;
    case kSoundDataMuLaw:
        return SF_FORMAT_ULAW;
    case kSoundDataALaw:
        return SF_FORMAT_ALAW;
    default:
        return 0;
    }
}

int majorForWriting(SoundHeaderType type)
{
    switch (type)
    {
    case kSoundHeaderRiff:
        return SF_FORMAT_WAV;
    case kSoundHeaderRf64:
        return SF_FORMAT_RF64;
    case kSoundHeaderWave64:
        return SF_FORMAT_W64;
    case kSoundHeaderAiff:
    case kSoundHeaderAifc:
        return SF_FORMAT_AIFF;
    case kSoundHeaderNext:
        return SF_FORMAT_AU;
    case kSoundHeaderCaf:
        return SF_FORMAT_CAF;
    case kSoundHeaderFlac:
        return SF_FORMAT_FLAC;
    case kSoundHeaderRaw:
        return SF_FORMAT_RAW;
    default:
        return 0;
    }
}

SoundError mapOpenError(int code)
{
    switch (code)
    {
    case SF_ERR_UNRECOGNISED_FORMAT:
        return kSoundErrNotSound;
    case SF_ERR_SYSTEM:
        return kSoundErrCannotOpen;
    case SF_ERR_UNSUPPORTED_ENCODING:
        return kSoundErrBadFormat;
    default:
        // Every other code names a defect the decoder found in a header it
        // recognised (missing chunk, bad size, bad field, ...).
        return kSoundErrMalformed;
    }
}

// Input source for the decoder: a file (from a base offset on) or memory ------

struct Source
{
    FILE* file = nullptr;
    const uint8_t* memory = nullptr;
    int64_t base = 0;   // offset of byte 0 of the source in the file or the memory
    int64_t length = 0; // bytes from base to the end
    int64_t pos = 0;
};

sf_count_t sourceLength(void* user)
{
    return static_cast<Source*>(user)->length;
}

sf_count_t sourceSeek(sf_count_t offset, int whence, void* user)
{
    Source* s = static_cast<Source*>(user);
    int64_t from = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->length : 0;
    int64_t to = from + offset;
    if (to < 0) to = 0;
    s->pos = to;
    return to;
}

sf_count_t sourceRead(void* ptr, sf_count_t count, void* user)
{
    Source* s = static_cast<Source*>(user);
    if (count <= 0 || s->pos >= s->length) return 0;
    int64_t n = s->length - s->pos;
    if (n > count) n = count;
    if (s->memory != nullptr)
    {
        memcpy(ptr, s->memory + s->base + s->pos, static_cast<size_t>(n));
    }
    else
    {
        if (!seekFile(s->file, s->base + s->pos)) return 0;
        n = static_cast<int64_t>(fread(ptr, 1, static_cast<size_t>(n), s->file));
    }
    s->pos += n;
    return n;
}

sf_count_t sourceWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t sourceTell(void* user)
{
    return static_cast<Source*>(user)->pos;
}

uint32_t get32(const uint8_t* p, bool little)
{
    return little ? p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24)
                  : (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

uint16_t get16(const uint8_t* p, bool little)
{
    return uint16_t(little ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1]);
}

// The decoder refuses some headers whose only fault is the channel count or the
// rate, with a general message. For the common types this reads those two
// fields so that the caller gets the precise reason.
bool sniffChannelsAndRate(const Source& from, int64_t* channels, int64_t* rate)
{
    Source s = from;
    s.pos = 0;
    uint8_t b[512] = {};
    const int64_t n = sourceRead(b, sizeof b, &s);
    if (n < 24) return false;
    if (memcmp(b, ".snd", 4) == 0)
    {
        *rate = get32(b + 16, false);
        *channels = get32(b + 20, false);
        return true;
    }
    const bool riff = memcmp(b, "RIFF", 4) == 0 || memcmp(b, "RF64", 4) == 0;
    const bool rifx = memcmp(b, "RIFX", 4) == 0;
    const bool form = memcmp(b, "FORM", 4) == 0 &&
                      (memcmp(b + 8, "AIFF", 4) == 0 || memcmp(b + 8, "AIFC", 4) == 0);
    if (!riff && !rifx && !form) return false;
    const bool little = riff;
    for (int64_t at = 12; at + 8 <= n;)
    {
        const uint32_t size = get32(b + at + 4, little);
        if (!form && memcmp(b + at, "fmt ", 4) == 0 && at + 16 <= n)
        {
            *channels = get16(b + at + 10, little);
            *rate = get32(b + at + 12, little);
            return true;
        }
        if (form && memcmp(b + at, "COMM", 4) == 0 && at + 26 <= n)
        {
            *channels = int16_t(get16(b + at + 8, false));
            // 80-bit extended float: sign and 15-bit exponent, then a 64-bit mantissa.
            const int exponent = get16(b + at + 16, false);
            const uint64_t mantissa =
                (uint64_t(get32(b + at + 18, false)) << 32) | get32(b + at + 22, false);
            const int shift = (exponent & 0x7FFF) - 16383 - 63;
            double value = (exponent & 0x8000) != 0 ? -1.0 : 1.0;
            if (mantissa == 0 || shift <= -64)
                value = 0;
            else if (shift > 0)
                value *= 1e18;
            else
                value *= double(mantissa >> -shift);
            // Only the range check needs the value: keep it well inside int64.
            if (value > 1e12) value = 1e12;
            if (value < -1e12) value = -1e12;
            *rate = int64_t(value);
            return true;
        }
        if (size > uint32_t(n)) break;
        at += 8 + size + (size & 1);
    }
    return false;
}

// A RIFF list chunk whose entries claim more bytes than the list holds (a
// size such as 0xFFFFFFF7) sends the decoder's list parser backwards without
// end. Such a file is damaged; it is refused before the decoder sees it.
bool hasRunawayListEntry(const Source& from)
{
    Source s = from;
    uint8_t head[12] = {};
    s.pos = 0;
    if (sourceRead(head, 12, &s) != 12) return false;
    const bool riff = memcmp(head, "RIFF", 4) == 0 || memcmp(head, "RF64", 4) == 0;
    const bool rifx = memcmp(head, "RIFX", 4) == 0;
    if (!riff && !rifx) return false;
    const bool little = riff;
    int64_t at = 12;
    for (int chunks = 0; chunks < 4096 && at + 8 <= from.length; ++chunks)
    {
        uint8_t h[12] = {};
        s.pos = at;
        if (sourceRead(h, 12, &s) < 8) return false;
        const int64_t size = get32(h + 4, little);
        if (memcmp(h, "LIST", 4) == 0 && size >= 4)
        {
            // Entries are measured against the size the list states; a file
            // cut short inside its last list is not refused for that.
            const int64_t end = at + 8 + size;
            const int64_t readable = std::min<int64_t>(end, from.length);
            int64_t p = at + 12;
            for (int entries = 0; entries < 4096 && p + 8 <= readable; ++entries)
            {
                uint8_t e[8] = {};
                s.pos = p;
                if (sourceRead(e, 8, &s) != 8) break;
                const int64_t entry = get32(e + 4, little);
                if (entry > end - (p + 8)) return true;
                p += 8 + entry + (entry & 1);
            }
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// AKAI MPC60 / MPC2000 samples: a 42-byte header (type byte at 1, stereo flag at
// 21, rate at 40 for the MPC2000 family) and 16-bit little-endian data stored
// channel after channel. Recognised only for ".snd" names the decoder refuses.
constexpr int64_t kAkaiHeaderBytes = 42;

bool recogniseAkai(FILE* f, int64_t size, SoundHeader* out)
{
    if (size < kAkaiHeaderBytes + 2) return false;
    uint8_t h[kAkaiHeaderBytes];
    if (!seekFile(f, 0) || fread(h, 1, sizeof h, f) != sizeof h) return false;
    const int type = h[1];
    const int stereo = h[21];
    if ((type != 2 && type != 4) || stereo > 1) return false;
    out->channels = stereo + 1;
    // The MPC60 always samples at 40 kHz; the later models store their rate.
    out->sampleRate = type == 4 ? (h[40] | (h[41] << 8)) : 40000;
    out->datumSize = 2;
    out->dataLocation = kAkaiHeaderBytes;
    out->dataFormat = kSoundDataPcm16Le;
    out->headerType = kSoundHeaderAkaiMpc;
    out->frames = (size - kAkaiHeaderBytes) / (2 * out->channels);
    return true;
}

} // namespace

struct SoundReader::State
{
    Source source;
    SF_VIRTUAL_IO io = {sourceLength, sourceSeek, sourceRead, sourceWrite, sourceTell};
    SNDFILE* sf = nullptr;
    SF_INFO sfinfo = {};
    float* scratch = nullptr; // kChunkFrames interleaved frames

    ~State()
    {
        if (sf != nullptr) sf_close(sf);
        if (source.file != nullptr) fclose(source.file);
        free(scratch);
    }
};

// Free functions ------------------------------------------------------------

int32_t soundDatumSize(SoundDataFormat format)
{
    switch (format)
    {
    case kSoundDataPcmU8:
    case kSoundDataPcmS8:
    case kSoundDataMuLaw:
    case kSoundDataALaw:
        return 1;
    case kSoundDataPcm16Le:
    case kSoundDataPcm16Be:
        return 2;
    case kSoundDataPcm24Le:
    case kSoundDataPcm24Be:
        return 3;
    case kSoundDataPcm32Le:
    case kSoundDataPcm32Be:
    case kSoundDataFloat32Le:
    case kSoundDataFloat32Be:
        return 4;
    case kSoundDataFloat64Le:
    case kSoundDataFloat64Be:
        return 8;
    default:
        return 0;
    }
}

const char* soundErrorName(SoundError error)
{
    switch (error)
    {
    case kSoundOk:
        return "no error";
    case kSoundErrCannotOpen:
        return "the file cannot be opened";
    case kSoundErrNotSound:
        return "not a sound file";
    case kSoundErrMalformed:
        return "the sound file's header is damaged or cut short";
    case kSoundErrNoFrames:
        return "the sound file holds no sample frames";
    case kSoundErrBadRate:
        return "the sound file's sample rate is out of range";
    case kSoundErrBadChannels:
        return "the sound file's channel count is out of range";
    case kSoundErrBadFormat:
        return "the sample format is not supported";
    case kSoundErrBadArgument:
        return "bad argument";
    case kSoundErrNotOpen:
        return "no sound file is open";
    case kSoundErrRead:
        return "reading the sound file failed";
    case kSoundErrWrite:
        return "writing the sound file failed";
    case kSoundErrMemory:
        return "out of memory";
    }
    return "unknown error";
}

SoundError soundInitialise()
{
    return kSoundOk;
}

SoundError soundQueryHeader(const char* path, SoundHeader* header, char* errorText,
                            size_t errorSize)
{
    SoundReader reader;
    SoundError e = reader.open(path);
    copyText(errorText, errorSize, e == kSoundOk ? "" : reader.errorText());
    if (header != nullptr) *header = e == kSoundOk ? reader.header() : SoundHeader();
    return e;
}

bool soundIsSoundFile(const char* path)
{
    return soundQueryHeader(path, nullptr) == kSoundOk;
}

// SoundReader ---------------------------------------------------------------

SoundReader::~SoundReader()
{
    close();
}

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
    const char* name = soundErrorName(code);
    if (detail != nullptr && detail[0] != 0)
        snprintf(lastErrorText, sizeof lastErrorText, "%s: %s", name, detail);
    else
        copyText(lastErrorText, sizeof lastErrorText, name);
    return code;
}

// Opens the decoder on a prepared state and checks what it found. Takes
// ownership of `opened` in every case.
SoundError SoundReader::finishOpen(State* opened, const char* name)
{
    SoundError code = kSoundOk;
    char detail[200] = {};
    // A header that states an absurd channel count or rate is refused before
    // the decoder sees it: some decoders spend minutes on such headers.
    {
        int64_t channels = 0, rate = 0;
        if (sniffChannelsAndRate(opened->source, &channels, &rate))
        {
            if (channels <= 0 || channels > kSoundMaxChannels)
                code = kSoundErrBadChannels;
            else if (rate <= 0 || rate > kSoundMaxRate)
                code = kSoundErrBadRate;
            if (code != kSoundOk)
            {
                delete opened;
                return fail(code, name);
            }
        }
    }
    if (hasRunawayListEntry(opened->source))
    {
        delete opened;
        return fail(kSoundErrMalformed, name);
    }
    {
        std::lock_guard<std::mutex> lock(openMutex());
        opened->sf = sf_open_virtual(&opened->io, SFM_READ, &opened->sfinfo, &opened->source);
        if (opened->sf == nullptr)
        {
            code = mapOpenError(sf_error(nullptr));
            copyText(detail, sizeof detail, sf_strerror(nullptr));
        }
    }
    if (code != kSoundOk)
    {
        int64_t channels = 0, rate = 0;
        if (code != kSoundErrNotSound && sniffChannelsAndRate(opened->source, &channels, &rate))
        {
            if (channels <= 0 || channels > kSoundMaxChannels)
                code = kSoundErrBadChannels;
            else if (rate <= 0 || rate > kSoundMaxRate)
                code = kSoundErrBadRate;
        }
        delete opened;
        return fail(code, detail);
    }

    const SF_INFO& si = opened->sfinfo;
    const int major = si.format & SF_FORMAT_TYPEMASK;
    SoundHeader h;
    h.channels = si.channels;
    h.sampleRate = si.samplerate;
    h.frames = si.frames;
    h.dataFormat = dataFormatOf(si.format);
    h.datumSize =
        h.dataFormat == kSoundDataCoded ? codedWidth(si.format) : soundDatumSize(h.dataFormat);
    switch (major)
    {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
        h.headerType = kSoundHeaderRiff;
        break;
    case SF_FORMAT_RF64:
        h.headerType = kSoundHeaderRf64;
        break;
    case SF_FORMAT_W64:
        h.headerType = kSoundHeaderWave64;
        break;
    case SF_FORMAT_AIFF:
    {
        uint8_t form[12] = {};
        Source peek = opened->source;
        peek.pos = 0;
        sourceRead(form, sizeof form, &peek);
        h.headerType = memcmp(form + 8, "AIFC", 4) == 0 ? kSoundHeaderAifc : kSoundHeaderAiff;
        break;
    }
    case SF_FORMAT_AU:
        h.headerType = kSoundHeaderNext;
        break;
    case SF_FORMAT_CAF:
        h.headerType = kSoundHeaderCaf;
        break;
    case SF_FORMAT_FLAC:
        h.headerType = kSoundHeaderFlac;
        break;
    case SF_FORMAT_OGG:
        h.headerType = kSoundHeaderOgg;
        break;
    case SF_FORMAT_MPEG:
        h.headerType = kSoundHeaderMpeg;
        break;
    case SF_FORMAT_MPC2K:
        h.headerType = kSoundHeaderAkaiMpc;
        break;
    case SF_FORMAT_RAW:
        h.headerType = kSoundHeaderRaw;
        break;
    default:
        h.headerType = kSoundHeaderOther;
        break;
    }

    if (h.channels <= 0 || h.channels > kSoundMaxChannels)
    {
        snprintf(detail, sizeof detail, "%s has %d channels", name, h.channels);
        delete opened;
        return fail(kSoundErrBadChannels, detail);
    }
    if (h.sampleRate <= 0 || h.sampleRate > kSoundMaxRate)
    {
        snprintf(detail, sizeof detail, "%s has a sample rate of %d", name, h.sampleRate);
        delete opened;
        return fail(kSoundErrBadRate, detail);
    }

    // Where the samples start: seeking to frame 0 puts the decoder there.
    if (!isContainerCodec(major) && sf_seek(opened->sf, 0, SEEK_SET) == 0)
        h.dataLocation = opened->source.base + opened->source.pos;

    const int64_t frameBytes = int64_t(h.datumSize) * h.channels;
    const int64_t end = opened->source.base + opened->source.length;

    // An AU header whose data size runs past the end of the file leaves the
    // decoder with no frames; its data runs to the end, so read it headerless.
    if (h.headerType == kSoundHeaderNext && h.frames == 0 && frameBytes > 0 &&
        h.dataLocation >= 0 && formatBits(h.dataFormat) != 0 && end - h.dataLocation >= frameBytes)
    {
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
        if (opened->sf == nullptr)
        {
            delete opened;
            return fail(kSoundErrMalformed, "AU data");
        }
        h.frames = opened->sfinfo.frames;
    }

    // Stored samples of a fixed size: never claim more frames than the bytes hold.
    if (h.dataFormat != kSoundDataCoded && frameBytes > 0 && h.dataLocation >= 0)
    {
        const int64_t available = (end - h.dataLocation) / frameBytes;
        if (h.frames < 0 || h.frames > available) h.frames = available > 0 ? available : 0;
    }

    opened->scratch =
        static_cast<float*>(malloc(size_t(kChunkFrames) * size_t(h.channels) * sizeof(float)));
    if (opened->scratch == nullptr)
    {
        delete opened;
        return fail(kSoundErrMemory, name);
    }

    // A coded stream of unknown length is counted by decoding it once.
    if (h.frames < 0 || h.frames == SF_COUNT_MAX)
    {
        int64_t counted = 0;
        sf_count_t got;
        while ((got = sf_readf_float(opened->sf, opened->scratch, kChunkFrames)) > 0)
            counted += got;
        h.frames = counted;
        if (sf_seek(opened->sf, 0, SEEK_SET) != 0 && counted > 0)
        {
            delete opened;
            return fail(kSoundErrRead, "cannot return to the start after counting the frames");
        }
    }

    if (h.frames <= 0)
    {
        delete opened;
        return fail(kSoundErrNoFrames, name);
    }

    state = opened;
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
    FILE* f = openForReading(path);
    if (f == nullptr) return fail(kSoundErrCannotOpen, path);
    const int64_t size = fileSize(f);
    if (size < 0)
    {
        fclose(f);
        return fail(kSoundErrCannotOpen, path);
    }
    State* s = new (std::nothrow) State;
    if (s == nullptr)
    {
        fclose(f);
        return fail(kSoundErrMemory, path);
    }
    s->source.file = f;
    s->source.length = size;
    SoundError e = finishOpen(s, path);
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
    if (channels <= 0 || channels > kSoundMaxChannels)
        return fail(kSoundErrBadChannels, "headerless data");
    if (sampleRate <= 0 || sampleRate > kSoundMaxRate)
        return fail(kSoundErrBadRate, "headerless data");
    FILE* f = openForReading(path);
    if (f == nullptr) return fail(kSoundErrCannotOpen, path);
    const int64_t size = fileSize(f);
    if (size < 0)
    {
        fclose(f);
        return fail(kSoundErrCannotOpen, path);
    }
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
    s->source.base = dataLocation;
    s->source.length = size - dataLocation;
    s->sfinfo.samplerate = sampleRate;
    s->sfinfo.channels = channels;
    s->sfinfo.format = SF_FORMAT_RAW | bits;
    SoundError e = finishOpen(s, path);
    if (e == kSoundOk)
    {
        info.dataFormat = format;
        info.dataLocation = dataLocation;
    }
    return e;
}

SoundError SoundReader::openAs(const char* path, const SoundHeader& layout)
{
    if (layout.headerType == kSoundHeaderRaw || layout.headerType == kSoundHeaderAkaiMpc)
    {
        const int32_t rate =
            layout.sampleRate > 0 && layout.sampleRate <= kSoundMaxRate ? layout.sampleRate : 44100;
        SoundError e = openRaw(path, layout.dataFormat, layout.dataLocation, layout.channels, rate);
        if (e == kSoundOk) info.headerType = layout.headerType;
        return e;
    }
    SoundError e = open(path);
    if (e != kSoundOk) return e;
    const bool overrides =
        layout.channels > 0 && formatBits(layout.dataFormat) != 0 &&
        (layout.channels != info.channels || layout.dataFormat != info.dataFormat);
    if (!overrides) return kSoundOk;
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
    if (frame < 0 || frame > info.frames) return fail(kSoundErrBadArgument, "seek past the end");
    if (sf_seek(state->sf, frame, SEEK_SET) < 0) return fail(kSoundErrRead, "seek failed");
    readPosition = frame;
    return kSoundOk;
}

// Reads up to count (<= kChunkFrames) frames into the work buffer; a short read
// marks the real end of the data.
int64_t SoundReader::readBlock(float* scratch, int64_t count)
{
    const int64_t left = info.frames - readPosition;
    if (count > left) count = left;
    if (count <= 0) return 0;
    const int64_t got = sf_readf_float(state->sf, scratch, count);
    const int64_t n = got > 0 ? got : 0;
    readPosition += n;
    if (n < count) info.frames = readPosition; // the data ends here
    return n;
}

int64_t SoundReader::read(float* const* buffers, int32_t bufferCount, int64_t capacity,
                          int64_t bufferIndex, int64_t count)
{
    if (state == nullptr) return fail(kSoundErrNotOpen, nullptr);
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
    memset(out + done * chans, 0, size_t((count - done) * chans) * sizeof(float));
    return fromFile;
}

// SoundWriter ---------------------------------------------------------------

SoundWriter::~SoundWriter()
{
    close(-1);
}

SoundError SoundWriter::fail(SoundError code, const char* detail)
{
    lastError = code;
    const char* name = soundErrorName(code);
    if (detail != nullptr && detail[0] != 0)
        snprintf(lastErrorText, sizeof lastErrorText, "%s: %s", name, detail);
    else
        copyText(lastErrorText, sizeof lastErrorText, name);
    return code;
}

SoundError SoundWriter::open(const char* path, int32_t sampleRate, int32_t channels,
                             SoundDataFormat format, SoundHeaderType headerType,
                             const char* comment)
{
    close(-1);
    if (path == nullptr || path[0] == 0) return fail(kSoundErrBadArgument, "empty path");
    if (channels <= 0 || channels > kSoundMaxChannels) return fail(kSoundErrBadChannels, path);
    if (sampleRate <= 0 || sampleRate > kSoundMaxRate) return fail(kSoundErrBadRate, path);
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

    scratch = static_cast<float*>(malloc(size_t(kChunkFrames) * size_t(channels) * sizeof(float)));
    if (scratch == nullptr) return fail(kSoundErrMemory, path);

    SNDFILE* sf;
    char detail[200] = {};
    {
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
    sf_command(sf, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_command(sf, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (comment != nullptr && comment[0] != 0) sf_set_string(sf, SF_STR_COMMENT, comment);

    file = sf;
    fileChannels = channels;
    bytesPerFrame = soundDatumSize(format) * channels;
    written = 0;
    lastError = kSoundOk;
    lastErrorText[0] = 0;
    return kSoundOk;
}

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
        if (put > 0) written += put;
        if (put != n) return fail(kSoundErrWrite, sf_strerror(sf));
        at += n;
    }
    return kSoundOk;
}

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

SoundError SoundWriter::close(int64_t dataBytes)
{
    if (file == nullptr) return kSoundOk;
    SNDFILE* sf = static_cast<SNDFILE*>(file);
    SoundError result = kSoundOk;
    if (dataBytes > 0 && bytesPerFrame > 0)
    {
        int64_t missing = dataBytes / bytesPerFrame - written;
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
    if (sf_close(sf) != 0 && result == kSoundOk) result = fail(kSoundErrWrite, "closing the file");
    file = nullptr;
    free(scratch);
    scratch = nullptr;
    fileChannels = 0;
    bytesPerFrame = 0;
    return result;
}
