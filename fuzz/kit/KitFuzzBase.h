// The kit fuzzer's base file and input forms (shared with its seed writer).
#pragma once

#include <zlib.h>

#include "files/StateRecord.h"
#include "fuzz/UserFileFuzz.h"

namespace morva::fuzz
{

struct KitBase
{
    Bytes header;  // inflated
    Bytes samples; // the inflated sample block
};

// Empty on failure, which includes a stream that inflates to more than `limit` bytes, since
// uncompress never writes past the buffer.
inline Bytes inflateWhole(const uint8_t* data, size_t size, size_t limit)
{
    Bytes out(limit);
    uLongf n = (uLongf)out.size();
    if (uncompress(out.data(), &n, data, (uLong)size) != Z_OK) return {};
    out.resize(n);
    return out;
}

// Saves the engine's kit at `path` and takes it apart.
inline bool makeKitBase(TessiberEdit& e, const std::string& path, KitBase& base)
{
    setFuzzCurrentFile(e, path);
    if (!e.saveKitFile()) return false;
    const Bytes file = readFuzzFile(path);
    if (file.size() < 8) return false;
    uint32_t t;
    std::memcpy(&t, file.data() + file.size() - 4, 4);
    // The last 4 bytes hold the header stream's packed length. With 1000 bytes and t = 300, the
    // header is bytes 0 to 299 and the samples 300 to 995.
    base.header = inflateWhole(file.data(), t, kKitHeaderSize);
    base.samples = inflateWhole(file.data() + t, file.size() - 4 - t, 64u << 20);
    // The limit alone lets a shorter header through, so its exact size is checked here.
    return base.header.size() == (size_t)kKitHeaderSize && !base.samples.empty();
}

// Without samples the trailer is still written, and then holds the length of the only stream.
inline Bytes packKit(const Bytes& header, const Bytes* samples)
{
    Bytes file = deflateBytes(header.data(), header.size());
    const uint32_t z1 = (uint32_t)file.size();
    if (samples)
    {
        const Bytes z2 = deflateBytes(samples->data(), samples->size());
        file.insert(file.end(), z2.begin(), z2.end());
    }
    for (int i = 0; i < 4; ++i)
        file.push_back((uint8_t)(z1 >> (8 * i)));
    return file;
}

// Reads data[0] at once, so the caller must pass at least one byte.
inline Bytes kitFileFromInput(const uint8_t* data, size_t size, const KitBase& base)
{
    const uint8_t form = data[0];
    if (!(form & 1)) return Bytes(data + 1, data + size);
    Bytes file =
        packKit(patchedRecord(data, size, base.header), (form & 2) ? nullptr : &base.samples);
    if ((form & 4) && size >= 3)
    {
        // The modulus keeps the cut between 0 and the full length: bytes 0x34 0x12 give 4660,
        // which cuts a 4000-byte file at 4660 % 4001 = 659.
        const size_t cut =
            ((size_t)data[size - 2] | (size_t)data[size - 1] << 8) % (file.size() + 1);
        file.resize(cut);
    }
    return file;
}

} // namespace morva::fuzz
