// Loading sound files and AKAI samples into pads.
#include "files/SampleImport.h"
#include "files/RexImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/TextFormat.h"
#include "files/AkaiSample.h"
#include "files/EditorHooks.h"
#include "files/FileEngine.h"
#include "files/FileIo.h"
#include "files/PreCalcRenderer.h"
#include "files/SoundClaims.h"
#include "files/UserFolders.h"
#include "platform/sound/SoundFile.h"
#include "state/ParamIndex.h"

namespace morva
{

// A NaN fails each comparison, so it drops through to the last line and its 0; infinities end at 1
// or -1.
float clampSample(float v)
{
    if (v > 1.f) return 1.f;
    if (v >= -1.f) return v;
    return v < -1.f ? -1.f : 0.f; // NaN becomes silence
}

namespace
{

// Only this much of a file goes to checkSoundClaim. A data chunk whose header lies further on
// stays unjudged, and the load then depends on the reader alone.
constexpr size_t kClaimHeadBytes = 65536;
// AKAI files are held in memory whole, so this also bounds the allocation in decodeAkai.
constexpr int64_t kAkaiMaxFileBytes = (int64_t)1 << 30;

// A refused file: the pad keeps its sample.
void refuse(const char* code, const char* path, const char* what, const char* detail)
{
    // The precisions in the formats below cut the path to 300 and the detail to 200 characters, so
    // a long path cannot push the closing words out of the buffer.
    char text[768];
    if (detail && detail[0])
        std::snprintf(text, sizeof text,
                      "MORVA err %s: %.300s %s (%.200s); the pad keeps its sample.", code, path,
                      what, detail);
    else
        std::snprintf(text, sizeof text, "MORVA err %s: %.300s %s; the pad keeps its sample.", code,
                      path, what);
    FileEngine::showMessageBox("Morva", text);
}

// Turns the reader's error into a numbered refusal. Codes without a case of their own are reported
// as damage by the default branch.
void refuseSoundError(const char* path, SoundError e, const char* detail)
{
    switch (e)
    {
    case kSoundErrCannotOpen:
        refuse("617-04", path, "could not be opened", detail);
        break;
    case kSoundErrNotSound:
    case kSoundErrBadFormat:
        refuse("617-04", path, "is not a sound file Morva can load", detail);
        break;
    case kSoundErrNoFrames:
        refuse("617-06", path, "holds no sample frames", detail);
        break;
    case kSoundErrBadRate:
    case kSoundErrBadChannels:
        refuse("617-07", path, "has an unusable sample rate or channel count", detail);
        break;
    case kSoundErrMemory:
        refuse("617-08", path, "needs more memory than there is", detail);
        break;
    default:
        refuse("617-05", path, "is damaged or cut short", detail);
        break;
    }
}

// Keeps at most size - 1 characters and zeroes the whole rest of dst, so nothing of a longer
// earlier text stays behind the terminator. With size 8, "abcdefghij" becomes "abcdefg". src and
// dst must not overlap.
void copyPath(char* dst, size_t size, const char* src)
{
    size_t n = 0;
    while (n + 1 < size && src[n])
        ++n;
    std::memcpy(dst, src, n);
    std::memset(dst + n, 0, size - n);
}

// The buffers here come from malloc and calloc, so they must be released with free, not delete.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};

// The first bytes of a file (at most `limit`) and the file's length.
struct FileHead
{
    std::unique_ptr<uint8_t[], FreeDeleter> bytes;
    size_t size = 0;
    // The full length on disk, which is larger than size when the limit cut the read.
    int64_t fileSize = 0;
};

// Takes the length by seeking to the end, then reads the smaller of length and limit from the
// start. A read that comes up short counts as failure. An empty file succeeds with size 0, so
// callers must check size before looking at bytes.
bool readHead(const char* path, FileHead& head, size_t limit)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok)
    {
        head.fileSize = size;
        const size_t want = (size_t)std::min<int64_t>(size, (int64_t)limit);
        // malloc(0) may return null, which would make an empty file look like a failed allocation.
        head.bytes.reset((uint8_t*)std::malloc(want > 0 ? want : 1));
        ok = head.bytes && std::fread(head.bytes.get(), 1, want, f) == want;
        head.size = ok ? want : 0;
    }
    std::fclose(f);
    return ok;
}

// A sample decoded for a pad: `frames` frames per channel, laid out as the
// pad's source pair takes them, in buffers of at least 3 frames.
using FloatBuffer = std::unique_ptr<float[], FreeDeleter>;

struct Decoded
{
    FloatBuffer left, right; // right is null for one channel
    int32_t size = 0;        // floats in each buffer
    // Counts the three silent frames of the layout too, and may be less than size for very short
    // samples.
    int32_t frames = 0;
    int32_t rate = 0;
    // The file's own count, which may exceed 2 although no more than two buffers are kept.
    int32_t channels = 0;
};

// Frames that fit the buffer limit: at least the limit prints 617-03; a pad
// of kind 2 takes limit - 1 frames, others are halved until below the limit.
int32_t limitFrames(FileEngine& dsp, int64_t frames, int32_t pad)
{
    // The floor of 2 makes the halving below end: with a limit of 0 it would stay at 0 forever.
    // With a limit of 1000, 3500 frames become 999 for kind 2, and 1750 then 875 for the others.
    // The sample loses its end; its rate is unchanged.
    const int32_t maxFrames = dsp.maxBufferFrames > 1 ? dsp.maxBufferFrames : 2;
    if (frames < maxFrames) return (int32_t)frames;
    report("\n MORVA err 617-03: frames %i is too long for allocation, PLEASE RAISE BUFFER SIZE IN "
           "PREFS or lower your samplerate in host: %i ",
           (int)std::min<int64_t>(frames, INT32_MAX), (int)maxFrames);
    // This is the kind the pad has before the load; installSample stores the new one later.
    if (dsp.padSampleKind[pad] == 2) return maxFrames - 1;
    while (frames >= maxFrames)
        frames /= 2;
    return (int32_t)frames;
}

// The zeros from calloc are the silent frames of the layout: the decoders write from index 2 on
// and stop before the last frame. When this returns false, d still owns whatever was allocated and
// frees it.
bool allocate(Decoded& d, int32_t frames, bool stereo)
{
    const int32_t n = std::max(frames, 3);
    d.left.reset((float*)std::calloc((size_t)n, sizeof(float)));
    if (stereo) d.right.reset((float*)std::calloc((size_t)n, sizeof(float)));
    if (!d.left || (stereo && !d.right)) return false;
    d.size = n;
    d.frames = frames;
    return true;
}

bool decodeSound(FileEngine& dsp, const char* path, SoundReader& reader, int32_t pad, Decoded& d)
{
    // A header that claims more than the file holds is refused, not cut.
    FileHead head;
    // The header is read through a second handle, so path must name the file that reader has open.
    // If this read fails, the claim check is skipped and the reader decides.
    if (readHead(path, head, kClaimHeadBytes))
    {
        const SoundClaim claim = checkSoundClaim(head.bytes.get(), head.size, head.fileSize);
        if (claim.shortData)
        {
            char detail[128];
            std::snprintf(detail, sizeof detail,
                          "the header claims %lld bytes of samples, %lld are there",
                          (long long)claim.claimedBytes, (long long)claim.presentBytes);
            refuse("617-05", path, "is cut short", detail);
            return false;
        }
    }

    const int32_t channels = reader.channels();
    const int32_t frames = limitFrames(dsp, reader.frames(), pad);
    if (!allocate(d, frames, channels > 1))
    {
        refuseSoundError(path, kSoundErrMemory, nullptr);
        return false;
    }
    d.rate = reader.sampleRate();
    d.channels = channels;

    // Three frames of the count are silence. For 1000 frames, 997 are read to indices 2 to 998,
    // and 0, 1 and 999 stay zero. With 3 frames or fewer nothing is read.
    const int64_t count = std::max(frames - 3, 0);
    float* buffers[2] = {d.left.get(), d.right.get()};
    // The reader may stand anywhere, so it is rewound first. A failed seek gives -1, which can
    // never equal count, so one test below catches it along with a short read.
    const int64_t got = reader.seek(0) == kSoundOk
                            ? reader.read(buffers, channels > 1 ? 2 : 1, d.size, 2, count)
                            : -1;
    // A partial read refuses the whole file. The pad has not been touched yet, and the caller
    // drops d.
    if (got != count)
    {
        report("\n failure reading file.. %i", (int)(frames - 3));
        refuse("617-05", path, "is damaged or cut short",
               got < 0 ? reader.errorText() : "the data ends early");
        return false;
    }
    return true;
}

// Reads the whole file into memory, checks header, frame count and rate in turn, and only then
// allocates and converts. Each failure shows its own message and leaves the pad alone.
bool decodeAkai(FileEngine& dsp, const char* path, int32_t pad, Decoded& d)
{
    FileHead file;
    if (!readHead(path, file, (size_t)kAkaiMaxFileBytes))
    {
        report("\n could not open AKAI header file in %s", path);
        refuse("617-04", path, "could not be read", nullptr);
        return false;
    }
    // readHead stops at the limit but still succeeds, so the true length has to be compared here;
    // otherwise a cut file would be decoded.
    if (file.fileSize > kAkaiMaxFileBytes)
    {
        refuse("617-07", path, "is too large for an AKAI sample", nullptr);
        return false;
    }
    AkaiSampleHeader h;
    const uint8_t* bytes = file.bytes.get();
    if (!parseAkaiHeader(bytes, file.size, h))
    {
        refuse("617-04", path, "is not an AKAI sample or sound file Morva can load", nullptr);
        return false;
    }
    report("\n AKAI file TYPE (2 = mpc60?, 4 = 2k/3k/4k): %i", (int)h.type);
    report("\n AKAI file CHANNELS %i", (int)h.channels);
    if (h.type == 4) report("\n AKAI file SR %i", (int)h.storedRate);
    report("\n AKAI NAME is %s", h.name);
    report("\n chans from file %i", (int)h.channels);
    if (h.frames <= 0)
    {
        refuse("617-06", path, "holds no sample frames", nullptr);
        return false;
    }
    if (h.sampleRate <= 0)
    {
        refuse("617-07", path, "has an unusable sample rate or channel count", "rate 0");
        return false;
    }
    const int32_t frames = limitFrames(dsp, h.frames, pad);
    report("\n opened, adjusted: frames %i, filelen %i", (int)frames,
           (int)std::min<int64_t>(file.fileSize, INT32_MAX));
    if (!allocate(d, frames, h.channels > 1))
    {
        refuseSoundError(path, kSoundErrMemory, nullptr);
        return false;
    }
    d.rate = h.sampleRate;
    d.channels = h.channels;
    const int64_t count = std::max(frames - 3, 0);
    // The offset of 2 skips the leading silent frames, and count leaves the last one zero, the
    // same layout that decodeSound produces.
    readAkaiFrames(bytes, file.size, h, 0, 0, count, d.left.get() + 2);
    if (h.channels > 1) readAkaiFrames(bytes, file.size, h, 1, 0, count, d.right.get() + 2);
    return true;
}

// The decoded sample into the pad, then its render.
void installSample(FileEngine& dsp, PreCalcState& state, EditorHooks* hooks, const char* path,
                   int32_t value, int32_t pad, const Decoded& d)
{
    // The file is read and decoded; only its installation keeps the audio out.
    EngineEdit edit(dsp.gate);
    dsp.padStretchProtect[pad] = 0;
    int32_t frames = std::max(d.frames, 1);
    dsp.resizeSourceBuffer(pad, frames, 6);
    StereoBufferPair& src = dsp.sourceBuffers[pad];
    // The buffer may hold less than was asked for, so what is copied and counted from here on
    // follows its real capacity.
    const int32_t n = std::min(frames, src.capacity);
    const float* l = d.left.get();
    // A sample with one channel goes to both sides.
    const float* r = d.right ? d.right.get() : l;
    const int32_t held = d.size;
    for (int32_t i = 0; i < n; ++i)
    {
        src.left[i] = i < held ? clampSample(l[i]) : 0.f;
        src.right[i] = i < held ? clampSample(r[i]) : 0.f;
    }
    // The capacity does not include the kBufferPadFrames behind it. Clearing both the unused part
    // and that padding keeps the end of the pad's former sample from remaining.
    const size_t rest = (size_t)(src.capacity - n) + kBufferPadFrames;
    std::memset(src.left + n, 0, rest * sizeof(float));
    std::memset(src.right + n, 0, rest * sizeof(float));
    frames = n;

    // limitFrames read the limit before this edit began and never takes it below 2, so the count
    // about to be stored is tested again.
    if (frames >= dsp.maxBufferFrames)
    {
        report(
            "\n MORVA err 617-93: frames %i is too long for allocation, PLEASE RAISE BUFFER SIZE "
            "IN PREFS or lower your samplerate in host: %i ",
            (int)frames, (int)dsp.maxBufferFrames);
        frames = dsp.maxBufferFrames - 1;
    }

    // The source holds frames at the file's rate, so kind, rate and count must be in place before
    // renderPreCalc converts it.
    dsp.padSampleKind[pad] = value;
    dsp.padSourceRate[pad] = d.rate;
    dsp.padSourceFrames[pad] = frames;
    dsp.padHasSample[pad] = 1;
    if (hooks && hooks->isGuiOpen()) hooks->padSampleLoaded(pad);

    renderPreCalc(dsp, state, pad, 0, hooks);

    copyPath(dsp.padPaths[pad], kPathLength, path);
    if (hooks) hooks->setParameter(kMsgRefresh, 10.f);
}

// The extension ".snd" is also used by AU files. Looking at the header lets those go on to the
// sound-file reader instead of being refused as bad AKAI samples.
bool hasAkaiHeader(const char* path)
{
    FileHead head;
    AkaiSampleHeader h;
    return readHead(path, head, kAkaiHeaderBytes) &&
           parseAkaiHeader(head.bytes.get(), head.size, h);
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

bool isRexFileName(const char* path)
{
    if (!path) return false;
    const size_t n = std::strlen(path);
    if (n < 4) return false;
    // With at least 4 characters this stays inside the text. For "loop.rx2" it points at ".rx2",
    // which passes by its third character; ".rex" passes by its fourth.
    const char* t = path + n - 4;
    return t[0] == '.' && (t[1] == 'r' || t[1] == 'R') &&
           (t[2] == 'x' || t[2] == 'X' || t[3] == 'x' || t[3] == 'X');
}

bool isAkaiFileName(const char* path)
{
    if (!path) return false;
    const size_t n = std::strlen(path);
    if (n < 4) return false;
    const char* t = path + n - 4;
    // The casts matter: tolower is undefined for the negative values that a plain char can hold.
    return t[0] == '.' && std::tolower((unsigned char)t[1]) == 's' &&
           std::tolower((unsigned char)t[2]) == 'n' && std::tolower((unsigned char)t[3]) == 'd';
}

bool fallbackSamplePath(const char* path, char* out, size_t size)
{
    if (!out || size == 0) return false;
    // From here on, each false return leaves out as an empty string.
    out[0] = 0;
    if (!path) return false;
    const size_t n = std::strlen(path);
    int32_t dot = -1, sep = -1;
    // sep follows the last separator before the dot that ends the search. For "C:/kits/kick.wav",
    // sep is 7 and dot is 12, so the name has 4 characters and out becomes the fallback folder
    // followed by "kick.wav". Whether that file exists is for the caller to test.
    for (size_t i = 0; i < n && i <= 249; ++i)
    {
        if (isSeparator(path[i])) sep = (int32_t)i;
        if (i >= 4 && path[i] == '.' && i + 1 < n)
        {
            const char c = (char)std::tolower((unsigned char)path[i + 1]);
            if (c == 'w' || c == 'a' || c == 'r')
            {
                dot = (int32_t)i;
                break;
            }
        }
    }
    if (dot < 0 || dot - (sep + 1) >= 49) return false;
    char folder[kPathLength];
    if (!sampleFallbackFolder(folder, sizeof folder)) return false;
    const int written = std::snprintf(out, size, "%s%.49s", folder, path + sep + 1);
    // A path that does not fit is dropped entirely, since a cut one could name another file.
    if (written < 0 || (size_t)written >= size)
    {
        out[0] = 0;
        return false;
    }
    return true;
}

bool loadSoundFile(FileEngine& dsp, PreCalcState& state, EditorHooks* hooks, const char* path,
                   int32_t value, SoundReader* opened, int32_t pad)
{
    if (!path || pad < 0 || pad >= kNumPads) return false;
    Decoded d;
    // Only the AKAI kind together with a null reader takes this branch. Other kinds need an open
    // reader and return false without a message when there is none.
    if (value == kSampleKindAkai && !opened)
    {
        if (!decodeAkai(dsp, path, pad, d)) return false;
    }
    else
    {
        if (!opened || !opened->isOpen()) return false;
        if (!decodeSound(dsp, path, *opened, pad, d)) return false;
    }
    // The pad changes only here, after decoding has succeeded; each failure above returns with d
    // as the only thing to free.
    installSample(dsp, state, hooks, path, value, pad, d);
    return true;
}

bool loadSampleFile(FileEngine& dsp, PreCalcState& state, EditorHooks* hooks, const char* path,
                    int32_t value, int32_t pad)
{
    if (!path || !path[0] || pad < 0 || pad >= kNumPads) return false;
    char p[kPathLength];
    // The copy lets the fallback replace the path and keeps it apart from dsp.padPaths, which
    // installSample overwrites.
    copyPath(p, sizeof p, path);

    if (!isRegularFile(p))
    {
        char fallback[kPathLength];
        // The tests run left to right: a value of 50 or more ends the search before a fallback
        // path is even built.
        if (value >= kLoadValueNoFallback || !fallbackSamplePath(p, fallback, sizeof fallback) ||
            !isRegularFile(fallback))
        {
            report("\n MORVA: sample file not found: %s", p);
            return false;
        }
        // The fallback file is now the one being loaded, and for sound and AKAI files its path is
        // what the pad stores.
        copyPath(p, sizeof p, fallback);
    }

    bool loaded = false;
    // The REX test goes by name alone, the AKAI test by name and header. Whatever fails both is
    // opened as a sound file, whatever its extension.
    if (isRexFileName(p))
    {
        loaded = loadRexFile(dsp, state, hooks, p, value, pad, !dsp.loading);
    }
    else if (isAkaiFileName(p) && hasAkaiHeader(p))
    {
        // The caller's value gives way to the AKAI kind, and the null reader sends loadSoundFile
        // to decodeAkai.
        loaded = loadSoundFile(dsp, state, hooks, p, kSampleKindAkai, nullptr, pad);
    }
    else
    {
        SoundReader reader;
        const SoundError e = reader.open(p);
        if (e != kSoundOk)
        {
            refuseSoundError(p, e, reader.errorText());
            return false;
        }
        loaded = loadSoundFile(dsp, state, hooks, p, value, &reader, pad);
    }

    // Auto-naming from the file name.
    if (loaded && hooks && hooks->isGuiOpen() && dsp.autoNamePads && !dsp.loading)
    {
        char text[256] = {};
        dsp.getParameterDisplay(kQueryPadFileName + pad, text);
        // Cuts the name to 31 characters. An empty text leaves the pad's present name in place.
        text[31] = 0;
        if (text[0])
        {
            copyPath(dsp.padNames[pad], kPadNameLength, text);
            hooks->padRenamed(pad, dsp.padNames[pad]);
        }
    }
    return loaded;
}

// ------------------------------------------------------------ utilities

int32_t copyFile(const char* from, const char* to)
{
    if (!from || !to) return 0;
    FileHead whole;
    // The source is read completely before the target is opened, so an unreadable source never
    // empties an existing target. Half of the size_t range stays positive when readHead turns the
    // limit into an int64_t.
    if (!readHead(from, whole, (size_t)-1 / 2)) return 0;
    FILE* out = std::fopen(to, "wb");
    if (!out) return 0;
    // An empty source makes an empty target and counts as success; a short write returns 0.
    const bool ok =
        whole.size == 0 || std::fwrite(whole.bytes.get(), 1, whole.size, out) == whole.size;
    std::fclose(out);
    return ok ? 1 : 0;
}

// The bytes are widened to unsigned first, because shifting 0x80 or more by 24 would overflow an
// int. The bytes 00 01 00 02 give 65538.
int32_t readBigEndian32(const uint8_t* b)
{
    return (int32_t)(((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) |
                     (uint32_t)b[3]);
}

int32_t toBackslashes(char* text)
{
    if (!text) return 0;
    int32_t n = 0;
    for (; text[n]; ++n)
        if (text[n] == '/') text[n] = '\\';
    return n;
}

void fileTitleFromPath(const char* path, char* out)
{
    if (!out) return;
    out[0] = 0;
    if (!path) return;
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (isSeparator(*c)) name = c + 1;
    size_t n = std::strlen(name);
    // The dot counts as one of the 4 characters: "snare.wav" becomes "snare", while "snare.aiff"
    // keeps its extension. A path that ends in a separator gives an empty title.
    if (n >= 4 && name[n - 4] == '.') n -= 4;
    if (n > 43) n = 43;
    std::memcpy(out, name, n);
    out[n] = 0;
}

// d + |d| is 2d when a is larger and 0 otherwise, so half of it lifts b to a or leaves it. For 3
// and 1 that is 1 + 4 / 2 = 3.
float floatMax(float a, float b)
{
    const float d = a - b;
    return b + (d + std::fabs(d)) / 2.f;
}

// The mirror of floatMax: b is lowered by b - a when a is smaller. For 1 and 3 that is 3 - 4 / 2 =
// 1.
float floatMin(float a, float b)
{
    const float d = b - a;
    return b - (d + std::fabs(d)) / 2.f;
}

} // namespace morva

// ------------------------------------------------------------ legacy paths

void FileEngine::remapLegacySamplePath(char* path, int32_t pad)
{
    using namespace morva;
    if (!path) return;
    char old[kPathLength];
    // path is both input and output, so the search runs on a copy.
    copyPath(old, sizeof old, path);
    const char* root = contentFolders[7];
    // Older content kept its samples below a "/Wav/" folder of the machine it
    // was made on: such a path moves below the installed content root.
    const char* wav = std::strstr(old, "/Wav/");
    // Without a "/Wav/" part or a content root, the path stays as it is.
    if (!wav || !root[0]) return;
    char result[kPathLength];
    std::snprintf(result, sizeof result, "%.200s%s", root, wav);
    static const char* const kSpellings[2][2] = {{"Cymbols", "Cymbals"}, {"CYMBOL", "CYMBAL"}};
    for (const auto& fix : kSpellings)
    {
        // The first match of each spelling is overwritten in place. This works because both
        // spellings of a pair have the same length; a pair of unequal lengths would damage the
        // text.
        char* at = std::strstr(result, fix[0]);
        if (at) std::memcpy(at, fix[1], std::strlen(fix[1]));
    }
    // Fills all kPathLength bytes, so path must point to a field of that size.
    copyPath(path, kPathLength, result);
}
