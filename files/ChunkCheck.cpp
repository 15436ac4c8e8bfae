#include "files/ChunkCheck.h"

#include <zlib.h>

#include <cstring>

#include "files/StateChunk.h"
#include "files/StateRecord.h"

namespace morva
{

namespace
{

uint32_t readLe32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Inflates one zlib stream from the start of `src` to its end. Up to `room`
// bytes go to `dst`; a longer stream is read to its end (and checked) with the
// rest dropped when `longerAllowed`, else it is a failure. The bytes the stream
// holds in all go to `produced`, the bytes it takes of `src` to `consumed`
// (the caller decides what may follow it).
int inflateStream(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t room, bool longerAllowed,
                  size_t* produced, size_t* consumed)
{
    *produced = 0;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return Z_MEM_ERROR;
    zs.next_in = const_cast<Bytef*>(src);
    zs.avail_in = (uInt)srcLen;
    uint8_t sink[4096];
    size_t total = 0;
    int rc = Z_OK;
    while (rc == Z_OK)
    {
        const bool intoDst = total < room;
        const size_t space = intoDst ? room - total : sizeof sink;
        zs.next_out = intoDst ? dst + total : sink;
        zs.avail_out = (uInt)(space < (1u << 30) ? space : (1u << 30));
        const uInt before = zs.avail_out;
        rc = inflate(&zs, Z_NO_FLUSH);
        const size_t got = before - zs.avail_out;
        total += got;
        if (rc == Z_BUF_ERROR || (rc == Z_OK && got == 0 && zs.avail_in == 0))
        {
            rc = Z_DATA_ERROR; // the stream stops before its end: cut short
            break;
        }
        if (!longerAllowed && total > room)
        {
            rc = Z_DATA_ERROR;
            break;
        }
    }
    *consumed = srcLen - zs.avail_in;
    inflateEnd(&zs);
    *produced = total;
    if (rc != Z_STREAM_END) return rc < 0 ? rc : Z_DATA_ERROR;
    return Z_OK;
}

// A stream that must end exactly at the end of `src`.
int inflateWhole(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t room, bool longerAllowed,
                 size_t* produced)
{
    size_t consumed = 0;
    const int rc = inflateStream(src, srcLen, dst, room, longerAllowed, produced, &consumed);
    if (rc != Z_OK) return rc;
    return consumed == srcLen ? Z_OK : Z_DATA_ERROR; // bytes after the stream's end
}

int32_t recordInt(const uint8_t* rec, size_t offset)
{
    int32_t v;
    std::memcpy(&v, rec + offset, sizeof v);
    return v;
}

} // namespace

int checkChunk(const uint8_t* chunk, size_t size, int32_t maxPadFrames, CheckedChunk& out)
{
    out = CheckedChunk{};
    if (!chunk || size < 4) return Z_DATA_ERROR;
    out.record.reset(static_cast<uint8_t*>(std::calloc(1, kStateRecordSize)));
    if (!out.record) return Z_MEM_ERROR;

    // The two-part layout when the trailer points inside the chunk; a chunk
    // of one stream may end in bytes that look like such a trailer, so that
    // one is read as one stream when the two-part reading fails.
    const uint32_t t = readLe32(chunk + size - 4);
    const bool twoParts = t > 0 && t < kChunkTrailerLimit && t <= size - 4;
    int rc = Z_DATA_ERROR;
    if (twoParts)
    {
        rc = inflateWhole(chunk, t, out.record.get(), kStateRecordSize, true, &out.inflated);
        if (rc == Z_OK && out.inflated < kStateRecordSize) rc = Z_DATA_ERROR;
        if (rc == Z_OK) out.z1 = t;
    }
    if (rc != Z_OK)
    {
        // One stream over the whole chunk, or one stream and a trailer that
        // gives its length (a record too large to point at a sample block).
        std::memset(out.record.get(), 0, kStateRecordSize);
        size_t consumed = 0;
        int whole = inflateStream(chunk, size, out.record.get(), kStateRecordSize, true,
                                  &out.inflated, &consumed);
        if (whole == Z_OK && consumed != size && !(consumed == size - 4 && t == consumed))
            whole = Z_DATA_ERROR;
        if (whole != Z_OK) return twoParts ? rc : whole;
        out.z1 = 0;
        rc = Z_OK;
    }
    if (out.inflated > kStateRecordSize) out.inflated = kStateRecordSize;
    if (!isStateRecord(out.record.get(), out.inflated)) return Z_DATA_ERROR;

    float version;
    std::memcpy(&version, out.record.get() + kStateOffsetVersion, sizeof version);
    out.embedded = version >= 1.05f && out.record.get()[kStateOffsetEmbedded] != 0;

    if (out.z1 == 0) return Z_OK; // one stream: no sample block to be found
    const uint8_t* z2 = chunk + out.z1;
    const size_t z2Length = size - 4 - out.z1;
    // Without samples announced, nothing behind the record is read.
    if (!out.embedded) return Z_OK;

    // The frames the record announces, pad 0 to 15, left then right.
    const size_t framesAt = version >= 1.17f ? 34680 : (size_t)kStateOffsetPlayLength;
    for (int p = 0; p < kNumPads; ++p)
    {
        const int32_t n = recordInt(out.record.get(), framesAt + 4 * (size_t)p);
        out.storedFrames[p] = n > 0 ? n : 0;
        out.totalFrames += out.storedFrames[p];
    }
    // Announced but not there at all: no stored byte is damaged, the pads
    // stay without their samples (the reader says so).
    if (z2Length == 0)
    {
        out.missingSamples = true;
        return Z_OK;
    }
    const int64_t allowed = (int64_t)kNumPads * (maxPadFrames > 0 ? maxPadFrames : 0);
    if (out.totalFrames > allowed)
    {
        out.tooLarge = true;
        return Z_OK;
    }
    const size_t bytes = (size_t)out.totalFrames * 2 * sizeof(float);
    out.samples.reset(static_cast<float*>(std::calloc(bytes > 0 ? bytes : 1, 1)));
    if (!out.samples) return Z_MEM_ERROR;
    size_t produced = 0;
    rc = inflateWhole(z2, z2Length, reinterpret_cast<uint8_t*>(out.samples.get()), bytes, false,
                      &produced);
    if (rc != Z_OK) return rc;
    return produced == bytes ? Z_OK : Z_DATA_ERROR;
}

} // namespace morva
