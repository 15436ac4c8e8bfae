// Writes a seed corpus for fuzz_chunk into the folder given as argument:
// chunks of the base state with and without sample data, in older versions,
// without a trailer, and patch inputs over the base record.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/TessiberEdit.h"
#include "files/StateChunk.h"
#include "fuzz/chunk/ChunkFuzzCommon.h"

using namespace morva;
using namespace morva::fuzz;

namespace
{

void write(const std::string& dir, const char* name, uint8_t form, const Bytes& body)
{
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fputc(form, f);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
}

Bytes withVersion(const Bytes& record, const Bytes& samples, float version)
{
    Bytes r = record;
    std::memcpy(r.data() + 512, &version, 4);
    Bytes chunk = deflateBytes(r.data(), r.size());
    const uint32_t z1 = (uint32_t)chunk.size();
    const Bytes z2 = deflateBytes(samples.data(), samples.size());
    chunk.insert(chunk.end(), z2.begin(), z2.end());
    for (int i = 0; i < 4; ++i)
        chunk.push_back((uint8_t)(z1 >> (8 * i)));
    return chunk;
}

// One patch: 3 bytes offset, 4 bytes value.
void patch(Bytes& b, uint32_t offset, const void* value)
{
    for (int i = 0; i < 3; ++i)
        b.push_back((uint8_t)(offset >> (8 * i)));
    const uint8_t* v = static_cast<const uint8_t*>(value);
    b.insert(b.end(), v, v + 4);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    TessiberEdit& e = engine();
    buildBaseState(e);
    const Bytes embedded = takeChunk(e);
    const Bytes record = recordOf(embedded);
    const Bytes samples = samplesOf(embedded);
    e.saveWaveDataInPreset = 0;
    const Bytes byPath = takeChunk(e);

    write(dir, "embedded", 0, embedded);
    write(dir, "by-path", 0, byPath);
    write(dir, "no-trailer", 0, Bytes(embedded.begin(), embedded.end() - 4));
    const float versions[] = {1.0f, 1.1f, 1.16f, 1.4f, 1.5f, 1.52f};
    for (float v : versions)
    {
        const std::string name = "version-" + std::to_string(v);
        write(dir, name.c_str(), 0, withVersion(record, samples, v));
    }

    // Patch inputs: a few values the reader must make safe.
    const int32_t minusOne = -1, huge = 0x7FFFFFFF;
    const float nan = std::nanf(""), old = 1.3f;
    Bytes p1, p2, p3;
    patch(p1, 34680, &huge);          // pad 0's frames
    patch(p1, 7892, &minusOne);       // pad 0's play length
    patch(p2, 28117, &huge);          // current chains
    patch(p2, 6956, &huge);           // output pair
    patch(p2, 35056 + 1160, &huge);   // a pattern's length
    patch(p3, 512, &old);             // an older version
    patch(p3, 2648, &nan);            // master volume
    patch(p3, 28392 + 44, &minusOne); // LFO shape
    write(dir, "patch-counts", 1 | 2, p1);
    write(dir, "patch-indexes", 1, p2);
    write(dir, "patch-old", 1 | 2 | 4, p3);
    std::printf("seeds written to %s\n", dir.c_str());
    return 0;
}
