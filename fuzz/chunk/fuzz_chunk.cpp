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
