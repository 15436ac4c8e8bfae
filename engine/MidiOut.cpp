// MIDI output: pad hits as notes through the MIDI-out note grid and the
// cutoff controllers, queued during a block with their frame and handed to
// the host at its end.
#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"

using namespace morva;

namespace
{

constexpr int32_t kEventsPerBlock = 128; // live playback: the rest of a block is dropped
constexpr size_t kExportEvents = 65536;  // the MIDI export's own tables hold this many
constexpr int32_t kVstMidiByteSize = 24; // VstMidiEvent without type and byte size
constexpr int32_t kNoteLengthUnknown = 666;

char dataByte(int32_t v)
{
    return (char)(uint8_t)(v < 0 ? 0 : (v > 127 ? 127 : v));
}

} // namespace

void MorvaDSP::queueMidiOut(int32_t status, int32_t, int32_t data1, int32_t data2, int32_t frame)
{
    if (data1 <= 0 || !midiOutList) return;
    std::vector<VstMidiEvent>& list = *midiOutList;
    // The last index is the queue's count: whoever sets it to -1 empties it.
    if (midiOutLastIndex + 1 < (int32_t)list.size())
        list.resize(midiOutLastIndex < 0 ? 0 : (size_t)midiOutLastIndex + 1);

    if (!midiExporting && (int32_t)list.size() >= kEventsPerBlock) return;
    if (midiExporting && list.size() >= kExportEvents) return;
    if (data1 >= 256) return;
    if (data1 >= 128)
    {
        status += 1; // notes 128..255 go out on the next channel
        data1 -= 128;
    }

    VstMidiEvent e{};
    e.deltaFrames = frame;
    e.midiData[0] = (char)(uint8_t)status;
    e.midiData[1] = dataByte(data1);
    e.midiData[2] = dataByte(data2);
    e.detune = 0;
    // Within the per-block cap the reserved room is never outgrown (no
    // allocation on the audio thread); only the offline MIDI export grows it.
    list.push_back(e);
    midiOutLastIndex = (int32_t)list.size() - 1;
}

int32_t MorvaDSP::padMidiOutNote(int32_t row, int32_t pad)
{
    if (row < 0 || row >= 16 || pad < 0 || pad >= kNumPads) return 0;
    int32_t n = midiOutNoteGrid[row][pad];
    if (n <= 0) return 0;
    if (!midiExporting) n += padSemitones[pad];
    return (n >= 0 && n <= 127) ? n : 0;
}

void MorvaDSP::padMidiOut(int32_t status, int32_t pad, int32_t frame)
{
    if (pad < 0 || pad >= kNumPads) return;
    if (frame < 0) frame = 0;
    const int32_t note = padMidiOutNote(0, pad);
    const bool loop = isLoopPad(pad);

    if (status == 128)
    {
        if (note < 1 || note > 127) return;
        if (loop || padSoundingNote[pad] >= 0)
            queueMidiOut(128, pad, padSoundingNote[pad], 64, frame);
        padSoundingNote[pad] = -1;
        return;
    }
    if (status != 144 || note < 1 || note > 127) return;

    if (padSoundingNote[pad] > 0) queueMidiOut(128, pad, padSoundingNote[pad], 64, frame);

    const int32_t s = padStep[pad];
    const float level = (s >= 0 && s < kNumSteps) ? currentPattern(pad).lanes[kLaneLevel][s] : 0.f;
    int32_t out = note;
    int32_t velocity;
    if (loop)
    {
        const int32_t slice = truncToInt((double)(level * 15.9999f));
        if (midiExporting)
            velocity = slice * 8 + 1; // the export carries the slice in the velocity
        else
        {
            out = note + slice; // one note per slice
            velocity = rowVolumeScalesVelocity ? truncToInt((double)(volCubed[pad] * 127.f)) : 127;
        }
    }
    else
    {
        float scale = 127.f;
        if (rowVolumeScalesVelocity && !midiExporting) scale = padVol[pad] * 127.f;
        if (grooveType == 13 && s >= 0 && s < kNumSteps)
        {
            scale = scale * (grooveTable[16 + s] * shuffle + 1.f);
            if (scale > 127.f) scale = 127.f;
        }
        velocity = truncToInt((double)(level * scale));
    }
    queueMidiOut(144, pad, out, velocity, frame);
    padSoundingNote[pad] = out;
}

void MorvaDSP::padMidiOutOff(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    if (padNoteState[pad] != 0) padMidiOut(128, pad, blockFrame);
    padNoteState[pad] = 0;
    padGateCountdown[pad] = 0;
}

void MorvaDSP::clearMidiOut()
{
    if (midiOutList) midiOutList->clear();
    midiOutLastIndex = -1;
}

void MorvaDSP::flushMidiOut()
{
    if (!midiOutList || !midiOutBuffer || !midiOutBlock) return;
    std::vector<VstMidiEvent>& list = *midiOutList;
    if (midiOutLastIndex + 1 < (int32_t)list.size())
        list.resize(midiOutLastIndex < 0 ? 0 : (size_t)midiOutLastIndex + 1);

    int32_t n = (int32_t)list.size();
    if (n > kMidiOutQueueSize) n = kMidiOutQueueSize; // the event block's room
    for (int32_t i = 0; i < n; ++i)
    {
        VstMidiEvent& e = midiOutBuffer[i];
        e = VstMidiEvent{};
        e.type = kVstMidiType;
        e.byteSize = kVstMidiByteSize;
        e.deltaFrames = list[i].deltaFrames;
        e.flags = 0;
        e.noteLength = kNoteLengthUnknown;
        e.noteOffset = 0;
        e.midiData[0] = list[i].midiData[0];
        e.midiData[1] = list[i].midiData[1];
        e.midiData[2] = list[i].midiData[2];
        e.midiData[3] = 0;
        e.detune = 0;
        e.noteOffVelocity = 0;
    }
    // Hosts expect a block's events in frame order. A gate's note-off is dated
    // back to where the gate ran out, so the queue is not in order by itself;
    // a stable sort keeps a pad's note-off before its next note-on.
    for (int32_t i = 1; i < n; ++i)
    {
        const VstMidiEvent e = midiOutBuffer[i];
        int32_t j = i;
        while (j > 0 && midiOutBuffer[j - 1].deltaFrames > e.deltaFrames)
        {
            midiOutBuffer[j] = midiOutBuffer[j - 1];
            --j;
        }
        midiOutBuffer[j] = e;
    }
    midiOutBlock->numEvents = n;
    midiOutBlock->reserved = 0;
    VstEvent** slots = midiOutBlock->events; // room for kMidiOutQueueSize pointers
    for (int32_t i = 0; i < n; ++i)
        slots[i] = (VstEvent*)&midiOutBuffer[i];
    if (n > 0) sendVstEventsToHost(midiOutBlock);

    midiOutLastIndex = -1;
    list.clear();
}
