/*
 * Gives the chunk fuzz targets one shared engine, a known base state, and the means to turn fuzz
 * input into chunks and check the engine afterwards. engine() must run before buildBaseState,
 * which writes its sample files into the folder engine() sets up. takeChunk, recordOf and
 * samplesOf split a saved state into its record and its samples, and chunkFromInput joins patched
 * versions of them into a new chunk. checkSafe and playAllPads test the outcome through require,
 * which ends the process at the first broken rule.
 */
#include "fuzz/chunk/ChunkFuzzCommon.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/TessiberEdit.h"
#include "files/FileWorker.h"
#include "files/PrefsFile.h"
#include "files/StateChunk.h"
#include "files/UserFolders.h"
#include "fuzz/FuzzHost.h"

namespace morva::fuzz
{

namespace
{

std::string folder;
FileWorker* theWorker = nullptr;
TessiberEdit* theEngine = nullptr;

void cleanUp()
{
    // The engine goes first because it was built with a pointer to the worker.
    delete theEngine;
    delete theWorker;
    theEngine = nullptr;
    theWorker = nullptr;
    if (!folder.empty())
    {
        char prefs[256];
        getPrefsFilePath(prefs);
        std::remove(prefs);
        for (const char* f : {"/base0.wav", "/base1.wav"})
            std::remove((folder + f).c_str());
    }
}

// Writes the low 16 bits, low byte first, whatever the byte order of the machine; put32 builds on
// it, so 44100 (0xAC44) becomes 44 AC 00 00.
void put16(Bytes& b, uint32_t v)
{
    b.push_back((uint8_t)v), b.push_back((uint8_t)(v >> 8));
}
void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF), put16(b, v >> 16);
}

// A short 16-bit WAV file of a decaying tone.
void writeWav(const std::string& path, int channels, int frames, float hz)
{
    Bytes b;
    const uint32_t data = (uint32_t)(frames * channels * 2);
    for (char c : std::string("RIFF"))
        b.push_back((uint8_t)c);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data header make 36. With 900 stereo frames the data is 3600 bytes and this
    // field 3636.
    put32(b, 36 + data);
    for (char c : std::string("WAVEfmt "))
        b.push_back((uint8_t)c);
    put32(b, 16);
    put16(b, 1);
    put16(b, (uint32_t)channels);
    put32(b, 44100);
    put32(b, 44100u * (uint32_t)channels * 2);
    put16(b, (uint32_t)channels * 2);
    put16(b, 16);
    for (char c : std::string("data"))
        b.push_back((uint8_t)c);
    put32(b, data);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const double v = std::sin(6.2831853 * hz * i / 44100.0) * std::exp(-i / 800.0);
            // The peak of 20000 stays within 16 bits. The second channel is the first one
            // inverted, so the two sides of a stereo file differ.
            put16(b, (uint32_t)(int16_t)(v * 20000.0 * (c ? -1 : 1)));
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

} // namespace

// Built on first use and kept for the whole process, since a new engine per input would be slow.
// The folder comes first so that its preferences, with their small pad buffers, are in place when
// the engine is constructed.
TessiberEdit& engine()
{
    if (theEngine) return *theEngine;
    folder = useFuzzUserFolder("morva-fuzz-chunk");
    theWorker = new FileWorker();
    theEngine = newFuzzEngine(theWorker);
    std::atexit(cleanUp);
    return *theEngine;
}

// Fills a few pads with differing content, so that a chunk taken from this state has samples,
// settings, patterns and names for patches to hit. Pads 0 and 5 get the stereo file and pad 2 the
// mono one.
void buildBaseState(TessiberEdit& e)
{
    FileWorker& w = *static_cast<FileWorker*>(e.getWorker());
    writeWav(folder + "/base0.wav", 2, 900, 220.f);
    writeWav(folder + "/base1.wav", 1, 500, 880.f);
    e.padMode[5] = 1.f;
    w.loadSampleFile((folder + "/base0.wav").c_str(), 0, 51);
    w.loadSampleFile((folder + "/base1.wav").c_str(), 2, 51);
    w.loadSampleFile((folder + "/base0.wav").c_str(), 5, 51);
    e.setParameter(kParamLfo + kLfoToFilter, 0.8f);
    e.setParameter(kParamAttack, 0.02f);
    // Set before the render below, which is asked for this same pad.
    e.padPreCalc[2].bits = 0.5f;
    w.renderPreCalc(2, 4);
    e.pattern(0, 0, 0).lanes[kLaneLevel][0] = 1.f;
    e.pattern(0, 0, 0).stepTypes[3] = 6;
    e.chainLength[0][0] = 2;
    std::strcpy(e.padNames[0], "Base");
    // Lies inside the 900 frames of the file loaded into this pad.
    e.padSlicePoints[5][3] = 300;
}

// Aborts in every build, unlike assert, which NDEBUG removes; a fuzzer records the abort as a
// crash and keeps the input.
void require(bool ok)
{
    if (!ok) std::abort();
}

bool finite(const float* v, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Checks the values that serve as indexes, lengths or strings, then that the sound settings are
// finite. It only reads the engine, so it can run after any load.
void checkSafe(const MorvaDSP& d)
{
    require(d.loading == 0);
    require(d.dynamicsKeyPad >= -1 && d.dynamicsKeyPad < kNumPads);
    for (int p = 0; p < kNumPads; ++p)
    {
        require(d.padChain[p] >= 0 && d.padChain[p] < kNumChains);
        require(d.padPattern[p] >= 0 && d.padPattern[p] < kNumPatternsPerChain);
        require(d.padQueuedPattern[p] >= 0 && d.padQueuedPattern[p] < kNumPatternsPerChain);
        // Names the first channel of a stereo pair: 0, 2 and so on up to 14, which makes 14 and 15
        // the last pair of the 16 outputs.
        require(d.outputPair[p] >= 0 && d.outputPair[p] <= 14 && d.outputPair[p] % 2 == 0);
        require(d.padFileIndex[p] >= 0 && d.padFileIndex[p] < kMaxPadFiles);
        require(d.padFileCount[p] >= 0 && d.padFileCount[p] <= kMaxPadFiles);
        // A terminator must lie within the array, or string functions would read on past its end.
        require(std::memchr(d.padPaths[p], 0, kPathLength) != nullptr);
        require(std::memchr(d.padNames[p], 0, kPadNameLength) != nullptr);
        require(d.padPlayLength[p] >= kMinBufferFrames &&
                d.padPlayLength[p] <= d.playBuffers[p].capacity);
        require(d.padSourceFrames[p] >= 0 &&
                d.padSourceFrames[p] <= std::max(d.sourceBuffers[p].capacity, kMinBufferFrames));
        require(d.playBuffers[p].capacity <= std::max(d.maxBufferFrames, kMinBufferFrames));
        require(d.sourceBuffers[p].capacity <= std::max(d.maxBufferFrames, kMinBufferFrames));
        for (int c = 0; c < kNumChains; ++c)
        {
            require(d.chainLength[c][p] >= 0 && d.chainLength[c][p] <= kNumPatternsPerChain);
            require(d.chainCurrentPattern[c][p] < kNumPatternsPerChain);
        }
        const LfoRecord& l = d.padLfo[p];
        require(l.shape >= 0 && l.shape <= 6 && l.bpmSync >= 0 && l.bpmSync <= 4);
        // Reads ten floats in a row from delay on, so the check depends on the order of the
        // record's fields; the two calls below do the same with nine.
        require(finite(&l.delay, 10));
        require(finite(&d.padPreCalc[p].pitch, 9) && finite(&d.padPreCalc[p].bendAmount, 9));
    }
    for (const float* v : {d.padVol, d.padCut, d.padReso, d.padPan, d.padPitch, d.padFine,
                           d.padGateValue, d.padSustain, d.padMode, d.padFilterType,
                           d.padFilterSmooth, d.padTimingValue, d.padLoopBpm, d.padSavedTempo})
        require(finite(v, kNumPads));
    require(finite(d.grooveTable, 32));
    require(std::isfinite(d.masterVolume) && std::isfinite(d.shuffle));
}

// Starts each pad through its own input note, then renders three blocks of 512 frames and requires
// finite output. The loop also reads pad p + 1, so it relies on an even kNumPads.
void playAllPads(TessiberEdit& e)
{
    // Two notes per event block: the block's declared array holds two (a
    // longer one would be read past its declared end).
    for (int p = 0; p < kNumPads; p += 2)
    {
        VstMidiEvent notes[2]{};
        VstEvents block{};
        for (int i = 0; i < 2; ++i)
        {
            notes[i].type = kVstMidiType;
            notes[i].byteSize = sizeof notes[i];
            // Staggers the starts within the block: pad 3 begins at frame 21.
            notes[i].deltaFrames = 7 * (p + i);
            notes[i].midiData[0] = (char)0x90;
            notes[i].midiData[1] = (char)(e.padInputNote[p + i] & 0x7F);
            notes[i].midiData[2] = 100;
            block.events[i] = (VstEvent*)&notes[i];
        }
        block.numEvents = 2;
        e.processEvents(&block);
    }
    static std::vector<float> out(16 * 512);
    float* ptrs[16];
    for (int c = 0; c < 16; ++c)
        ptrs[c] = out.data() + 512 * c;
    for (int b = 0; b < 3; ++b)
    {
        e.processReplacing(nullptr, ptrs, 512);
        require(finite(out.data(), out.size()));
    }
}

Bytes takeChunk(TessiberEdit& e)
{
    void* data = nullptr;
    const VstInt32 n = e.getChunk(&data, false);
    if (n <= 0 || !data) return {};
    return Bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
}

Bytes recordOf(const Bytes& chunk)
{
    // The record starts zeroed at its full size, and a failed inflate gives an empty result in its
    // place.
    Bytes record(kStateRecordSize);
    size_t inflated = 0, source = 0;
    if (inflateStateRecord(chunk.data(), chunk.size(), record.data(), &inflated, &source) != Z_OK)
        return {};
    return record;
}

// Expects the deflated record, the deflated samples and a 4-byte trailer with the length of the
// first part. In a chunk of 1000 bytes with a trailer of 300, the samples start at 300 and take
// 696 bytes. A trailer that is zero or leaves no room for samples gives an empty result, as does
// data that inflates beyond 16 MiB.
Bytes samplesOf(const Bytes& chunk)
{
    if (chunk.size() < 8) return {};
    uint32_t z1 = 0;
    std::memcpy(&z1, chunk.data() + chunk.size() - 4, 4);
    if (z1 == 0 || z1 >= chunk.size() - 4) return {};
    Bytes out(16u << 20);
    uLongf n = (uLongf)out.size();
    if (uncompress(out.data(), &n, chunk.data() + z1, (uLong)(chunk.size() - 4 - z1)) != Z_OK)
        return {};
    out.resize(n);
    return out;
}

Bytes deflateBytes(const uint8_t* data, size_t size)
{
    // compressBound gives the worst case, so the buffer cannot be too small; the real length is
    // set afterwards. Level 1 favours speed over size.
    Bytes out(compressBound((uLong)size));
    uLongf n = (uLongf)out.size();
    if (compress2(out.data(), &n, data, (uLong)size, 1) != Z_OK) return {};
    out.resize(n);
    return out;
}

// The low bits of the first byte choose the form: bit 0 patches the base record, bit 1 adds the
// samples, bit 2 writes a zero trailer. A first byte of 3 gives a patched record with samples and
// a true trailer, 7 the same with a zero one. baseRecord must hold kStateRecordSize bytes, because
// the offsets are bounded by that constant and not by its size.
Bytes chunkFromInput(const uint8_t* data, size_t size, const Bytes& baseRecord,
                     const Bytes& baseSamples)
{
    if (size < 1) return {};
    const uint8_t form = data[0];
    if (!(form & 1)) return Bytes(data + 1, data + size);

    Bytes record = baseRecord;
    // Each patch takes 7 bytes and an incomplete one at the end is dropped: 15 bytes of input hold
    // two. Later patches may overwrite earlier ones.
    for (size_t at = 1; at + 7 <= size; at += 7)
    {
        // Taking the remainder by the size less 3 makes the last offset the size less 4, so the
        // four bytes written always end inside the record.
        const uint32_t offset =
            ((uint32_t)data[at] | (uint32_t)data[at + 1] << 8 | (uint32_t)data[at + 2] << 16) %
            (uint32_t)(kStateRecordSize - 3);
        std::memcpy(record.data() + offset, data + at + 3, 4);
    }
    Bytes chunk = deflateBytes(record.data(), record.size());
    const uint32_t z1 = (uint32_t)chunk.size();
    if (form & 2)
    {
        const Bytes z2 = deflateBytes(baseSamples.data(), baseSamples.size());
        chunk.insert(chunk.end(), z2.begin(), z2.end());
    }
    const uint32_t trailer = (form & 4) ? 0 : z1;
    for (int i = 0; i < 4; ++i)
        chunk.push_back((uint8_t)(trailer >> (8 * i)));
    return chunk;
}

} // namespace morva::fuzz
