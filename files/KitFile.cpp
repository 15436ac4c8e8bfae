// FileEngine::loadKitFile and FileEngine::saveKitFile: kit files (".vdk").
//
//   Z1  zlib stream of the kit header (kKitHeaderSize bytes, the layout of
//       kitHeaderTable())
//   Z2  zlib stream of the pads' sample data when the header's SaveWaveData
//       byte is set: 32-bit floats, pad 0 to 15, each pad's source frames of
//       the left channel, then of the right
//   T   uint32 little-endian: where Z2 begins (the length of Z1)
//
// The reader checks the whole file first: the header must inflate to a kit
// header of a known version, the trailer must point inside the file and the
// sample block must inflate completely. Only then does it reset the pads
// and install the kit, so that a damaged file never costs the user the kit
// they have.
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/TextFormat.h"
#include "files/FileEngine.h"
#include "files/FileIo.h"
#include "files/SampleImport.h"
#include "files/StateChunk.h"
#include "files/StateRecord.h"
#include "files/UserFiles.h"
#include "platform/os/OsFiles.h"
#include "state/ParamIndex.h"

namespace morva
{

namespace
{

// A kit file that passed every check, ready to install.
struct CheckedKit
{
    ByteBlock header;  // kKitHeaderSize bytes
    ByteBlock samples; // the inflated sample block, or empty
    int64_t storedFrames[kNumPads] = {};
    bool withSamples = false;
};

float kitVersion(const uint8_t* header)
{
    return loadValue<float>(header + kKitOffsetVersion);
}

// The source frames each pad holds in the sample block, as the header of
// this version gives them.
int64_t storedSourceFrames(const uint8_t* header, int32_t pad)
{
    const int32_t at = kitVersion(header) >= 1.17f ? kKitOffsetSourceFrames : kKitOffsetPlayLength;
    return loadValue<int32_t>(header + at + 4 * pad);
}

bool checkKit(FileEngine& d, const char* path, CheckedKit& kit)
{
    ByteBlock file;
    switch (readWholeFile(path, (size_t)kitFileLimit(d.maxBufferFrames), file))
    {
    case FileRead::Ok:
        break;
    case FileRead::Missing:
        report("\n MORVA: cannot open the kit file %s", path);
        return false;
    case FileRead::NoMemory:
        FileEngine::showNumberBox("Memory error, unable to allocate RAM for kit load", 0);
        return false;
    case FileRead::TooLarge:
        FileEngine::showMessageBox("Morva", "The kit file is larger than any kit these pad buffers "
                                            "can hold; nothing was loaded.");
        return false;
    case FileRead::Failed:
        report("\n MORVA: reading the kit file %s failed", path);
        return false;
    }
    const size_t size = file.size;
    const uint8_t* bytes = file.get();
    if (size < 8)
    {
        report("\n MORVA: %s is not a kit file", path);
        return false;
    }

    if (!kit.header.allocate(kKitHeaderSize))
    {
        FileEngine::showNumberBox("Memory error, unable to allocate RAM for kit load", 0);
        return false;
    }
    size_t produced = 0, consumed = 0;
    const int rc =
        inflateLimited(bytes, size - 4, kit.header.get(), kKitHeaderSize, &produced, &consumed);
    if (rc != Z_STREAM_END)
    {
        report("\n MORVA decompress error on kit load, -5 is not enough room in output buffer! %i",
               rc == Z_STREAM_END ? 0 : rc);
        return false;
    }
    const float version = produced >= 4 ? kitVersion(kit.header.get()) : 0.f;
    if (!(version >= kMinStoredVersion && version <= kMaxStoredVersion) ||
        (int64_t)produced < recordBytesFor(kitHeaderTable(), version))
    {
        report("\n MORVA: %s holds no kit, nothing is loaded", path);
        return false;
    }
    const uint32_t t = readLe32(bytes + size - 4);
    if (t < consumed || t > size - 4)
    {
        report("\n MORVA: the kit file %s is damaged (its sample block lies outside the file)",
               path);
        return false;
    }

    kit.withSamples = kit.header.get()[kKitOffsetSaveWaveData] != 0;
    if (!kit.withSamples) return true;

    int64_t total = 0;
    for (int p = 0; p < kNumPads; ++p)
    {
        const int64_t n = storedSourceFrames(kit.header.get(), p);
        if (n < 0)
        {
            report("\n MORVA: the kit file %s is damaged (pad %d has %lld frames)", path, p + 1,
                   (long long)n);
            return false;
        }
        kit.storedFrames[p] = n;
        total += n;
    }
    const int64_t allowed = (int64_t)kNumPads * (d.maxBufferFrames > 0 ? d.maxBufferFrames : 0);
    if (total > allowed)
    {
        report("\n MORVA err 616-04: saved wave buffer %lld is too long for allocation, PLEASE "
               "RAISE BUFFER SIZE IN PREFS or lower your samplerate in host: %i ",
               (long long)total, (int)d.maxBufferFrames);
        return false;
    }
    if (total == 0) return true;
    const uint64_t bytesWanted = (uint64_t)total * 2 * sizeof(float);
    if (bytesWanted > (uint64_t)SIZE_MAX || !kit.samples.allocate((size_t)bytesWanted, false))
    {
        FileEngine::showNumberBox("Memory error, unable to allocate RAM for kit load", 0);
        return false;
    }
    const int rc2 = inflateLimited(bytes + t, size - 4 - t, kit.samples.get(), kit.samples.size,
                                   &produced, &consumed);
    if ((rc2 != Z_STREAM_END && rc2 != Z_BUF_ERROR) || produced != kit.samples.size)
    {
        report("\n MORVA LOAD KIT: error parsing embedded wavedata; nothing is loaded");
        return false;
    }
    return true;
}

// Everything after the file was found good.
void installKit(FileEngine& d, const CheckedKit& kit)
{
    const uint8_t* header = kit.header.get();
    EngineWorker* w = d.getWorker();
    const int32_t maxFrames = d.maxBufferFrames;

    std::memset(d.padPaths, 0, sizeof d.padPaths);
    std::memset(d.padStretchProtect, 0, sizeof d.padStretchProtect);
    bool wasLoop[kNumPads];
    for (int p = 0; p < kNumPads; ++p)
        wasLoop[p] = d.isLoopPad(p);
    d.loading = 1;
    // Every pad back to its defaults; mute, solo and the pad modes stay.
    d.setParameter(kCmdFileOperation, 200.8f);

    RecordValues v;
    v.midiMapping = true; // a kit always brings its MIDI-out grids
    readRecord(kitHeaderTable(), 0, header, d, v);
    v.ratio = d.engineRate / v.sampleRate;
    readRecord(kitHeaderTable(), 1, header, d, v);
    const float version = v.version;
    const float r = v.ratio;

    for (int p = 0; p < kNumPads; ++p)
    {
        d.setParameter(kParamFilterModMode + p, d.padFilterModMode[p]);
        if (wasLoop[p] != d.isLoopPad(p)) d.swapStepLanes(p);
        if (version > 1.16f) upgradePreCalc(d.padPreCalc[p], version, false);
        if (version > 1.14f)
        {
            d.updateLfoActive(p);
            d.updateLfoRate(p);
        }
    }

    // Play lengths within the buffers: a pad with a sample keeps its stored
    // length (the renders it had fitted its slice points to it), the others
    // take theirs at the engine's rate.
    int32_t playLength[kNumPads];
    for (int p = 0; p < kNumPads; ++p)
    {
        int32_t n = v.playLength[p] < 1 ? 1 : v.playLength[p];
        if (r != 1.f && !d.padHasSample[p]) n = truncToInt((double)((float)n * r));
        n = fitToBuffers(n, maxFrames, "616-05");
        playLength[p] = n < 1 ? 1 : n;
    }

    for (int p = 0; p < kNumPads; ++p)
    {
        d.setParameter(kParamPitch + p, d.padPitch[p]);
        restorePadSound(d, p, version);
    }

    if (!kit.withSamples)
        report("\n MORVA KIT_LOAD_, WARNING: NO SAMPLEDATA STORED, AS SET BY DRUMKIT SaveWaveData "
               "FLAG");

    for (int p = 0; p < kNumPads; ++p)
    {
        // A tempo outside the format's range reads as 0: the pads keep the engine's.
        if (kit.withSamples && d.padHasSample[p] && v.tempo >= 1.f)
        {
            d.padSavedTempo[p] = v.tempo;
            d.padEndFrame[p] = v.playLength[p];
            const float scaled = (float)v.playLength[p] * r;
            d.padSampleLength[p] = scaled > 1000.f ? scaled : 1000.f;
            cutEnvelopesToRange(d, p);
            d.padTempoApplied[p] = (double)v.tempo - 0.1;
            d.padTempoSeen[p] = v.tempo;
        }
        if (!d.padHasSample[p]) continue;
        // A path from the file is only ever looked up (listed and loaded
        // from), never written to: whatever it names, nothing is created.
        char* path = d.padPaths[p];
        d.remapLegacySamplePath(path, p);
        path[kPathLength - 1] = 0;
        os::toNativeSeparators(path);
        d.padFileLists.clear(p, 1);
        if (w) w->queueSampleListing(path, 0, p);
    }

    const float* block = reinterpret_cast<const float*>(kit.samples.get());
    int64_t base = 0;
    for (int p = 0; p < kNumPads; ++p)
    {
        int64_t stored =
            kit.withSamples ? kit.storedFrames[p] : (d.padHasSample[p] ? playLength[p] : 0);
        int32_t frames =
            fitToBuffers(stored > INT32_MAX ? INT32_MAX : (int32_t)stored, maxFrames, "616-04");
        d.resizePlayBuffer(p, playLength[p]);
        d.resizeSourceBuffer(p, frames, 101);
        StereoBufferPair& pair = d.sourceBuffers[p];
        if (frames > pair.capacity) frames = pair.capacity;
        if (frames < 0 || !pair.left || !pair.right) frames = 0;
        d.padSourceFrames[p] = frames;
        if (pair.left && pair.right)
        {
            // A pad stored without data is silent: nothing of its old sample stays.
            std::memset(pair.left, 0, sizeof(float) * (size_t)pair.capacity);
            std::memset(pair.right, 0, sizeof(float) * (size_t)pair.capacity);
        }
        if (block && frames > 0)
        {
            // Samples are kept the way every loader keeps them (-1..1, NaN as silence).
            const float* l = block + base;
            const float* rr = block + base + kit.storedFrames[p];
            for (int32_t i = 0; i < frames; ++i)
            {
                pair.left[i] = clampSample(l[i]);
                pair.right[i] = clampSample(rr[i]);
            }
        }
        if (kit.withSamples) base += 2 * kit.storedFrames[p];
        if (kit.withSamples && d.padHasSample[p] && w) w->renderPreCalc(p, 100);
    }

    d.setParameter(kMsgRefresh, 1.0f);
    d.loading = 0;
}

// Recorded sound as 32-bit floats hardly compresses (its mantissas are
// noise): deflating it saves a few per cent and makes every load inflate it
// the slow way. Such a block is stored in zlib's stored blocks, which a
// reader takes at the speed of a copy; a block that compresses well (silence,
// synthetic sounds) is deflated. Either is the same kind of zlib stream.
int sampleBlockLevel(const ByteBlock& samples)
{
    constexpr size_t kTrial = (size_t)1 << 20;
    const size_t n = samples.size < kTrial ? samples.size : kTrial;
    ByteBlock trial;
    if (n == 0 || !deflateInto(samples.get(), n, 1, trial)) return 1;
    return trial.size * 5 > n * 4 ? 0 : 1; // less than a fifth saved: stored
}

} // namespace

uint64_t kitFileLimit(int32_t maxBufferFrames)
{
    const uint64_t frames = maxBufferFrames > 0 ? (uint64_t)maxBufferFrames : 0;
    const uint64_t samples = (uint64_t)kNumPads * frames * 2 * sizeof(float);
    // zlib's worst case for incompressible data is a few bytes per 16 KB.
    return samples + samples / 1000 + compressBound(kKitHeaderSize) + 4096;
}

} // namespace morva

using namespace morva;

bool FileEngine::loadKitFile()
{
    if (!currentFile[0]) return false;
    CheckedKit kit;
    if (!checkKit(*this, currentFile, kit)) return false;
    installKit(*this, kit);
    return true;
}

bool FileEngine::saveKitFile()
{
    ByteBlock header;
    if (!header.allocate(kKitHeaderSize))
    {
        report("\n out of memory!!");
        setParameter(kMsgSaveError, 1.f);
        return false;
    }
    RecordValues v;
    v.version = kFormatVersion;
    v.sampleRate = engineRate;
    v.tempo = storedTempo(*this);
    v.embedded = 1;
    const int64_t total = takeSampleCounts(*this, v);
    writeRecord(kitHeaderTable(), header.get(), *this, v);
    // The reader gives a pad's path this system's separators: the file holds
    // them so, and reads back to the same bytes.
    for (int p = 0; p < kNumPads; ++p)
        if (padHasSample[p])
            os::toNativeSeparators(reinterpret_cast<char*>(header.get()) + 68 + kPathLength * p);

    ByteBlock samples, z1, z2;
    bool ok = deflateInto(header.get(), kKitHeaderSize, Z_DEFAULT_COMPRESSION, z1);
    if (ok && total > 0)
    {
        ok = samples.allocate((size_t)total * 2 * sizeof(float), false);
        float* out = reinterpret_cast<float*>(samples.get());
        for (int p = 0; ok && p < kNumPads; ++p)
        {
            const size_t n = (size_t)v.sourceFrames[p];
            if (n == 0) continue;
            std::memcpy(out, sourceBuffers[p].left, n * sizeof(float));
            std::memcpy(out + n, sourceBuffers[p].right, n * sizeof(float));
            out += 2 * n;
        }
        ok = ok && deflateInto(samples.get(), samples.size, sampleBlockLevel(samples), z2);
    }
    if (!ok || z1.size > UINT32_MAX)
    {
        report("\n MORVA: the kit could not be compressed (out of memory)");
        setParameter(kMsgSaveError, 1.f);
        return false;
    }
    uint8_t trailer[4];
    writeLe32(trailer, (uint32_t)z1.size);
    const FilePart parts[3] = {{z1.get(), z1.size}, {z2.get(), z2.size}, {trailer, 4}};
    if (!writeFileReplacing(currentFile, parts, 3))
    {
        report("\n MORVA: cannot write the kit file %s", currentFile);
        setParameter(kMsgSaveError, 1.f);
        return false;
    }
    return true;
}
