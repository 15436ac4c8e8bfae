#include "tests/engine/golden/GoldenScenes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/TessiberEdit.h"
#include "tests/support/HostAnswers.h"

namespace morva::golden
{

namespace
{

// The callback hands out the address of this object, so Scene::block must fill it before it calls
// the plugin.
VstTimeInfo hostTime{};
// Points at the live Scene's pending list; while it is null, MIDI sent by the plugin is dropped.
std::vector<int32_t>* sentEvents = nullptr;

VstIntPtr VSTCALLBACK digestHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    // The shared helper gets each opcode first; the switch sees only those it leaves unanswered.
    if (auto answer =
            testsupport::answerHostQuery(opcode, ptr, {.product = "Digest", .vendor = "Digest"}))
        return *answer;
    switch (opcode)
    {
    case audioMasterGetTime:
        return (VstIntPtr)&hostTime;
    case audioMasterProcessEvents:
        if (sentEvents && ptr)
        {
            const VstEvents* ev = (const VstEvents*)ptr;
            for (int i = 0; i < ev->numEvents; ++i)
            {
                const VstMidiEvent* m = (const VstMidiEvent*)ev->events[i];
                // Each event becomes three words: a marker, the frame offset and the packed MIDI
                // bytes. The marker tells it from an editor message in the same list.
                sentEvents->push_back(0x4d494449); // "MIDI"
                sentEvents->push_back(m->deltaFrames);
                // midiData holds plain chars, so a status such as 0x90 can be negative; without
                // the uint8_t casts its sign would fill the upper bits. Bytes 0x90, 60, 100 pack
                // to 0x643c90.
                sentEvents->push_back((uint8_t)m->midiData[0] | (uint8_t)m->midiData[1] << 8 |
                                      (uint8_t)m->midiData[2] << 16);
            }
        }
        return 1;
    default:
        return 0;
    }
}

// Records the editor messages in the same stream as the MIDI events.
class LogWorker : public EngineWorker
{
public:
    // Null drops the messages; the Scene constructor points it at its own pending list, which
    // keeps messages and MIDI in the order they were sent.
    std::vector<int32_t>* log = nullptr;
    void setParameter(int32_t index, float value) override
    {
        if (!log) return;
        int32_t bits;
        // The float is logged by its bits, so the smallest change in a value changes the digest;
        // 1.0f is logged as 0x3f800000.
        std::memcpy(&bits, &value, 4);
        log->push_back(0x50415241); // "PARA"
        log->push_back(index);
        log->push_back(bits);
    }
    void renderPreCalc(int32_t pad, int32_t mode) override
    {
        // Three words like a parameter message, told apart by the first one.
        if (log) log->insert(log->end(), {0x52454e44, pad, mode});
    }
    // File and browser requests do nothing here and the loads report failure: the scenes write
    // their audio straight into the engine's buffers, so no disk content reaches the digest.
    void queueSampleListing(const char*, int32_t, int32_t) override {}
    void queueSampleLoad(const char*, int32_t, int32_t) override {}
    void listSampleFolder(int32_t) override {}
    bool loadSampleFile(const char*, int32_t, int32_t) override { return false; }
    bool loadGrooveFile(const char*) override { return false; }
    bool saveGrooveFile(const char*) override { return false; }
    void clearBrowserTables(bool) override {}
};

// A sine with a little noise on top. The noise comes from a generator written out here, not from
// the library, so a seed gives the same noise everywhere.
std::vector<float> tone(int frames, float hz, unsigned seed, float amp = 0.3f)
{
    std::vector<float> v(frames);
    for (int i = 0; i < frames; ++i)
    {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly; the result runs from
        // -0.5 to just under 0.5. Scaled by 0.1 it adds at most 0.05 to the sine.
        const float noise = (float)(seed >> 8) / 16777216.f - 0.5f;
        v[i] = amp * (float)std::sin(2.0 * 3.14159265358979 * hz * i / 44100.0) + 0.1f * noise;
    }
    return v;
}

// One plugin instance with its host clock and output log. The worker and sentEvents hold pointers
// to the pending member, so a Scene has to stay where it was built; the unique_ptr and the
// declared destructor rule out copies and moves.
struct Scene
{
    std::unique_ptr<TessiberEdit> effect;
    LogWorker worker;
    WordSink* sink = nullptr;
    std::vector<int32_t> stream;  // the block's words: outputs, then MIDI and messages
    std::vector<int32_t> pending; // MIDI and messages since the last block
    // Song position in quarter notes; it stands still while the transport is stopped.
    double ppq = 0.0;
    double tempo = 120.0;
    bool playing = true;
    // Frames rendered so far, counted while stopped too, so the scenes' loops end whatever the
    // transport does.
    long frame = 0;
    double cycleStart = 0.0, cycleEnd = 0.0; // an active host cycle when end > start

    explicit Scene(WordSink& to) : sink(&to)
    {
        // The clock outlives a Scene, so tempo, cycle and flags left by the scene before must be
        // wiped. This comes before the plugin is built because its constructor may already call
        // the host.
        hostTime = VstTimeInfo{};
        hostTime.sampleRate = 44100;
        hostTime.tempo = tempo;
        hostTime.flags = kVstTransportPlaying | kVstTempoValid | kVstPpqPosValid;
        effect = std::make_unique<TessiberEdit>(digestHost, nullptr);
        effect->setWorker(&worker);
        worker.log = &pending;
        // Set after construction, so events sent while the plugin is being built stay out of the
        // stream.
        sentEvents = &pending;
        // Restarts the C library's random sequence after construction, so whatever draws from it
        // starts each scene at the same point.
        std::srand(1);
    }
    // The body runs before the members are destroyed, so events sent during the plugin's teardown
    // are dropped and not appended to a dead vector.
    ~Scene() { sentEvents = nullptr; }

    TessiberEdit& e() { return *effect; }

    void sample(int p, int frames, float hz, float amp = 0.3f)
    {
        TessiberEdit& x = e();
        const auto l = tone(frames, hz, 1u + p, amp);
        // The right channel is 1% higher and has its own noise seed, so swapped or merged channels
        // change the words.
        const auto r = tone(frames, hz * 1.01f, 100u + p, amp);
        // The voice is stopped before its buffers are resized, so that it does not go on reading
        // memory that may move.
        x.stopVoice(p);
        x.resizeSourceBuffer(p, frames, 0);
        x.resizePlayBuffer(p, frames);
        for (StereoBufferPair* pair : {&x.sourceBuffers[p], &x.playBuffers[p]})
        {
            // The clear goes four floats past the capacity, so reads beyond the last audio frame
            // find zeros and not leftover memory.
            std::memset(pair->left, 0, sizeof(float) * (size_t)(pair->capacity + 4));
            std::memset(pair->right, 0, sizeof(float) * (size_t)(pair->capacity + 4));
            std::memcpy(pair->left, l.data(), sizeof(float) * (size_t)frames);
            std::memcpy(pair->right, r.data(), sizeof(float) * (size_t)frames);
        }
        x.padSourceFrames[p] = frames;
        x.padSourceRate[p] = 44100;
        x.padSampleLength[p] = (float)x.padPlayLength[p];
        x.padHasSample[p] = 1;
    }

    // Clears every pattern of the pad's chain; levels 0, plain, enabled.
    void clearPatterns(int p)
    {
        // Indexed by lane number, so the values must stay in the order of the kLane constants.
        static const float lanes[kNumLanes] = {0.f, 0.f, 0.5f, 0.5f, 0.f, 0.5f, 1.0f, 0.5f, 0.f};
        for (int k = 0; k < kNumPatternsPerChain; ++k)
        {
            PatternRecord& r = e().pattern(p, e().padChain[p], k);
            for (int s = 0; s < kNumSteps; ++s)
            {
                for (int l = 0; l < kNumLanes; ++l)
                    r.lanes[l][s] = lanes[l];
                r.stepTypes[s] = 0;
                r.stepEnables[s] = 1;
            }
            r.startStep = 0;
            r.length = 16;
        }
        // Scenes that edit a pattern after this call updatePatternFlags again, so that the flags
        // follow the new steps.
        e().updatePatternFlags(p);
    }

    // Renders one block in a fixed order: incoming events, host clock, audio, log, then the clock
    // moves on. The clock the plugin sees is therefore the position of the block's first frame.
    void block(int frames, VstEvents* events = nullptr)
    {
        if (events) e().processEvents(events);
        hostTime.tempo = tempo;
        hostTime.ppqPos = ppq;
        hostTime.samplePos = (double)frame;
        // Only the playing and cycle bits are rebuilt; the tempo and position valid bits from the
        // constructor stay set.
        hostTime.flags = (hostTime.flags & ~(kVstTransportPlaying | kVstTransportCycleActive)) |
                         (playing ? kVstTransportPlaying : 0) |
                         (cycleEnd > cycleStart ? kVstTransportCycleActive : 0);
        hostTime.cycleStartPos = cycleStart;
        hostTime.cycleEndPos = cycleEnd;
        // Zeroed for each block, so a channel the plugin leaves alone adds zeros to the digest and
        // not stray memory.
        std::vector<std::vector<float>> out(16, std::vector<float>((size_t)frames, 0.f));
        float* ptrs[16];
        for (int c = 0; c < 16; ++c)
            ptrs[c] = out[c].data();
        AEffect* a = e().getAeffect();
        stream.clear();
        stream.push_back(0x424c4f43); // "BLOC"
        // The size is part of the stream, so the same audio cut into other blocks gives another
        // digest. A block of 512 frames makes 2 + 16 * 512 = 8194 words before any messages.
        stream.push_back(frames);
        a->processReplacing(a, nullptr, ptrs, frames);
        for (int c = 0; c < 16; ++c)
            for (int i = 0; i < frames; ++i)
            {
                int32_t bits;
                std::memcpy(&bits, &out[c][(size_t)i], 4);
                stream.push_back(bits);
            }
        // Also carries messages caused by parameter changes made between the last block and this
        // one.
        stream.insert(stream.end(), pending.begin(), pending.end());
        pending.clear();
        sink->words(stream.data(), stream.size());
        frame += frames;
        // At tempo 120, 512 frames move the position by 512 * 120 / 60 / 44100, about 0.0232
        // quarter notes.
        if (playing) ppq += (double)frames * tempo / 60.0 / 44100.0;
        // The host jumps back a little after the cycle end (the engine wraps
        // inside the block that passes the end).
        if (cycleEnd > cycleStart && ppq >= cycleEnd + 0.05) ppq = cycleStart + (ppq - cycleEnd);
    }
};

// Collects the MIDI for one block and lays it out as the plugin interface expects it.
struct Notes
{
    std::vector<VstMidiEvent> midi;
    std::vector<unsigned char> storage;
    void add(int status, int d1, int d2, int frame)
    {
        VstMidiEvent m{};
        m.type = kVstMidiType;
        m.byteSize = sizeof(VstMidiEvent);
        m.deltaFrames = frame;
        m.midiData[0] = (char)status;
        m.midiData[1] = (char)d1;
        m.midiData[2] = (char)d2;
        midi.push_back(m);
    }
    // The list points into storage and midi, so it holds only until the next add() or events() and
    // while this object lives. Scenes therefore keep their Notes until block() has returned.
    VstEvents* events()
    {
        // NOLINTNEXTLINE(bugprone-sizeof-expression): the list's trailing array of event pointers
        storage.assign(sizeof(VstEvents) + (midi.size() + 2) * sizeof(VstEvent*), 0);
        VstEvents* ev = (VstEvents*)storage.data();
        ev->numEvents = (VstInt32)midi.size();
        for (size_t i = 0; i < midi.size(); ++i)
            ev->events[i] = (VstEvent*)&midi[i];
        return ev;
    }
};

// The benchmark's own scene: 16 pitched one-shots, filter and LFO, a hit of
// every pad on every beat.
void sceneBench(Scene& s)
{
    TessiberEdit& e = s.e();
    for (int p = 0; p < 16; ++p)
    {
        s.sample(p, 3 * 44100, 80.f + 37.f * p);
        e.setParameter(kParamPitch + p, 0.35f + 0.02f * p);
        e.setParameter(kParamFine + p, 0.45f);
        e.setParameter(kParamHold + p, 1.f);
        e.setParameter(kParamCutoff + p, 0.6f);
        e.setParameter(kParamResonance + p, 0.4f);
        e.setParameter(kParamLfo + 16 * p + kLfoToFilter, 0.8f);
        e.setParameter(kParamLfo + 16 * p + kLfoToPan, 0.25f);
        e.setParameter(kParamLfo + 16 * p + kLfoRate, 0.3f + 0.01f * p);
        // Values run from 0 to 14 in steps of two, and pads eight apart share one: pads 1 and 9
        // both get 2.
        e.outputPair[p] = (p % 8) * 2;
    }
    e.setParameter(kParamFilterTypeAll, 0.34f);
    for (int b = 0; b < 420; ++b)
    {
        // Rounds the frame up to the next beat, 22050 frames at tempo 120. At frame 22016 the beat
        // is 22050, inside this block, so the hits get offset 34; a block that starts on a beat
        // gets offset 0.
        const long beat = ((s.frame + 22049) / 22050) * 22050;
        Notes n;
        if (beat < s.frame + 512)
            for (int p = 0; p < 16; ++p)
                n.add(0x90, 60 + p, 70 + 3 * p, (int)(beat - s.frame));
        s.block(512, n.midi.empty() ? nullptr : n.events());
    }
}

// A sequenced kit: one-shot and loop pads, every step type, lanes, groove,
// micro-timing, time offsets, filter and modulation modes, LFO shapes,
// sends, dynamics, choke groups, the metronome and odd block sizes.
void sceneSequence(Scene& s, int groove, float shuffle, bool linear, int key, bool micro = true)
{
    TessiberEdit& e = s.e();
    e.linearEnvelopes = linear;
    e.setParameter(kParamShuffle, shuffle);
    e.grooveType = groove;
    // The two halves of the table get different ranges: -0.01 to 0.03 here, 0 to 0.3 in the second
    // half.
    for (int k = 0; k < 16; ++k)
        e.grooveTable[k] = 0.01f * (float)((k * 7) % 5) - 0.01f;
    for (int k = 0; k < 16; ++k)
        e.grooveTable[16 + k] = 0.1f * (float)(k % 4);
    e.metronomeOn = 1;
    e.recordOn = 1;
    for (int p = 0; p < 16; ++p)
    {
        if (p == 13) continue; // a pad without a sample
        const bool loop = p >= 10;
        s.sample(p, loop ? 88200 + 1000 * p : 20000 + 3000 * p, 60.f + 41.f * p, 0.5f);
        e.padMode[p] = loop ? 1.f : 0.f;
        s.clearPatterns(p);
        e.midiOutNoteGrid[0][p] = 36 + p;
        PatternRecord& r = e.currentPattern(p);
        for (int st = 0; st < 16; ++st)
        {
            // The && binds first: all pads get every third step, odd pads also steps 1, 5, 9 and
            // 13. Pad 3 thus plays 0, 1, 3, 5, 6, 9, 12, 13 and 15.
            if ((st + p) % 3 == 0 || (p & 1 && st % 4 == 1))
                r.lanes[kLaneLevel][st] = 0.3f + 0.04f * st;
            // Thinly spreads types 0 to 11 over the kit. Pad 1 at step 7 gives 26, a multiple of
            // 13, so it gets type 8; most steps stay plain.
            r.stepTypes[st] = ((p * 5 + st * 3) % 13 == 0) ? (p + st) % 12 : 0;
            r.lanes[kLaneCutoff][st] = 0.3f + 0.03f * (float)((st * p) % 10);
            r.lanes[kLaneResonance][st] = 0.2f + 0.05f * (float)(st % 5);
            r.lanes[kLanePitch][st] = p == 3 ? 0.05f * st : 0.f;
            r.lanes[kLanePan][st] = 0.5f + 0.03f * (float)((st % 7) - 3);
            r.lanes[kLaneGate][st] = st == 6 ? 0.01f : 0.4f + 0.04f * st;
            r.lanes[kLaneSend][st] = p == 5 ? 0.1f * (st % 8) : 0.f;
            if (p == 4 && micro)
                r.lanes[kLaneMicroTiming][st] = st % 3 == 0 ? 0.1f : (st % 3 == 1 ? 0.9f : 0.5f);
        }
        if (p == 7) r.stepEnables[5] = 0;
        if (p == 8)
        {
            r.lanes[kLaneLevel][2] = 1.f;
            r.stepTypes[3] = 11;
            r.stepTypes[4] = 11; // a tie of two steps
        }
        // A length of 5 does not divide 16, so this pattern shifts against the bar on each pass.
        if (p == 9) r.length = 5;
        if (p == 12) r.startStep = 3, r.length = 7;
        for (int k = 0; k < 16; ++k)
            e.padSlicePoints[p][k] = loop ? (k * 37) % 200 : 0;
        e.updatePatternFlags(p);

        // For every fourth pad, 0.4803 times 24.99 is 12.0025; the small extra keeps the product
        // just above 12, clear of float rounding.
        e.setParameter(kParamPitch + p, p % 4 == 0 ? 12.f / 24.99f + 0.0001f : 0.3f + 0.025f * p);
        e.setParameter(kParamFine + p, p % 4 == 0 ? 0.5f : 0.45f + 0.01f * (p % 3));
        e.setParameter(kParamAttack + p, 0.02f * (p % 3));
        e.setParameter(kParamDecay + p, 0.1f + 0.02f * p);
        e.setParameter(kParamHold + p, 0.05f * (p % 5));
        e.setParameter(kParamRelease + p, 0.1f + 0.01f * p);
        e.setParameter(kParamSustain + p, 0.3f + 0.03f * p);
        e.setParameter(kParamCutoff + p, 0.3f + 0.04f * p);
        e.setParameter(kParamResonance + p, 0.1f + 0.05f * (p % 8));
        e.setParameter(kParamVolume + p, 0.6f + 0.02f * p);
        e.setParameter(kParamPan + p, 0.1f + 0.05f * p);
        e.setParameter(kParamSend + p, p == 1 ? 0.7f : (p == 2 ? 1.f : (p == 6 ? 0.2f : 0.f)));
        e.setParameter(kParamGate + p, 0.3f + 0.05f * p);
        e.padFilterType[p] = (float)(p % 4) / 3.f;
        // padFilterType is written directly, so the mode has to be updated by hand afterwards.
        e.updateFilterMode(p);
        e.padFilterModMode[p] = 0.1f + 0.2f * (float)(p % 5);
        e.setParameter(kParamFilterSmooth, 0.3f); // the selected pad only
        e.outputPair[p] = (p % 8) * 2;
        const int lfo = kParamLfo + 16 * p;
        e.setParameter(lfo + kLfoShape, (float)(p % 7) / 6.f);
        e.setParameter(lfo + kLfoRate, 0.2f + 0.03f * p);
        // Different divisors give the pads different mixes of targets: pad 10 moves filter, level
        // and resonance, pad 12 only pan.
        if (p % 3 == 0) e.setParameter(lfo + kLfoToPan, 0.2f);
        if (p % 3 == 1) e.setParameter(lfo + kLfoToFilter, 0.75f);
        if (p % 4 == 2) e.setParameter(lfo + kLfoToLevel, 0.7f);
        if (p % 5 == 3) e.setParameter(lfo + kLfoToPitch, 0.6f);
        if (p % 6 == 4) e.setParameter(lfo + kLfoToReso, 0.3f);
        if (p == 11) e.setParameter(lfo + kLfoToStart, 0.7f);
        if (p % 4 == 1) e.setParameter(lfo + kLfoRetrig, 1.f);
        if (p == 5) e.setParameter(lfo + kLfoPwm, 0.2f);
        if (p == 6) e.setParameter(lfo + kLfoDelay, 0.1f), e.setParameter(lfo + kLfoRise, 0.2f);
        e.padDynamicsOn[p] = p % 2;
        e.padGroupNumber[p] = p == 14 ? 1 : (p == 15 ? 5 : 0);
        if (p == 10) e.midiOutCcGrid[0][p] = 74;
    }
    e.padTimingOffset[9] = 0.05;
    e.updatePatternFlags(9);
    // The scene list passes ordinary pads, -1 for none, 13 for the pad left without a sample, and
    // 20, which is past the last pad.
    e.dynamicsKeyPad = key;
    e.setParameter(kParamCompRatio, 0.7f);
    e.setParameter(kParamCompThreshold, 0.2f);
    e.setParameter(kParamCompAttack, 0.3f);
    e.setParameter(kParamCompRelease, 0.4f);
    e.repeatSendLevel = 0.25f;

    // One round of ten blocks is 1470 frames, so a beat of 22050 takes 15 rounds and the whole
    // scene 4800 blocks. Single-frame and odd sizes put block edges in the middle of steps.
    static const int sizes[] = {512, 64, 1, 333, 100, 7, 256, 65, 130, 2};
    int k = 0;
    while (s.frame < 8 * 88200)
    {
        Notes n;
        if (k % 37 == 5) n.add(0x90, 60 + (k % 16), 100, 0);
        s.block(sizes[k % 10], n.midi.empty() ? nullptr : n.events());
        ++k;
        // k has already been raised, so the new volume first applies to block index 400.
        if (k == 400) e.setParameter(kParamMasterVolume, 0.5f);
    }
}

// The repeater over a sequenced kit, on the sixteenth and the fine grid.
void sceneRepeater(Scene& s, int division)
{
    TessiberEdit& e = s.e();
    for (int p = 0; p < 8; ++p)
    {
        s.sample(p, 30000, 100.f + 50.f * p);
        s.clearPatterns(p);
        e.midiOutNoteGrid[0][p] = 40 + p;
        PatternRecord& r = e.currentPattern(p);
        r.lanes[kLaneLevel][p] = 1.f;
        r.lanes[kLaneLevel][(p + 5) % 16] = 0.5f;
        if (p == 3) r.stepTypes[3] = 6;
        e.updatePatternFlags(p);
        e.padFilterType[p] = p % 2 ? 0.34f : 0.f;
        e.updateFilterMode(p);
        e.padRepeatFlag[p] = p != 1;
    }
    e.repeatSendLevel = 0.25f;
    // Four blocks run first because the bar length and bar position read below come from the
    // running engine.
    while (s.frame < 2048)
        s.block(512);
    const int32_t bar = e.samplesPerBar;
    int32_t period = bar / (1 << division);
    const int32_t grid = bar / 16;
    e.repeatStopping = 0;
    e.repeatPeriodThird = period;
    e.repeatFineGrid = 0;
    // With a bar of 88200, division 4 gives a period of 5512, equal to the grid, and division 6
    // gives 1378. Both enter here; the margin of 100 lets the sixteenth itself in, and only
    // division 6 turns the fine grid on.
    if (period < grid + 100)
    {
        e.repeatFineGrid = division != 4;
        e.repeatPeriodThird = grid;
    }
    e.repeatPeriod = e.repeatPeriodQuantised = period;
    e.repeatPeriodPending = 0;
    const int32_t pos = e.barSampleCounter;
    // Splits the bar position into the part inside the current period and the start of that
    // period, so the repeater begins in phase with the bar. With position 2048 and a period of
    // 5512 these are 2048 and 0.
    e.repeatCounterFirst = e.repeatCounterSecond = pos % e.repeatPeriodThird;
    e.repeatCounterThird = pos - e.repeatCounterFirst;
    e.repeatPeriodSecond = e.repeatPeriod;
    int k = 0;
    while (s.frame < 3 * 88200)
    {
        s.block(k % 3 == 0 ? 512 : 300);
        // Asks for the stop after 200 repeating blocks; the rest of the scene covers the way out
        // of the repeat.
        if (++k == 200) e.repeatStopRequest = 1;
    }
}

// A stopped transport: live notes mid-block, loop pads from notes, resonant
// filters ringing out, a MIDI export flag for part of the time.
void sceneStopped(Scene& s)
{
    TessiberEdit& e = s.e();
    // The position stays at 0 for the whole scene, so the hits come from the notes sent below.
    s.playing = false;
    for (int p = 0; p < 16; ++p)
    {
        s.sample(p, 10000 + 2000 * p, 200.f + 20.f * p);
        e.padMode[p] = p >= 8 ? 1.f : 0.f;
        e.padFilterType[p] = (float)((p + 1) % 4) / 3.f;
        e.updateFilterMode(p);
        e.setParameter(kParamResonance + p, 0.9f);
        e.setParameter(kParamRelease + p, 0.05f);
        e.setParameter(kParamPitch + p, p % 2 ? 0.5f : 0.4f);
        e.setParameter(kParamFine + p, 0.5f);
        for (int k = 0; k < 16; ++k)
            e.padSlicePoints[p][k] = 0;
        e.outputPair[p] = (p % 8) * 2;
    }
    for (int b = 0; b < 300; ++b)
    {
        Notes n;
        if (b % 9 == 0)
            for (int p = 0; p < 16; p += 1 + (b % 3))
                n.add(0x90, 60 + p, 20 + (b * 7 + p * 13) % 107, (b * 31 + p * 17) % 256);
        if (b % 9 == 4) n.add(0x80, 60 + (b % 16), 0, 10);
        // The flag is up for blocks 200 to 229, so the stream holds output before, during and
        // after it.
        e.midiExporting = b >= 200 && b < 230;
        s.block(256, n.midi.empty() ? nullptr : n.events());
    }
}

// A kit that falls silent and is hit again: short pads of every filter
// type ringing out to rest, LFOs of every shape on cutoff, resonance, pan
// and pitch (with a phase offset, a pulse width, a delay and rise), every
// cutoff modulation mode, loop pads, controllers sent for the cutoff, steps
// on two pads, hits that come between long rests at odd frames, a stop and a
// new tempo on the way.
void sceneRestAndHit(Scene& s)
{
    TessiberEdit& e = s.e();
    s.tempo = 97.0;
    e.setParameter(kParamShuffle, 0.35f);
    for (int p = 0; p < 16; ++p)
    {
        const bool loop = p % 6 == 5;
        s.sample(p, loop ? 30000 + 500 * p : 2000 + 700 * p, 90.f + 53.f * p, 0.6f);
        e.padMode[p] = loop ? 1.f : 0.f;
        s.clearPatterns(p);
        for (int k = 0; k < 16; ++k)
            e.padSlicePoints[p][k] = 0;
        e.setParameter(kParamPitch + p, 0.3f + 0.03f * (p % 9));
        e.setParameter(kParamFine + p, 0.47f);
        e.setParameter(kParamDecay + p, 0.05f + 0.01f * p);
        e.setParameter(kParamRelease + p, 0.05f);
        e.setParameter(kParamCutoff + p, 0.35f + 0.03f * p);
        e.setParameter(kParamResonance + p, 0.2f + 0.05f * (p % 10));
        e.setParameter(kParamPan + p, 0.2f + 0.04f * p);
        e.padFilterType[p] = (float)(p % 4) / 3.f;
        e.updateFilterMode(p);
        e.padFilterModMode[p] = 0.1f + 0.22f * (float)(p % 4) + (p == 11 ? 0.1f : 0.f);
        e.setParameter(kParamFilterSmooth, 0.2f + 0.04f * p); // on the selected pad
        e.outputPair[p] = (p % 8) * 2;
        const int lfo = kParamLfo + 16 * p;
        e.setParameter(lfo + kLfoShape, (float)(p % 6) / 5.999f + 0.01f);
        e.setParameter(lfo + kLfoRate, 0.15f + 0.04f * p);
        if (p % 4 != 3) e.setParameter(lfo + kLfoToFilter, 0.15f + 0.05f * p);
        if (p % 3 == 0) e.setParameter(lfo + kLfoToReso, 0.7f);
        if (p % 5 == 1) e.setParameter(lfo + kLfoToPan, 0.2f);
        if (p % 7 == 2) e.setParameter(lfo + kLfoToPitch, 0.58f);
        if (p % 4 == 1) e.setParameter(lfo + kLfoPhase, 0.3f + 0.1f * p / 16.f);
        if (p == 9) e.setParameter(lfo + kLfoPwm, 0.8f);
        if (p == 10) e.setParameter(lfo + kLfoDelay, 0.2f), e.setParameter(lfo + kLfoRise, 0.3f);
        if (p % 8 == 6) e.setParameter(lfo + kLfoRetrig, 1.f);
        if (p % 5 == 0) e.midiOutCcGrid[0][p] = 20 + p;
        e.selectedPad = p; // each pad's own smoothing
    }
    e.selectedPad = 4;
    // Pad 7 gets step 3 and pad 12 step 10; the other pads have cleared patterns and sound only
    // from notes.
    for (int p : {7, 12})
    {
        PatternRecord& r = e.currentPattern(p);
        r.lanes[kLaneLevel][p == 7 ? 3 : 10] = 0.9f;
        r.lanes[kLaneCutoff][p == 7 ? 3 : 10] = 0.8f;
        e.updatePatternFlags(p);
        e.midiOutNoteGrid[0][p] = 50 + p;
    }
    static const int sizes[] = {512, 300, 64, 1, 65, 512, 129, 400};
    int k = 0;
    while (s.frame < 6 * 44100)
    {
        Notes n;
        if (k % 45 == 3 || k % 45 == 20)
            for (int p = k % 3; p < 16; p += 1 + k % 4)
                n.add(0x90, 60 + p, 30 + (k * 11 + p * 7) % 97, (k * 13 + p * 29) % 64);
        // For 20 blocks the position holds while the frame count goes on, so the song resumes
        // where it stopped.
        if (k == 150) s.playing = false;
        if (k == 170) s.playing = true;
        if (k == 260) s.tempo = 131.0;
        s.block(sizes[k % 8], n.midi.empty() ? nullptr : n.events());
        ++k;
    }
}

// An instance with nothing loaded: steps that send notes, LFOs that move
// filters and send their controllers, swing, odd blocks.
void sceneNothingLoaded(Scene& s)
{
    TessiberEdit& e = s.e();
    e.setParameter(kParamShuffle, 0.5f);
    for (int p = 0; p < 6; ++p)
    {
        s.clearPatterns(p);
        PatternRecord& r = e.currentPattern(p);
        // Start and stride differ by pad: pad 4 plays steps 1, 4, 7, 10 and 13, pad 5 plays 2, 6,
        // 10 and 14.
        for (int st = p % 3; st < 16; st += 3 + p % 2)
            r.lanes[kLaneLevel][st] = 0.5f;
        e.updatePatternFlags(p);
        e.midiOutNoteGrid[0][p] = 36 + p;
        e.padFilterType[p] = 1.f / 3.f;
        e.updateFilterMode(p);
        const int lfo = kParamLfo + 16 * p;
        e.setParameter(lfo + kLfoShape, (float)p / 5.999f + 0.01f);
        e.setParameter(lfo + kLfoRate, 0.4f + 0.05f * p);
        e.setParameter(lfo + kLfoToFilter, 0.9f);
        e.midiOutCcGrid[0][p] = 70 + p;
    }
    static const int sizes[] = {512, 77, 512, 1, 256};
    int k = 0;
    while (s.frame < 3 * 44100)
    {
        Notes n;
        if (k % 29 == 7) n.add(0x90, 60 + k % 16, 90, k % 50);
        s.block(sizes[k % 5], n.midi.empty() ? nullptr : n.events());
        ++k;
    }
}

// An idle instance: nothing loaded, no LFO, no filter; the metronome on,
// the master volume moving, notes for empty pads, a host cycle, a stop
// and a new tempo, odd blocks.
void sceneIdle(Scene& s)
{
    TessiberEdit& e = s.e();
    e.metronomeOn = 1;
    e.recordOn = 1;
    s.cycleStart = 2.0;
    // Falls between two sixteenths (5.37 * 4 = 21.48), so the wrap comes in the middle of a step.
    s.cycleEnd = 5.37;
    static const int sizes[] = {512, 100, 1, 512, 65, 260, 512};
    int k = 0;
    while (s.frame < 4 * 44100)
    {
        Notes n;
        if (k % 23 == 4) n.add(0x90, 60 + k % 16, 100, k % 90);
        if (k == 60) e.setParameter(kParamMasterVolume, 0.3f);
        if (k == 150) s.playing = false;
        if (k == 170) s.playing = true;
        if (k == 200) s.tempo = 93.0;
        s.block(sizes[k % 7], n.midi.empty() ? nullptr : n.events());
        ++k;
    }
}

// The name is the key in the digest file, so it must have no spaces and no '#', and at most 127
// characters, or readDigest cannot read its line back.
struct Entry
{
    const char* name;
    std::function<void(Scene&)> run;
};

// Built on first use and then shared; its order is the order of sceneNames().
const std::vector<Entry>& scenes()
{
    static const std::vector<Entry> list = {
        {"bench", sceneBench},
        {"sequence-swing", [](Scene& s) { sceneSequence(s, 0, 0.6f, false, 0); }},
        {"sequence-groove6-linear", [](Scene& s) { sceneSequence(s, 6, 1.f, true, 6); }},
        {"sequence-user-groove", [](Scene& s) { sceneSequence(s, 13, 0.8f, false, 11); }},
        {"sequence-no-key", [](Scene& s) { sceneSequence(s, 7, 0.5f, false, -1); }},
        {"sequence-key-no-sample", [](Scene& s) { sceneSequence(s, 8, 0.5f, false, 13); }},
        {"sequence-key-out-of-range", [](Scene& s) { sceneSequence(s, 12, 0.5f, false, 20); }},
        {"sequence-cycle",
         [](Scene& s)
         {
             // Set before the call, because block() reads the cycle from its first block on.
             s.cycleStart = 1.0;
             s.cycleEnd = 2.6137;
             sceneSequence(s, 0, 0.4f, false, 3, false);
         }},
        {"repeater-sixteenth", [](Scene& s) { sceneRepeater(s, 4); }},
        {"repeater-fine", [](Scene& s) { sceneRepeater(s, 6); }},
        {"stopped", sceneStopped},
        {"rest-and-hit", sceneRestAndHit},
        {"nothing-loaded", sceneNothingLoaded},
        {"idle", sceneIdle},
    };
    return list;
}

} // namespace

// The hash carries over between calls, so how the words are split over calls does not matter. The
// count is in words, not bytes.
void Fnv1aSink::words(const int32_t* w, size_t n)
{
    uint64_t h = hash;
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t word = (uint32_t)w[i];
        // Shifts take the lowest byte first on any machine, so the byte order of the processor
        // does not enter the hash: 0x424c4f43 feeds 43, 4f, 4c, 42.
        for (int b = 0; b < 32; b += 8)
        {
            h ^= (word >> b) & 0xffu;
            // The product wraps modulo 2^64, as the hash is defined; the XOR has to come before
            // it.
            h *= 1099511628211ull;
        }
    }
    hash = h;
    count += n;
}

// Leading zeros are kept, so the text is 16 digits for every hash and can be compared as a string;
// the 17th char is the terminator.
std::string Fnv1aSink::hex() const
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", (unsigned long long)hash);
    return text;
}

const std::vector<std::string>& sceneNames()
{
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> list;
        for (const Entry& e : scenes())
            list.push_back(e.name);
        return list;
    }();
    return names;
}

// Builds a new instance for each call, so scenes do not depend on the order they run in. An
// unknown name returns false and sends nothing to the sink.
bool renderScene(const std::string& name, WordSink& sink)
{
    for (const Entry& entry : scenes())
        if (name == entry.name)
        {
            Scene s(sink);
            entry.run(s);
            return true;
        }
    return false;
}

// A file that cannot be opened gives an empty list, the same as a file without digest lines.
std::vector<DigestLine> readDigest(const std::string& path)
{
    std::vector<DigestLine> lines;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return lines;
    char text[512];
    while (std::fgets(text, sizeof text, f))
    {
        // Cuts the line at the '#', so comment lines scan as empty and are skipped, while a remark
        // after the three fields does no harm.
        if (char* hash = std::strchr(text, '#')) *hash = 0;
        char scene[128], hash[32];
        unsigned long long words = 0;
        // The widths leave one char in each buffer for the terminator. A line without all three
        // fields is skipped silently.
        if (std::sscanf(text, "%127s %31s %llu", scene, hash, &words) == 3)
            lines.push_back({scene, hash, words});
    }
    std::fclose(f);
    return lines;
}

} // namespace morva::golden
