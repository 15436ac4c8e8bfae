// Hands arbitrary bytes to setChunk, as a host may: raw chunks, and patches
// over a good state record (so that the reader's fields see damaged values
// behind a stream that inflates). Any crash, sanitizer report or leak is a
// finding; so is a refused chunk that changed the engine, a restored state
// with a value the engine cannot use, output that is not finite, or a
// restored state that does not store and restore again.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/TessiberEdit.h"
#include "files/FileWorker.h"
#include "fuzz/chunk/ChunkFuzzCommon.h"

using namespace morva;
using namespace morva::fuzz;

namespace
{

Bytes baseRecord, baseSamples;
std::vector<uint8_t> snapshot;

void take(const MorvaState& s, std::vector<uint8_t>& into)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&s);
    into.assign(b, b + sizeof(MorvaState));
}

bool unchanged(const MorvaState& s)
{
    return std::memcmp(snapshot.data(), &s, sizeof(MorvaState)) == 0;
}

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

void checkSafe(const MorvaDSP& d)
{
    require(d.loading == 0);
    require(d.dynamicsKeyPad >= -1 && d.dynamicsKeyPad < kNumPads);
    for (int p = 0; p < kNumPads; ++p)
    {
        require(d.padChain[p] >= 0 && d.padChain[p] < kNumChains);
        require(d.padPattern[p] >= 0 && d.padPattern[p] < kNumPatternsPerChain);
        require(d.padQueuedPattern[p] >= 0 && d.padQueuedPattern[p] < kNumPatternsPerChain);
        require(d.outputPair[p] >= 0 && d.outputPair[p] <= 14 && d.outputPair[p] % 2 == 0);
        require(d.padFileIndex[p] >= 0 && d.padFileIndex[p] < kMaxPadFiles);
        require(d.padFileCount[p] >= 0 && d.padFileCount[p] <= kMaxPadFiles);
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TessiberEdit& e = engine();
    buildBaseState(e);
    const Bytes base = takeChunk(e);
    baseRecord = recordOf(base);
    baseSamples = samplesOf(base);
    require(!baseRecord.empty() && !baseSamples.empty());
    take(e, snapshot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes chunk = chunkFromInput(data, size, baseRecord, baseSamples);
    if (chunk.empty()) return 0;
    TessiberEdit& e = engine();
    const VstInt32 result = e.setChunk(chunk.data(), (VstInt32)chunk.size(), false);
    if (result != 0 || chunk.size() < 40)
    {
        require(result <= 0);
        require(unchanged(e)); // a chunk that is not taken changes nothing
        return 0;
    }
    // Loads by path would open whatever file a chunk names: not here.
    auto* worker = static_cast<FileWorker*>(e.getWorker());
    worker->sampleListRequests = {};
    worker->sampleLoadRequests = {};

    checkSafe(e);
    playAllPads(e);
    const Bytes again = takeChunk(e);
    require(!again.empty());
    require(e.setChunk(const_cast<uint8_t*>(again.data()), (VstInt32)again.size(), false) == 0);
    worker->sampleListRequests = {};
    worker->sampleLoadRequests = {};
    checkSafe(e);
    take(e, snapshot);
    return 0;
}
