/*
 * Looks at the raw bytes of a sound file, without the decoder, to find the channel count and rate
 * a header states, to detect a RIFF list entry that claims more bytes than its list has left, and
 * to recognise AKAI samples. The two checks on a Source work on their own copy of it, so the
 * caller's read position does not move. The AKAI check reads through the FILE itself and leaves
 * its position changed.
 */
#include "platform/sound/SoundInternal.h"

#include <algorithm>
#include <cstring>

namespace soundkit
{

namespace
{
// The top byte is widened to uint32_t before its shift, because a byte of 0x80 or more shifted
// left by 24 would not fit in an int.
uint32_t get32(const uint8_t* p, bool little)
{
    return little ? p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24)
                  : (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

uint16_t get16(const uint8_t* p, bool little)
{
    return uint16_t(little ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1]);
}

constexpr int64_t kAkaiHeaderBytes = 42;
} // namespace

// True means only that the fields were found: zero, negative or huge values are passed on for the
// caller to range-check. On false the outputs are untouched.
bool sniffChannelsAndRate(const Source& from, int64_t* channels, int64_t* rate)
{
    Source s = from;
    s.pos = 0;
    uint8_t b[512] = {};
    const int64_t n = sourceRead(b, sizeof b, &s);
    // The ".snd" branch reads up to byte 23, so 24 bytes are the least that can be examined.
    if (n < 24) return false;
    if (memcmp(b, ".snd", 4) == 0)
    {
        *rate = get32(b + 16, false);
        *channels = get32(b + 20, false);
        return true;
    }
    const bool riff = memcmp(b, "RIFF", 4) == 0 || memcmp(b, "RF64", 4) == 0;
    const bool rifx = memcmp(b, "RIFX", 4) == 0;
    const bool form = memcmp(b, "FORM", 4) == 0 &&
                      (memcmp(b + 8, "AIFF", 4) == 0 || memcmp(b + 8, "AIFC", 4) == 0);
    if (!riff && !rifx && !form) return false;
    const bool little = riff;
    // Chunks start at byte 12, after the container id, its size and the form type. Only the 512
    // bytes read above are searched, so a format chunk further in is not found.
    for (int64_t at = 12; at + 8 <= n;)
    {
        const uint32_t size = get32(b + at + 4, little);
        if (!form && memcmp(b + at, "fmt ", 4) == 0 && at + 16 <= n)
        {
            *channels = get16(b + at + 10, little);
            *rate = get32(b + at + 12, little);
            return true;
        }
        // The 26 bytes are the 8-byte chunk header, channels (2), frame count (4), sample width
        // (2) and the 10-byte rate.
        if (form && memcmp(b + at, "COMM", 4) == 0 && at + 26 <= n)
        {
            *channels = int16_t(get16(b + at + 8, false));
            // 80-bit extended float: sign and 15-bit exponent, then a 64-bit mantissa.
            const int exponent = get16(b + at + 16, false);
            const uint64_t mantissa =
                (uint64_t(get32(b + at + 18, false)) << 32) | get32(b + at + 22, false);
            // A rate of 44100 is stored as exponent 16398 with 0xAC44 in the mantissa's top 16
            // bits: the shift is -48, and moving the mantissa right by 48 gives 44100.
            const int shift = (exponent & 0x7FFF) - 16383 - 63;
            double value = (exponent & 0x8000) != 0 ? -1.0 : 1.0;
            // Shifting a 64-bit value by 64 or more is undefined, so magnitudes below 1 become 0
            // here.
            if (mantissa == 0 || shift <= -64)
                value = 0;
            else if (shift > 0)
                value *= 1e18;
            else
                value *= double(mantissa >> -shift);
            // Only the range check needs the value: keep it well inside int64.
            if (value > 1e12) value = 1e12;
            if (value < -1e12) value = -1e12;
            *rate = int64_t(value);
            return true;
        }
        // Such a chunk ends beyond the bytes read. Stopping also keeps the 32-bit sum below from
        // wrapping round to a small step.
        if (size > uint32_t(n)) break;
        at += 8 + size + (size & 1);
    }
    return false;
}

bool hasRunawayListEntry(const Source& from)
{
    Source s = from;
    uint8_t head[12] = {};
    s.pos = 0;
    if (sourceRead(head, 12, &s) != 12) return false;
    const bool riff = memcmp(head, "RIFF", 4) == 0 || memcmp(head, "RF64", 4) == 0;
    const bool rifx = memcmp(head, "RIFX", 4) == 0;
    if (!riff && !rifx) return false;
    const bool little = riff;
    int64_t at = 12;
    // Each step is at least 8 bytes and the sizes are held in 64 bits, so the walk moves forward;
    // the cap bounds the work on a file full of tiny chunks.
    for (int chunks = 0; chunks < 4096 && at + 8 <= from.length; ++chunks)
    {
        uint8_t h[12] = {};
        s.pos = at;
        if (sourceRead(h, 12, &s) < 8) return false;
        const int64_t size = get32(h + 4, little);
        if (memcmp(h, "LIST", 4) == 0 && size >= 4)
        {
            // Entries are measured against the size the list states; a file
            // cut short inside its last list is not refused for that.
            const int64_t end = at + 8 + size;
            const int64_t readable = std::min<int64_t>(end, from.length);
            // Entries begin after the list's id, size and four-byte list type.
            int64_t p = at + 12;
            for (int entries = 0; entries < 4096 && p + 8 <= readable; ++entries)
            {
                uint8_t e[8] = {};
                s.pos = p;
                if (sourceRead(e, 8, &s) != 8) break;
                const int64_t entry = get32(e + 4, little);
                // For a list at byte 12 with size 20, end is 40. Its first entry sits at 24 with
                // data from 32, so a stated size of 8 fits and 9 is a runaway.
                if (entry > end - (p + 8)) return true;
                p += 8 + entry + (entry & 1);
            }
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// Fills *out only when the size and both tested header bytes fit. The stored rate is copied
// without a range check.
bool recogniseAkai(FILE* f, int64_t size, SoundHeader* out)
{
    if (size < kAkaiHeaderBytes + 2) return false;
    uint8_t h[kAkaiHeaderBytes];
    if (!seekFile(f, 0) || fread(h, 1, sizeof h, f) != sizeof h) return false;
    const int type = h[1];
    const int stereo = h[21];
    if ((type != 2 && type != 4) || stereo > 1) return false;
    out->channels = stereo + 1;
    // The MPC60 always samples at 40 kHz; the later models store their rate.
    out->sampleRate = type == 4 ? (h[40] | (h[41] << 8)) : 40000;
    out->datumSize = 2;
    out->dataLocation = kAkaiHeaderBytes;
    out->dataFormat = kSoundDataPcm16Le;
    out->headerType = kSoundHeaderAkaiMpc;
    // The division drops an incomplete last frame: 1042 bytes give 500 mono or 250 stereo frames.
    out->frames = (size - kAkaiHeaderBytes) / (2 * out->channels);
    return true;
}

} // namespace soundkit
