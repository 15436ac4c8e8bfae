// FileEngine::restoreChunk and FileEngine::storeChunk: the host state chunk.
#include "files/StateChunk.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/TextFormat.h"
#include "files/ChunkCheck.h"
#include "files/FileEngine.h"
#include "files/FileIo.h"
#include "files/SampleImport.h"
#include "state/ParamIndex.h"

namespace morva
{

namespace
{

constexpr int32_t kNumInstanceNumbers = 64;
constexpr double kTempoNotSeen = 6.6565; // the engine's "no host tempo yet" mark

// Shared by every instance in the process; a number once taken stays taken.
uint8_t gInstanceTaken[kNumInstanceNumbers];

template <class T> using HeapBlock = std::unique_ptr<T, FreeDeleter>;

// The trailer's Z1 length when it is one: within (0, limit) and inside the
// data before it. 0 when the chunk is one stream.
size_t recordStreamLength(const uint8_t* chunk, size_t size)
{
    if (size < 4) return 0;
    const uint32_t t = readLe32(chunk + size - 4);
    return (t > 0 && t < kChunkTrailerLimit && t <= size - 4) ? t : 0;
}

void claimInstanceNumber(FileEngine& d, int32_t stored)
{
    if (!d.firstChunk) return;
    d.firstChunk = 0;
    int32_t n = -1;
    if (stored >= 0 && stored < kNumInstanceNumbers && !gInstanceTaken[stored])
        n = stored;
    else
        for (int32_t k = 1; k < kNumInstanceNumbers && n < 0; ++k)
            if (!gInstanceTaken[k]) n = k;
    if (n < 0) return; // every number taken: the instance keeps its own
    d.instanceNumber = n;
    gInstanceTaken[n] = 1;
}

// a (at most its first `aMax` characters) followed by b, cut to size - 1.
void joinCut(char* to, size_t size, const char* a, size_t aMax, const char* b)
{
    size_t n = 0;
    for (size_t i = 0; i < aMax && a[i] && n + 1 < size; ++i)
        to[n++] = a[i];
    for (size_t i = 0; b[i] && n + 1 < size; ++i)
        to[n++] = b[i];
    to[n] = 0;
}

// The pads' sample data (Z2, inflated and checked) into the source buffers,
// each pad rendered after its data arrived. `stored` are the frame counts the
// block holds per pad; a pad's buffer takes at most what it can hold.
void restoreSampleData(FileEngine& d, const CheckedChunk& checked)
{
    const int64_t* stored = checked.storedFrames;
    if (checked.tooLarge)
    {
        report("\n MORVA CHUNK READ: the embedded wavedata of %lld frames is larger than the pad "
               "buffers allow (%i frames a pad); the samples are not loaded, PLEASE RAISE BUFFER "
               "SIZE IN PREFS",
               (long long)checked.totalFrames, (int)d.maxBufferFrames);
        return;
    }
    if (checked.missingSamples) report("\n MORVA CHUNK READ: error parsing embedded wavedata");
    if (!checked.samples) return;
    const float* block = checked.samples.get();

    int64_t base = 0;
    EngineWorker* w = d.getWorker();
    for (int p = 0; p < kNumPads; ++p)
    {
        StereoBufferPair& pair = d.sourceBuffers[p];
        int64_t n = stored[p];
        if (n > d.padSourceFrames[p]) n = d.padSourceFrames[p];
        if (n > pair.capacity) n = pair.capacity;
        if (n > 0 && pair.left && pair.right)
        {
            // A host's bytes may hold any floats: the pads keep samples the way
            // every loader does (-1..1, NaN as silence).
            const float* l = block + base;
            const float* r = block + base + stored[p];
            for (int64_t i = 0; i < n; ++i)
            {
                pair.left[i] = clampSample(l[i]);
                pair.right[i] = clampSample(r[i]);
            }
        }
        base += 2 * stored[p];
        // Pads stored without a sample keep their silent buffers and their flag.
        if (d.padHasSample[p] && w) w->renderPreCalc(p, 100);
    }
}

// What the render loop carries from block to block (glides, the dynamics'
// follower, envelopes and tails, counters): a restored state starts it
// afresh, so that the same chunk always sounds the same, whatever played before.
void settleRunningState(FileEngine& d)
{
    d.masterGain = 0.9985f;
    d.dynGain = 1.0f;
    d.dynFollower = 0.f;
    d.controlCounter = 0;
    d.barSampleCounter = 0;
    d.clickCountdown = 0;
    d.sampleL = d.sampleR = 0.f;
    for (int p = 0; p < kNumPads; ++p)
    {
        d.stopVoice(p);
        d.volSmoothed[p] = d.volCubed[p];
        d.panSmoothed[p] = d.padPan[p];
        d.sendSmoothed[p] = 0.f;
        d.dryFade[p] = 1.0f;
        d.envLevel[p] = d.envPrevLevel[p] = 0.f;
        d.envDecayLevel[p] = d.envReleaseLevel[p] = 0.f;
        d.prevVelocity[p] = d.voiceVelocity[p] = 0.f;
        d.cutoffCurrent[p] = d.cutoffTarget[p];
    }
    for (StateVariableFilter& f : d.padFilters)
    {
        f.initForEngine();
        f.setCoefficients(5550.f, 0.15f, d.engineRate);
        for (int i = 0; i < 32; ++i)
            f.tick(0.f);
    }
}

// Everything after the record was found good: the engine is rebuilt from it.
void restoreState(FileEngine& d, const CheckedChunk& checked)
{
    const uint8_t* rec = checked.record.get();
    const RecordTable& table = stateRecordTable();

    std::memset(d.padPaths, 0, sizeof d.padPaths);
    d.loading = 1;
    d.clearAllSamples();
    d.resetPlayState();

    claimInstanceNumber(d, (int32_t)readLe32(rec + kStateOffsetInstance));

    // The MIDI-out maps stay the user's own unless presets may bring theirs.
    static_assert(sizeof d.midiOutNoteGrid == sizeof(int32_t) * 256);
    int32_t notes[16][kNumPads], controllers[16][kNumPads];
    std::memcpy(notes, d.midiOutNoteGrid, sizeof notes);
    std::memcpy(controllers, d.midiOutCcGrid, sizeof controllers);
    d.initKit();
    if (!d.loadMidiMappingFromPreset)
    {
        std::memcpy(d.midiOutNoteGrid, notes, sizeof notes);
        std::memcpy(d.midiOutCcGrid, controllers, sizeof controllers);
    }

    // The fields.
    RecordValues v;
    v.midiMapping = d.loadMidiMappingFromPreset != 0;
    for (int p = 0; p < kNumPads; ++p)
        d.resetPreCalcSettings(p);
    readRecord(table, 0, rec, d, v);
    v.ratio = d.engineRate / v.sampleRate;
    readRecord(table, 1, rec, d, v);
    const float version = v.version;
    const bool embedded = v.embedded != 0;
    const bool foreign = v.foreign != 0;
    const int32_t maxFrames = d.maxBufferFrames;
    EngineWorker* w = d.getWorker();

    d.setParameter(kParamMasterVolume, d.masterVolume);

    for (int p = kNumPads - 1; p >= 0; --p)
    {
        if (version > 1.14f)
        {
            d.updateLfoActive(p);
            d.updateLfoRate(p);
        }
        upgradePreCalc(d.padPreCalc[p], version);
        if (version >= 1.51f)
        {
            d.updateLfoActive(p);
            d.updateLfoRate(p);
        }
    }

    if (!(version > 1.4f))
        for (int p = 0; p < kNumPads; ++p)
            for (int c = 0; c < kNumChains; ++c)
                FileEngine::showNumberBox(
                    "somethign went strangely wrong loading the pattern data, error is", 51121);
    if (version < 1.53f)
        for (auto& pad : d.patternBank.records)
            for (auto& chain : pad)
                for (PatternRecord& r : chain)
                    for (float& x : r.lanes[kLanePitch])
                        x = upgradePitchLaneValue(x);

    d.setParameter(kParamCompThreshold, d.compThreshold);
    d.setParameter(kParamCompRatio, d.compRatio);
    d.setParameter(kParamCompAttack, d.compAttack);
    d.setParameter(kParamCompRelease, d.compRelease);
    d.viewAll = v.viewAll != 0.f;
    d.setParameter(kParamViewAll, v.viewAll);

    // Play lengths within the buffers.
    for (int p = 0; p < kNumPads; ++p)
    {
        int32_t& length = v.playLength[p];
        length = fitToBuffers(length, maxFrames, "616-03");
        if (length < 1) length = 1;
    }

    for (int p = 0; p < kNumPads; ++p)
    {
        d.setParameter(kParamFilterModMode + p, d.padFilterModMode[p]);
        d.padPattern[p] = 0;
        d.setParameter(kParamFine + p, d.padFine[p]);
        d.setParameter(kParamPitch + p, d.padPitch[p]);
    }

    for (int p = 0; p < kNumPads; ++p)
    {
        char* path = d.padPaths[p];
        d.lane4Semitones[p] = 0;
        if (foreign && path[0])
        {
            d.remapLegacySamplePath(path, p);
            path[kPathLength - 1] = 0;
            for (char* c = path; *c; ++c)
                if (*c == '/') *c = '\\';
        }
        if (d.padHasSample[p] && !path[0]) std::strcpy(path, "unknown sample");

        restorePadSound(d, p, version);

        if (d.padHasSample[p])
        {
            if (embedded && std::strncmp(path, "/PLOMDISC4b", 11) == 0)
            {
                char folder[kPathLength + 16];
                char rebuilt[kPathLength];
                joinCut(folder, sizeof folder, d.contentFolders[6], kPathLength, "plomdisc/");
                joinCut(rebuilt, sizeof rebuilt, folder, sizeof folder, path + 12);
                std::memcpy(path, rebuilt, kPathLength);
            }
            d.padFileLists.clear(p, 1);
            if (w) w->queueSampleListing(path, 0, p);
            if (embedded && foreign) d.padFileIndex[p] = 0;
            if (!embedded && w) w->queueSampleLoad(path, kLoadValueChunk, p);
            d.stopVoice(p);
        }
    }

    d.setParameter(kParamRepeatOut, d.getParameter(kParamRepeatOut));

    d.anySolo = 0;
    for (int p = 0; p < kNumPads; ++p)
        if (d.padSolo[p]) d.anySolo = 1;

    if (version > 1.1f)
    {
        d.setParameter(kCmdGrooveType, (float)d.grooveType);
        d.setParameter(kParamShuffle, d.shuffle);
        d.setParameter(kParamRepeatSend, d.repeatSendLevel);
        d.setParameter(kParamRepeatTriplet, d.repeatTripletValue);
        d.setParameter(kParamRepeatDotted, d.repeatDottedValue);
    }
    else
        report("\n really oldpreset? says %f", (double)version);

    // The lengths the envelope values are fractions of: a pad stored by path
    // keeps them too, so that its later load takes its stored lengths again.
    for (int p = 0; p < kNumPads; ++p)
    {
        if (!d.padHasSample[p]) continue;
        const int32_t length = v.playLength[p];
        // A pad loaded later by path renders with the play length it had,
        // so that its slice points keep their places.
        if (!embedded) d.resizePlayBuffer(p, length);
        d.padSampleLength[p] = length > 100 ? (float)length : 100.f;
        cutEnvelopesToRange(d, p);
        if (embedded)
        {
            d.padSavedTempo[p] = v.tempo;
            d.padEndFrame[p] = length;
        }
    }

    if (embedded)
    {
        if (d.standalone) d.setParameterAutomated(kParamInternalTempo, v.tempo);
        int64_t stored[kNumPads];
        for (int p = 0; p < kNumPads; ++p)
        {
            int32_t length = v.playLength[p];
            int32_t frames = v.sourceFrames[p];
            if (version < 1.17f) length = frames; // kind 0, rate and frames as stored
            stored[p] = frames > 0 ? frames : 0;
            if (length < 1) length = 1;
            d.resizePlayBuffer(p, length);
            if (d.padSampleKind[p] == kSampleKindRex) d.padLoopMode[p] = kSampleKindRex;
            frames = fitToBuffers(frames, maxFrames, "616-02");
            if (frames < 0) frames = 0;
            d.resizeSourceBuffer(p, frames, 102);
            d.padSourceFrames[p] = frames;
        }
        (void)stored;
        restoreSampleData(d, checked);
    }

    for (int p = 0; p < kNumPads; ++p)
    {
        if (d.padSampleKind[p] == kSampleKindRex) d.padLoopMode[p] = kSampleKindRex;
        if (d.isLoopPad(p)) d.padTempoSeen[p] = d.padSavedTempo[p];
    }

    for (int p = 0; p < kNumPads; ++p)
    {
        d.padPattern[p] = d.padQueuedPattern[p];
        const int32_t chain = d.padChain[p] >= 0 && d.padChain[p] < kNumChains ? d.padChain[p] : 0;
        d.chainCurrentPattern[chain][p] = (uint8_t)d.padPattern[p];
        if (p == d.selectedPad)
            d.setParameter(kMsgRefresh, 0.99f);
        else if (v.viewAll > 0.f)
            d.setParameter(kMsgRefresh, 10.f);
        d.updatePatternFlags(p);
    }

    settleRunningState(d);
    d.setParameter(kMsgRefresh, 1.0f);
    d.loading = 0;
}

// The engine's chunk buffer holds at least `bytes`; false when it cannot.
bool reserveChunk(MorvaState::ChunkBuffer& b, size_t bytes)
{
    if (b.capacity >= bytes) return true;
    void* grown = std::realloc(b.data, bytes);
    if (!grown)
    {
        report("\n out of memory!!");
        return false;
    }
    b.data = static_cast<uint8_t*>(grown);
    b.capacity = bytes;
    return true;
}

// Appends the sample data (pads 0..15, left then right) as one zlib stream
// at `at` in the chunk buffer; the stream's length, or -1.
int64_t appendSampleData(FileEngine& d, const RecordValues& v, size_t at)
{
    MorvaState::ChunkBuffer& out = d.chunkBuffer;
    z_stream zs{};
    if (deflateInit(&zs, 1) != Z_OK) return -1;
    int64_t bytes = 0;
    for (int p = 0; p < kNumPads; ++p)
        bytes += 8 * (int64_t)v.sourceFrames[p];
    size_t room = (size_t)deflateBound(&zs, (uLong)bytes) + 4;
    bool ok = reserveChunk(out, at + room);
    size_t written = 0;
    auto pump = [&](const float* data, size_t count, int flush)
    {
        const uint8_t* next = reinterpret_cast<const uint8_t*>(data);
        size_t left = count * sizeof(float);
        int rc = Z_OK;
        do
        {
            if (out.capacity - at - written < 64 && !reserveChunk(out, out.capacity * 2))
                return false;
            const size_t step = left < (1u << 30) ? left : (1u << 30);
            zs.next_in = const_cast<Bytef*>(next);
            zs.avail_in = (uInt)step;
            const size_t space = out.capacity - at - written;
            zs.next_out = out.data + at + written;
            zs.avail_out = (uInt)(space < (1u << 30) ? space : (1u << 30));
            const uInt before = zs.avail_out;
            rc = deflate(&zs, left == step ? flush : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR) return false;
            written += before - zs.avail_out;
            const size_t used = step - zs.avail_in;
            next += used;
            left -= used;
        } while (left > 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        return true;
    };
    for (int p = 0; p < kNumPads && ok; ++p)
    {
        const StereoBufferPair& pair = d.sourceBuffers[p];
        const size_t n = (size_t)v.sourceFrames[p];
        if (n == 0) continue;
        ok = pump(pair.left, n, Z_NO_FLUSH) && pump(pair.right, n, Z_NO_FLUSH);
    }
    if (ok) ok = pump(nullptr, 0, Z_FINISH);
    deflateEnd(&zs);
    return ok ? (int64_t)written : -1;
}

} // namespace

float storedTempo(const FileEngine& d)
{
    if (d.standalone) return d.internalTempo;
    if (d.hostTempo >= 1.0 && d.hostTempo < 1000.0 && d.hostTempo != kTempoNotSeen)
        return (float)d.hostTempo;
    for (int p = 0; p < kNumPads; ++p)
        if (d.padHasSample[p] && d.padSavedTempo[p] > 0.f) return d.padSavedTempo[p];
    return d.internalTempo;
}

int64_t takeSampleCounts(const FileEngine& d, RecordValues& v)
{
    int64_t total = 0;
    for (int p = 0; p < kNumPads; ++p)
    {
        const StereoBufferPair& pair = d.sourceBuffers[p];
        int32_t frames = d.padSourceFrames[p];
        if (frames > pair.capacity) frames = pair.capacity;
        if (frames < 0 || !pair.left || !pair.right) frames = 0;
        v.playLength[p] = d.padPlayLength[p];
        v.sourceFrames[p] = frames;
        total += frames;
    }
    return total;
}

void restorePadSound(FileEngine& d, int32_t p, float version)
{
    d.setParameter(kParamVolume + p, d.padVol[p]);
    d.setParameter(kParamCutoff + p, d.padCut[p]);
    d.setParameter(kParamResonance + p, d.padReso[p]);
    d.setParameter(kParamPan + p, d.padPan[p]);
    d.updateFilterMode(p);
    const float u = 1.f - d.padFilterSmooth[p];
    d.cutoffSmoothing[p] = (1.f - u * u * u) * 0.998f;
    if (version > 1.13f) d.padTimingOffset[p] = (double)d.padTimingValue[p] * 0.5 - 0.25;
    d.padGroupValue[p] = version > 1.21f ? (float)d.padGroupNumber[p] / 8.99f : 0.f;
}

int32_t fitToBuffers(int32_t frames, int32_t maxFrames, const char* code)
{
    if (frames <= maxFrames) return frames;
    report("\n MORVA err %s: saved wave buffer %i is too long for allocation, PLEASE RAISE BUFFER "
           "SIZE IN PREFS or lower your samplerate in host: %i ",
           code, (int)frames, (int)maxFrames);
    while (frames > maxFrames)
        frames /= 2;
    return frames;
}

void cutEnvelopesToRange(FileEngine& d, int32_t p)
{
    const int32_t limit = truncToInt(d.padSampleLength[p]);
    for (int32_t* e : {&d.padAttack[p], &d.padDecay[p], &d.padHold[p], &d.padRelease[p]})
        if ((float)*e > d.padSampleLength[p]) *e = limit;
}

int inflateStateRecord(const uint8_t* chunk, size_t size, uint8_t* record, size_t* inflated,
                       size_t* recordBytes)
{
    std::memset(record, 0, kStateRecordSize);
    if (inflated) *inflated = 0;
    if (recordBytes) *recordBytes = 0;
    if (!chunk || size < 4) return Z_DATA_ERROR;
    const size_t z1 = recordStreamLength(chunk, size);
    const size_t source = z1 ? z1 : size;
    if (recordBytes) *recordBytes = source;
    uLongf out = kStateRecordSize;
    int rc = uncompress(record, &out, chunk, (uLong)source);
    if (inflated) *inflated = out;
    // A longer stream leaves the record holding its first bytes.
    if (rc == Z_BUF_ERROR && out == (uLongf)kStateRecordSize) rc = Z_OK;
    return rc;
}

bool isStateRecord(const uint8_t* record, size_t inflated)
{
    if (inflated < (size_t)kStateOffsetVersion + 4) return false;
    float version;
    std::memcpy(&version, record + kStateOffsetVersion, sizeof version);
    return std::isfinite(version) && version >= kMinStoredVersion && version <= kMaxStoredVersion;
}

bool instanceNumberTaken(int32_t number)
{
    return number >= 0 && number < kNumInstanceNumbers && gInstanceTaken[number];
}

} // namespace morva

using namespace morva;

VstInt32 FileEngine::restoreChunk(void* data, VstInt32 byteSize)
{
    if (!data || byteSize < kMinChunkBytes) return 0;
    const uint8_t* chunk = static_cast<const uint8_t*>(data);
    const size_t size = (size_t)byteSize;

    // Everything is read and checked before the current state is touched:
    // a damaged chunk is refused as a whole and the state stays as it was.
    CheckedChunk checked;
    const int rc = checkChunk(chunk, size, maxBufferFrames, checked);
    if (rc == Z_MEM_ERROR)
    {
        report("\n out of memory!!");
        return rc;
    }
    if (rc != Z_OK && checked.inflated >= (size_t)kStateOffsetVersion + 4 &&
        isStateRecord(checked.record.get(), checked.inflated) && checked.embedded)
    {
        report("\n MORVA CHUNK READ: error parsing embedded wavedata, the chunk is not loaded");
        return rc;
    }
    if (rc != Z_OK && checked.inflated > 0 &&
        !isStateRecord(checked.record.get(), checked.inflated))
    {
        report("\n MORVA - the chunk holds no state record, nothing is loaded");
        return Z_DATA_ERROR;
    }
    if (rc != Z_OK)
    {
        report("\n MORVA - error opening preset! error code: %i", rc);
        if (byteSize > 1000 && rc < Z_BUF_ERROR)
            report("\n MORVA - decompress error loading chunk! error: %i with bytesize: %i", rc,
                   (int)byteSize);
        else
            report("\n MORVA decompress error loading CHUNK! %i", rc);
        return rc;
    }

    EngineEdit edit(gate);
    restoreState(*this, checked);
    return 0;
}

namespace
{

// The record of the current state, written at a block boundary of the audio
// thread (or under a hold when it stands), so that it is one consistent state.
struct RecordSnapshot
{
    FileEngine* d;
    uint8_t* record;
    RecordValues v;
    bool noSamples; // the record of a chunk without its sample block
};

void takeRecordSnapshot(void* context)
{
    RecordSnapshot& s = *static_cast<RecordSnapshot*>(context);
    FileEngine& d = *s.d;
    RecordValues& v = s.v;
    v.version = kFormatVersion;
    v.sampleRate = d.engineRate;
    v.tempo = storedTempo(d);
    v.viewAll = d.viewAll ? 1.f : 0.f;
    v.embedded = d.saveWaveDataInPreset && !s.noSamples ? 1 : 0;
    v.instanceNumber = d.instanceNumber;
    const int64_t sampleBytes = 8 * takeSampleCounts(d, v);
    // The size a host is told is a 32-bit count.
    if (v.embedded && sampleBytes > 0x40000000) v.embedded = 2; // reported by the caller
    std::memset(s.record, 0, kStateRecordSize);
    writeRecord(stateRecordTable(), s.record, d, v);
}

} // namespace

VstInt32 FileEngine::storeChunk(void** data)
{
    if (!data) return 0;
    *data = nullptr;
    // One chunk at a time, and no writer meanwhile (the audio thread plays on).
    std::lock_guard<std::recursive_mutex> one(gate.editLock());
    HeapBlock<uint8_t> record(static_cast<uint8_t*>(std::malloc(kStateRecordSize)));
    const uLong bound = compressBound(kStateRecordSize);
    HeapBlock<uint8_t> packed(static_cast<uint8_t*>(std::malloc(bound)));
    if (!record || !packed)
    {
        report("\n out of memory!!");
        return 0;
    }

    RecordSnapshot snapshot{this, record.get(), {}, false};
    auto take = [&]
    {
        snapshot.v = RecordValues{};
        if (gate.onAudioThread())
            takeRecordSnapshot(&snapshot);
        else
            gate.runAtBlockStart(&takeRecordSnapshot, &snapshot);
    };
    take();
    RecordValues& v = snapshot.v;
    auto withoutSamples = [&]
    {
        snapshot.noSamples = true;
        take();
    };
    if (v.embedded == 2)
    {
        int64_t sampleBytes = 0;
        for (int p = 0; p < kNumPads; ++p)
            sampleBytes += 8 * (int64_t)v.sourceFrames[p];
        report("\n MORVA: the samples are too large to store with the state (%lld bytes); the "
               "pads keep their paths only",
               (long long)sampleBytes);
        withoutSamples();
    }

    uLongf z1 = 0;
    auto pack = [&](int level)
    {
        z1 = bound;
        return compress2(packed.get(), &z1, record.get(), kStateRecordSize, level) == Z_OK;
    };
    // The trailer can only point at a sample block that starts below 1 MB.
    bool ok = pack(1);
    if (ok && z1 >= kChunkTrailerLimit) ok = pack(Z_BEST_COMPRESSION);
    if (ok && z1 >= kChunkTrailerLimit && v.embedded)
    {
        report("\n MORVA: the state record is too large to store the samples with it; the pads "
               "keep their paths only");
        withoutSamples();
        ok = pack(Z_BEST_COMPRESSION);
    }
    if (!ok || !reserveChunk(chunkBuffer, (size_t)z1 + 4)) return 0;
    std::memcpy(chunkBuffer.data, packed.get(), z1);
    size_t size = z1;
    if (v.embedded)
    {
        const int64_t z2 = appendSampleData(*this, v, size);
        if (z2 < 0) return 0;
        size += (size_t)z2;
    }
    if (!reserveChunk(chunkBuffer, size + 4)) return 0;
    writeLe32(chunkBuffer.data + size, (uint32_t)z1);
    size += 4;
    chunkBuffer.size = size;
    *data = chunkBuffer.data;
    return (VstInt32)size;
}
