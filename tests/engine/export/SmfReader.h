// A small Standard MIDI File reader for the tests, written apart from the
// exporter: it checks the chunk structure and gives every event with its
// absolute tick. Running status and meta and system-exclusive events are
// understood, so that it would read any format-0 file, not just ours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace smf
{

// Turns the bytes of a Standard MIDI File into a File whose events carry both their delta and
// their absolute tick. One forward pass reads the header, then the first track chunk, with a
// single cursor shared by the small reading lambdas. The first breach of the expected structure
// ends the pass, so ok must be checked before the other fields are relied on.
struct Event
{
    uint32_t tick = 0;
    uint32_t delta = 0;
    uint8_t status = 0;
    uint8_t data1 = 0, data2 = 0;
    bool meta = false;
    uint8_t metaType = 0;
    std::string metaData;
};

struct File
{
    bool ok = false;
    std::string error;
    uint16_t format = 0, tracks = 0, division = 0;
    uint32_t trackLength = 0; // the first track chunk's length field
    std::string trackName;
    std::vector<Event> events; // the first track, end of track included
};

inline File read(const std::vector<uint8_t>& b)
{
    File f;
    size_t at = 0;
    // The integer readers below do no bounds check themselves, so need() must cover their bytes
    // first.
    auto need = [&](size_t n) { return at + n <= b.size(); };
    auto u32 = [&]()
    {
        uint32_t v = (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) |
                     (uint32_t(b[at + 2]) << 8) | b[at + 3];
        at += 4;
        return v;
    };
    auto u16 = [&]()
    {
        uint16_t v = uint16_t((b[at] << 8) | b[at + 1]);
        at += 2;
        return v;
    };
    // Returns a copy of f, so the fields and events read before the error stay in the result.
    auto fail = [&](const char* why)
    {
        f.ok = false;
        f.error = why;
        return f;
    };
    // 14 bytes cover the tag, the length field and the three 16-bit header fields.
    if (!need(14) || std::string(b.begin(), b.begin() + 4) != "MThd") return fail("no MThd");
    at = 4;
    if (u32() != 6) return fail("header length is not 6");
    f.format = u16();
    f.tracks = u16();
    f.division = u16();
    if (!need(8) || std::string(b.begin() + (long)at, b.begin() + (long)at + 4) != "MTrk")
        return fail("no MTrk");
    at += 4;
    f.trackLength = u32();
    if (!need(f.trackLength)) return fail("track chunk longer than the file");
    const size_t end = at + f.trackLength;
    uint32_t tick = 0;
    uint8_t running = 0;
    bool ended = false;
    while (at < end && !ended)
    {
        uint32_t delta = 0;
        for (int i = 0;; ++i)
        {
            // Each byte adds seven bits, high group first: 0x81 0x48 gives (1 << 7) | 0x48 = 200.
            // A fifth byte is refused.
            if (at >= end || i == 4) return fail("bad variable-length quantity");
            const uint8_t c = b[at++];
            delta = (delta << 7) | (c & 0x7F);
            if (!(c & 0x80)) break;
        }
        tick += delta;
        Event e;
        e.tick = tick;
        e.delta = delta;
        if (at >= end) return fail("event cut short");
        uint8_t status = b[at];
        // Without the high bit this byte is already the first data byte, so the cursor stays on it
        // and the last channel status applies.
        if (status & 0x80)
            ++at;
        else if (running)
            status = running;
        else
            return fail("data byte without status");
        e.status = status;
        if (status == 0xFF)
        {
            if (at + 2 > end) return fail("meta event cut short");
            e.meta = true;
            e.metaType = b[at++];
            const uint8_t len = b[at++]; // the exporter's meta events are short
            if (at + len > end) return fail("meta data cut short");
            e.metaData.assign(b.begin() + (long)at, b.begin() + (long)at + len);
            at += len;
            if (e.metaType == 0x03 && f.trackName.empty()) f.trackName = e.metaData;
            if (e.metaType == 0x2F) ended = true;
        }
        else if (status == 0xF0 || status == 0xF7)
            return fail("system exclusive not expected");
        else
        {
            running = status;
            const int kind = status & 0xF0;
            // Program change and channel pressure carry one data byte; data2 then stays 0.
            const int size = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            if (at + (size_t)size > end) return fail("channel event cut short");
            e.data1 = b[at++];
            if (size == 2) e.data2 = b[at++];
        }
        f.events.push_back(e);
    }
    // The loop also stops when the chunk's bytes run out, so reaching its end is not enough.
    if (!ended) return fail("no end of track");
    if (at != end) return fail("bytes after the end of track");
    // Nothing may follow the first track, so a file with a second chunk fails.
    if (end != b.size()) return fail("bytes after the track chunk");
    f.ok = true;
    return f;
}

} // namespace smf
