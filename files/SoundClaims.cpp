/*
 * Compares the amount of sample data a header promises with the length of the file.
 * checkSoundClaim picks a walker by the leading identifier; the walker steps from chunk to chunk
 * to the sample data and hands its start and length to judge. AIFF files are also measured by
 * their frame count. Where a layout cannot be followed or its length is open, the result is a
 * default SoundClaim, neither judged nor short, so decodeSound refuses a file only on a proven
 * shortfall.
 */
#include "files/SoundClaims.h"

#include <algorithm>
#include <cstring>

namespace morva
{

namespace
{

// The bytes 01 02 00 00 give 513 as little-endian and 16908288 as big-endian.
uint32_t u32(const uint8_t* p, bool little)
{
    return little ? (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) |
                        ((uint32_t)p[3] << 24)
                  : ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) |
                        (uint32_t)p[3];
}

uint64_t u64le(const uint8_t* p)
{
    return (uint64_t)u32(p, true) | ((uint64_t)u32(p + 4, true) << 32);
}
uint64_t u64be(const uint8_t* p)
{
    return ((uint64_t)u32(p, false) << 32) | (uint64_t)u32(p + 4, false);
}
uint16_t u16be(const uint8_t* p)
{
    return (uint16_t)((p[0] << 8) | p[1]);
}

// Compares exactly four bytes, so an id must have four characters, with a space where needed as in
// "raw ", and p must have four bytes left.
bool is(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

// Claimed data of `claimed` bytes from byte `start`.
SoundClaim judge(int64_t start, uint64_t claimed, int64_t fileSize)
{
    SoundClaim c;
    c.judged = true;
    // Capping the claim keeps a huge unsigned length from turning negative and passing as small.
    c.claimedBytes = claimed > (uint64_t)INT64_MAX ? INT64_MAX : (int64_t)claimed;
    // A start at or past the end leaves 0 bytes present. With start 44, a claim of 1000 and a file
    // of 844 bytes, 800 are present and the data is short.
    c.presentBytes = fileSize > start ? fileSize - start : 0;
    c.shortData = c.claimedBytes > c.presentBytes;
    return c;
}

SoundClaim riff(const uint8_t* h, size_t size, int64_t fileSize, bool little, bool rf64)
{
    uint64_t ds64Data = 0;
    bool haveDs64 = false;
    // The chunks begin after the 12 bytes of identifier, size and form type.
    size_t at = 12;
    while (at + 8 <= size)
    {
        const uint32_t len = u32(h + at + 4, little);
        if (rf64 && is(h + at, "ds64") && at + 8 + 16 <= size)
        {
            // The data size is the second 64-bit field of ds64, 8 bytes into its payload.
            ds64Data = u64le(h + at + 16);
            haveDs64 = true;
        }
        if (is(h + at, "data"))
        {
            const int64_t start = (int64_t)at + 8;
            // In RF64 a length of all ones refers to ds64. If none came before, there is nothing
            // to compare.
            if (rf64 && len == 0xFFFFFFFFu)
                return haveDs64 ? judge(start, ds64Data, fileSize) : SoundClaim();
            // 0 and all ones are written by streaming writers: "to the end".
            if (len == 0 || len == 0xFFFFFFFFu) return SoundClaim();
            return judge(start, len, fileSize);
        }
        // Chunks are padded to an even length: one of 5 bytes at 12 is followed by the next at 26.
        const uint64_t next = (uint64_t)at + 8 + len + (len & 1);
        // The next chunk starts beyond the bytes at hand, so the file stays unjudged.
        if (next <= at || next > size) break;
        at = (size_t)next;
    }
    return SoundClaim();
}

// Bytes per sample frame of an AIFF/AIFC COMM chunk, 0 when not fixed.
int64_t aiffFrameBytes(const uint8_t* comm, uint32_t len, bool aifc)
{
    // Offsets count from the chunk's id. The caller has made sure that 18 payload bytes are held,
    // or 22 for AIFC. Counts from 0x8000 up turn negative and are rejected below.
    const int64_t channels = (int16_t)u16be(comm + 8);
    const int64_t bits = (int16_t)u16be(comm + 14);
    if (channels <= 0 || bits <= 0 || bits > 64) return 0;
    // Sample widths round up to whole bytes: 20 bits take 3, so a stereo frame takes 6.
    int64_t bytes = (bits + 7) / 8;
    if (aifc)
    {
        if (len < 22) return 0;
        const uint8_t* k = comm + 8 + 18;
        // These types are uncompressed and keep the width taken from the bit count; the ones below
        // set their own.
        if (is(k, "NONE") || is(k, "sowt") || is(k, "twos") || is(k, "raw "))
        {
        }
        else if (is(k, "fl32") || is(k, "FL32"))
            bytes = 4;
        else if (is(k, "fl64") || is(k, "FL64"))
            bytes = 8;
        else if (is(k, "in24"))
            bytes = 3;
        else if (is(k, "in32"))
            bytes = 4;
        else
            return 0; // compressed
    }
    return bytes * channels;
}

// The frame count is compared only if COMM comes before SSND. Otherwise the length of SSND decides
// alone.
SoundClaim aiff(const uint8_t* h, size_t size, int64_t fileSize, bool aifc)
{
    int64_t frameBytes = 0;
    uint64_t commFrames = 0;
    bool haveComm = false;
    size_t at = 12;
    while (at + 8 <= size)
    {
        const uint32_t len = u32(h + at + 4, false);
        if (is(h + at, "COMM") && at + 8 + 18 <= size)
        {
            commFrames = u32(h + at + 10, false);
            const bool typeHeld = !aifc || at + 8 + 22 <= size;
            frameBytes = typeHeld ? aiffFrameBytes(h + at, len, aifc) : 0;
            haveComm = true;
        }
        if (is(h + at, "SSND") && at + 16 <= size)
        {
            const uint32_t offset = u32(h + at + 8, false);
            const int64_t start = (int64_t)at + 16 + offset;
            if (len == 0 || len == 0xFFFFFFFFu) return SoundClaim();
            // The SSND length includes two 4-byte fields and the offset gap ahead of the samples.
            // A length of 1008 with offset 0 leaves 1000 bytes.
            const int64_t chunkData = (int64_t)len - 8 - (int64_t)offset;
            SoundClaim c = judge(start, chunkData > 0 ? (uint64_t)chunkData : 0, fileSize);
            // The frame count of COMM against what SSND holds.
            if (haveComm && frameBytes > 0)
            {
                // What counts as held is the smaller of the file's remaining bytes and the chunk's
                // own share. If that is 1000, a COMM of 300 frames at 4 bytes claims 1200 and
                // marks the data short.
                const int64_t held =
                    std::min<int64_t>(c.presentBytes, chunkData > 0 ? chunkData : 0);
                if ((double)commFrames * (double)frameBytes > (double)held)
                {
                    c.shortData = true;
                    c.claimedBytes = (int64_t)commFrames * frameBytes;
                }
            }
            return c;
        }
        const uint64_t next = (uint64_t)at + 8 + len + (len & 1);
        if (next <= at || next > size) break;
        at = (size_t)next;
    }
    return SoundClaim();
}

const uint8_t kW64Riff[16] = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                              0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
const uint8_t kW64Data[16] = {'d',  'a',  't',  'a',  0xF3, 0xAC, 0xD3, 0x11,
                              0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

SoundClaim wave64(const uint8_t* h, size_t size, int64_t fileSize)
{
    // The first chunk follows a 16-byte id, an 8-byte size and a 16-byte form id.
    size_t at = 40;
    while (at + 24 <= size)
    {
        const uint64_t len = u64le(h + at + 16); // includes the 24-byte chunk header
        // A length below 24 cannot even cover the chunk header, and subtracting from it would wrap
        // to a huge claim.
        if (std::memcmp(h + at, kW64Data, 16) == 0)
            return len < 24 ? SoundClaim() : judge((int64_t)at + 24, len - 24, fileSize);
        if (len < 24) break;
        // Chunks align to 8 bytes, so a length of 30 advances by 32. A length near the 64-bit
        // maximum wraps here, and the next <= at test then ends the walk.
        const uint64_t next = (uint64_t)at + ((len + 7) & ~(uint64_t)7);
        if (next <= at || next > size) break;
        at = (size_t)next;
    }
    return SoundClaim();
}

SoundClaim caf(const uint8_t* h, size_t size, int64_t fileSize)
{
    size_t at = 8;
    while (at + 12 <= size)
    {
        const uint64_t len = u64be(h + at + 4);
        if (is(h + at, "data"))
        {
            // The data chunk opens with a 4-byte edit count, so the samples start 4 bytes later
            // and the claim is 4 smaller.
            if (len == 0xFFFFFFFFFFFFFFFFull || len < 4) return SoundClaim(); // to the end
            return judge((int64_t)at + 12 + 4, len - 4, fileSize);
        }
        // Tested before the addition below, so that the sum cannot wrap.
        if (len > (uint64_t)size) break;
        const uint64_t next = (uint64_t)at + 12 + len;
        if (next <= at || next > size) break;
        at = (size_t)next;
    }
    return SoundClaim();
}

} // namespace

SoundClaim checkSoundClaim(const uint8_t* h, size_t size, int64_t fileSize)
{
    // Twelve bytes cover the identifier at 0 and the form type at 8 that the tests below read.
    if (!h || size < 12) return SoundClaim();
    if (is(h, "RIFF") && is(h + 8, "WAVE")) return riff(h, size, fileSize, true, false);
    if (is(h, "RIFX") && is(h + 8, "WAVE")) return riff(h, size, fileSize, false, false);
    if ((is(h, "RF64") || is(h, "BW64")) && is(h + 8, "WAVE"))
        return riff(h, size, fileSize, true, true);
    if (is(h, "FORM") && is(h + 8, "AIFF")) return aiff(h, size, fileSize, false);
    if (is(h, "FORM") && is(h + 8, "AIFC")) return aiff(h, size, fileSize, true);
    if (size >= 40 && std::memcmp(h, kW64Riff, 16) == 0) return wave64(h, size, fileSize);
    if (is(h, "caff")) return caf(h, size, fileSize);
    if (is(h, ".snd") && size >= 12)
    {
        // AU has no chunks: the header itself gives the start of the data and its length, where
        // all ones means unknown.
        const uint32_t offset = u32(h + 4, false);
        const uint32_t len = u32(h + 8, false);
        if (len == 0xFFFFFFFFu) return SoundClaim();
        return judge(offset, len, fileSize);
    }
    return SoundClaim();
}

} // namespace morva
