// The MIDI file export: the render loop runs offline one frame at a time over
// the length of the current chains, the MIDI output's queue collects the
// pads' notes and cutoff controllers with their frame from the start, and the
// frames become ticks of a format-0 Standard MIDI File.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/TextFormat.h"
#include "engine/MidiFile.h"
#include "engine/MorvaDSP.h"
#include "engine/OfflineRender.h"
#include "files/FileIo.h"

using namespace morva;

namespace
{

// The export's queue grows as the render needs (a long chain at a slow tempo
// with cutoff controllers queues a lot); beyond this many events the export
// stops with a message rather than take memory without end.
constexpr size_t kMaxExportEvents = size_t(1) << 22;

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((uint8_t)(v >> shift));
}

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back((uint8_t)(v >> 8));
    out.push_back((uint8_t)v);
}

} // namespace

namespace morva
{

void appendVariableLength(std::vector<uint8_t>& out, uint32_t value)
{
    if (value > kMidiLargestDelta) value = kMidiLargestDelta;
    uint8_t groups[4];
    int n = 0;
    groups[n++] = (uint8_t)(value & 0x7F);
    while ((value >>= 7) != 0)
        groups[n++] = (uint8_t)(0x80 | (value & 0x7F));
    while (n > 0)
        out.push_back(groups[--n]);
}

std::vector<uint8_t> buildMidiFile(const std::vector<MidiFileEvent>& events, char chainLetter)
{
    std::vector<uint8_t> track = {
        0x00, 0xFF, 0x03, 0x07, 'M', 'o', 'r', 'v', 'a', ' ', (uint8_t)chainLetter};
    for (const MidiFileEvent& e : events)
    {
        appendVariableLength(track, e.delta < 0 ? 0u : (uint32_t)e.delta);
        track.push_back(e.status);
        track.push_back(e.data1);
        track.push_back(e.data2);
    }
    const uint8_t end[4] = {0x00, 0xFF, 0x2F, 0x00};
    track.insert(track.end(), end, end + 4);

    std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
    put32(file, 6);
    put16(file, 0); // format 0
    put16(file, 1); // one track
    put16(file, kMidiTicksPerQuarter);
    const uint8_t trk[4] = {'M', 'T', 'r', 'k'};
    file.insert(file.end(), trk, trk + 4);
    put32(file, (uint32_t)track.size());
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

} // namespace morva

bool MorvaDSP::exportMidiFile()
{
    if (!currentFile[0] || !beginOfflineRender()) return false;
    midiExporting = 1;

    // The export collects into a queue of its own that grows; the live
    // queue keeps its reserved room for the audio thread.
    std::vector<VstMidiEvent> queue;
    queue.reserve(4096);
    std::vector<VstMidiEvent>* liveQueue = midiOutList;
    midiOutList = &queue;
    double c = 0;
    const int32_t s = startOfflineRun(-1, c);

    // Each pad's notes go out as the note that plays the pad. A note that
    // sounds live is not the export's: its note-off does not go in the file.
    int32_t savedRow[kNumPads], savedSounding[kNumPads];
    for (int p = 0; p < kNumPads; ++p)
    {
        savedSounding[p] = padSoundingNote[p];
        padSoundingNote[p] = -1;
        savedRow[p] = midiOutNoteGrid[0][p];
        midiOutNoteGrid[0][p] = padInputNote[p];
    }

    float channelData[16][32] = {};
    float* outputs[16];
    for (int c2 = 0; c2 < 16; ++c2)
        outputs[c2] = channelData[c2];
    bool tooMany = false;
    for (int32_t j = 0; j < s; ++j)
    {
        blockFrame = j;
        renderBlock(outputs, 1);
        for (int c2 = 0; c2 < 16; ++c2)
            channelData[c2][0] = 0.f;
        if (queue.size() > kMaxExportEvents)
        {
            tooMany = true;
            break;
        }
    }
    midiExporting = 0;
    if (midiOutLastIndex + 1 < (int32_t)queue.size())
        queue.resize(midiOutLastIndex < 0 ? 0 : (size_t)midiOutLastIndex + 1);

    // In frame order; events of the same frame keep the order they were
    // queued in, so a pad's note-off stays before its next note-on.
    std::stable_sort(queue.begin(), queue.end(),
                     [](const VstMidiEvent& a, const VstMidiEvent& b)
                     { return a.deltaFrames < b.deltaFrames; });

    const float t = (float)(kMidiTicksPerQuarter / c);
    auto tickOf = [t](int32_t frames) { return truncToInt((double)((float)frames * t) + 0.5); };
    std::vector<MidiFileEvent> events;
    events.reserve(queue.size() + 128);
    bool noteOn[128] = {};
    int32_t lastTick = 0;
    for (const VstMidiEvent& m : queue)
    {
        const int32_t tick = tickOf(m.deltaFrames);
        MidiFileEvent e;
        e.delta = tick - lastTick;
        e.status = (uint8_t)m.midiData[0];
        e.data1 = (uint8_t)m.midiData[1];
        e.data2 = (uint8_t)m.midiData[2];
        if (e.status == 144) noteOn[e.data1 & 127] = true;
        if (e.status == 128) noteOn[e.data1 & 127] = false;
        events.push_back(e);
        lastTick = tick;
    }
    // Notes still on end at the final tick, lowest first.
    int32_t finalDelta = tickOf(s) - lastTick;
    if (finalDelta < 0) finalDelta = 0;
    for (int n = 0; n < 128; ++n)
    {
        if (!noteOn[n]) continue;
        events.push_back({finalDelta, 128, (uint8_t)n, 0});
        std::fprintf(stderr,
                     "\n adding note off for note %i - delta set %i, finalppq calc %i, lastdelta "
                     "calc %i",
                     n, (int)finalDelta, (int)tickOf(s - 1), (int)lastTick);
        finalDelta = 0;
    }
    if (events.empty()) events.push_back({0, 176, 0, 0});

    int32_t chain = selectedPad >= 0 && selectedPad < kNumPads ? padChain[selectedPad] : 0;
    if (chain < 0 || chain >= kNumChains) chain = 0;
    const std::vector<uint8_t> file = buildMidiFile(events, (char)('A' + chain));

    bool ok = false;
    if (tooMany)
        showMessageBox("MIDI export",
                       "The chains queue too many MIDI events; nothing was written.");
    else if (!(ok = writeFileReplacing(currentFile, file.data(), file.size())))
        showMessageBox("MIDI export", "The MIDI file could not be written.");

    // The engine as it was before, but stopped.
    endOfflineRun();
    for (int p = 0; p < kNumPads; ++p)
    {
        midiOutNoteGrid[0][p] = savedRow[p];
        padSoundingNote[p] = savedSounding[p];
    }
    midiOutList = liveQueue;
    clearMidiOut();
    endOfflineRender();
    return ok;
}
