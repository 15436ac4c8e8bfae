/*
 * Plays an engine instance block by block, as a host would, and records what comes out. Each block
 * first publishes the transport position, then renders through the effect's callback or the
 * engine's own method, and then turns MIDI events and audio onsets into absolute frames. The
 * musical position is not stored but worked out from an anchor, a pair of quarter position and
 * frame, plus the frames elapsed since at the current tempo. Tempo changes, jumps and cycle wraps
 * all work by moving that anchor. The helpers at the end fill pattern records with defaults and
 * switch steps on.
 */
#include "tests/engine/sequencer/SeqDriver.h"

#include <cmath>

namespace morva::test
{

std::string pathName(Path p)
{
    return p == Path::Driver ? "Driver" : "Host";
}

SeqDriver::SeqDriver(Path p, int32_t size, double sampleRate)
    : path(p), blockSize(size), rate(sampleRate)
{
    if (path == Path::Host) hostPathLive(); // probe before our own instance owns the script
    HostScript script;
    script.sampleRate = (VstIntPtr)sampleRate;
    script.blockSize = size;
    instance = std::make_unique<Instance>(script);
    // Sixteen channels of one full block each; run() never asks for more frames than this.
    outputs.assign(16, std::vector<float>((size_t)size, 0.f));
    onsetFrames.assign(16, {});
    sounding.assign(16, false);
    // Writes into the current host script, so it has to come after the Instance has been created.
    fillTimeInfo();
}

bool SeqDriver::hostPathLive()
{
    // -1 means not probed yet. The result is kept for the whole process, so later calls make no
    // further instance.
    static int live = -1;
    if (live < 0)
    {
        HostScript script;
        script.time.tempo = 120;
        script.time.sampleRate = 44100;
        script.time.ppqPos = 1.0;
        script.time.flags = kVstTransportPlaying;
        Instance probe(script);
        std::vector<float> channel(64, 0.f);
        float* outs[16];
        // All 16 outputs share one buffer, because the probe looks at the transport state and not
        // at the audio.
        for (auto& o : outs)
            o = channel.data();
        AEffect* ae = probe->getAeffect();
        ae->processReplacing(ae, nullptr, outs, 64);
        // The path counts as live if the engine saw the playing flag and moved on from the
        // position 1.0 it was given.
        live = probe->hostPlaying == 1 && probe->songPosition > 1.0;
    }
    return live == 1;
}

void SeqDriver::setTempo(double bpm)
{
    // Keep the musical position continuous across the change.
    anchorPpq += (double)(position - anchorFrame) * tempo / 60.0 / rate;
    // The anchor sum above needs the old frame and tempo, so both change only after it. At 120 BPM
    // and 44.1 kHz, 44100 elapsed frames add 2 quarters.
    anchorFrame = position;
    tempo = bpm;
}

void SeqDriver::relocate(double ppq)
{
    // Only the musical position jumps; the frame count runs on, so recorded events stay in order.
    anchorPpq = ppq;
    anchorFrame = position;
}

void SeqDriver::setCycle(double startPpq, double endPpq)
{
    cycleOn = true;
    cycleStart = startPpq;
    cycleEnd = endPpq;
}

void SeqDriver::fillTimeInfo()
{
    VstTimeInfo& t = currentScript().time;
    double ppq = anchorPpq + (double)(position - anchorFrame) * tempo / 60.0 / rate;
    if (!playing)
    {
        // A stopped host keeps its position.
        anchorPpq = ppq;
        anchorFrame = position;
    }
    if (cycleOn && ppq >= cycleEnd)
    {
        // A host wraps its own position at the cycle end too.
        const double len = cycleEnd - cycleStart;
        // With a cycle from 1.0 to 2.5, position 2.75 becomes 1.0 + fmod(1.75, 1.5) = 1.25. The
        // length test avoids a division by zero.
        if (len > 0) ppq = cycleStart + std::fmod(ppq - cycleStart, len);
        anchorPpq = ppq;
        anchorFrame = position;
    }
    t.samplePos = (double)position;
    t.sampleRate = rate;
    t.ppqPos = ppq;
    t.tempo = tempo;
    t.cycleStartPos = cycleStart;
    t.cycleEndPos = cycleEnd;
    t.flags = kVstTempoValid | kVstPpqPosValid | kVstCyclePosValid |
              (playing ? kVstTransportPlaying : 0) | (cycleOn ? kVstTransportCycleActive : 0);
}

void SeqDriver::run(int64_t frames)
{
    while (frames > 0)
    {
        // The last block may be shorter: 1100 frames at block size 512 run as 512, 512 and 76.
        const int32_t n = frames < blockSize ? (int32_t)frames : blockSize;
        block(n);
        frames -= n;
    }
}

void SeqDriver::block(int32_t frames)
{
    // The time must be in place before render(), and the MIDI list empty, so that it holds this
    // block's events alone.
    fillTimeInfo();
    sentMidi().clear();
    for (auto& c : outputs)
        std::fill(c.begin(), c.end(), 0.f);
    render(frames);

    for (const VstMidiEvent& e : sentMidi().events)
        events.push_back({position + e.deltaFrames, (uint8_t)e.midiData[0], (uint8_t)e.midiData[1],
                          (uint8_t)e.midiData[2]});
    for (int c = 0; c < 16; ++c)
    {
        for (int32_t i = 0; i < frames; ++i)
        {
            const bool on = std::fabs(outputs[c][(size_t)i]) > 1e-6f;
            // An onset is a change from silence to sound. `sounding` survives between blocks, so a
            // sound that crosses a block boundary is counted once.
            if (on && !sounding[c]) onsetFrames[c].push_back(position + i);
            sounding[c] = on;
        }
    }
    // Advanced last, because the event and onset frames above count from the start of the block.
    position += frames;
}

void SeqDriver::render(int32_t frames)
{
    float* outs[16];
    for (int c = 0; c < 16; ++c)
        outs[c] = outputs[c].data();
    if (path == Path::Host)
    {
        AEffect* ae = instance->effect->getAeffect();
        ae->processReplacing(ae, nullptr, outs, frames);
    }
    else
        engine().processReplacing(nullptr, outs, frames);
}

std::vector<MidiEvent> SeqDriver::noteOns(int32_t note) const
{
    std::vector<MidiEvent> r;
    // A negative note matches every note; the result keeps the order of recording.
    for (const MidiEvent& m : events)
        if (m.isNoteOn() && (note < 0 || m.data1 == note)) r.push_back(m);
    return r;
}

std::vector<MidiEvent> SeqDriver::noteOffs(int32_t note) const
{
    std::vector<MidiEvent> r;
    for (const MidiEvent& m : events)
        if (m.isNoteOff() && (note < 0 || m.data1 == note)) r.push_back(m);
    return r;
}

std::vector<int64_t> SeqDriver::noteOnFrames(int32_t note) const
{
    std::vector<int64_t> r;
    for (const MidiEvent& m : noteOns(note))
        r.push_back(m.frame);
    return r;
}

void preparePad(MorvaDSP& e, int32_t pad, int32_t note)
{
    e.padMode[pad] = 0.f;
    e.midiOutNoteGrid[0][pad] = note;
    static const float lanes[kNumLanes] = {0.f, 0.f, 0.5f, 0.5f, 0.f, 0.5f, 1.0f, 0.5f, 0.f};
    for (int k = 0; k < kNumPatternsPerChain; ++k)
    {
        // Covers all patterns of the pad's current chain, so padChain must be set before this
        // call.
        PatternRecord& r = e.pattern(pad, e.padChain[pad], k);
        for (int s = 0; s < kNumSteps; ++s)
        {
            for (int l = 0; l < kNumLanes; ++l)
                r.lanes[l][s] = lanes[l];
            r.stepTypes[s] = 0;
            r.stepEnables[s] = 1;
        }
        r.startStep = 0;
        r.startValue = 0;
        r.length = 16;
    }
    e.updatePatternFlags(pad);
}

void setSteps(MorvaDSP& e, int32_t pad, std::initializer_list<int32_t> steps, float level)
{
    PatternRecord& r = e.currentPattern(pad);
    // Other steps keep their levels, so repeated calls add up. Step numbers are not checked and
    // must lie within the pattern.
    for (int32_t s : steps)
        r.lanes[kLaneLevel][s] = level;
    // The flags are refreshed after the levels are written, so that they reflect the new steps.
    e.updatePatternFlags(pad);
}

} // namespace morva::test
