/*
 * Converts between engine state, host chunks and inflated records, and fills engines with known
 * state to send through them. A chunk is the deflated record, optionally a deflated run of floats,
 * and a four-byte little-endian trailer holding the first stream's length; makeChunk writes that
 * layout and samplesOf relies on it. The build functions start with an idle block, load WAV files
 * made by the sound fixtures, then set parameters and fields. After a restore, the comparison and
 * expect functions check fields, derived values and rendered audio.
 */
#include "tests/files/chunk/ChunkSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "files/FileWorker.h"
#include "files/StateRecord.h"
#include "tests/files/SoundFixtures.h"

namespace morva::test
{

Bytes takeChunk(MorvaDSP& d)
{
    void* data = nullptr;
    // The false asks for the whole bank rather than a single program; restore passes the same, so
    // the two match.
    const VstInt32 size = d.getChunk(&data, false);
    if (size <= 0 || !data) return {};
    const uint8_t* b = static_cast<const uint8_t*>(data);
    return Bytes(b, b + size);
}

Bytes recordOf(const Bytes& chunk)
{
    // The buffer is sized before inflating, so a successful result is kStateRecordSize bytes long
    // whatever count comes back in inflated.
    Bytes record(kStateRecordSize);
    size_t inflated = 0, source = 0;
    if (inflateStateRecord(chunk.data(), chunk.size(), record.data(), &inflated, &source) != Z_OK)
        return {};
    return record;
}

std::vector<float> samplesOf(const Bytes& chunk)
{
    if (chunk.size() < 4) return {};
    uint32_t z1 = 0;
    std::memcpy(&z1, chunk.data() + chunk.size() - 4, 4);
    // z1 is where the second stream would start. In a chunk of 104 bytes, a z1 of 100 points
    // straight at the trailer, which means there are no samples.
    if (z1 == 0 || z1 >= chunk.size() - 4) return {};
    std::vector<float> out(1 << 20);
    while (true)
    {
        // In: the room in bytes; out: the bytes produced. It has to be set again on each pass
        // because uncompress overwrites it.
        uLongf n = (uLongf)(out.size() * sizeof(float));
        const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &n, chunk.data() + z1,
                                  (uLong)(chunk.size() - 4 - z1));
        if (rc == Z_OK)
        {
            out.resize(n / sizeof(float));
            return out;
        }
        // The inflated size is not stored, so a full buffer means trying again with four times the
        // room. Sizes go from 1 << 20 floats up to 1 << 30, where the check ends the loop; other
        // zlib errors end it at once.
        if (rc != Z_BUF_ERROR || out.size() > (1u << 28)) return {};
        out.resize(out.size() * 4);
    }
}

Bytes deflateBytes(const void* data, size_t size)
{
    // compressBound gives the worst case, so the output cannot run out of room; the real length is
    // cut to afterwards. Level 1 favours speed over size.
    Bytes out(compressBound((uLong)size));
    uLongf n = (uLongf)out.size();
    if (compress2(out.data(), &n, static_cast<const Bytef*>(data), (uLong)size, 1) != Z_OK)
        return {};
    out.resize(n);
    return out;
}

Bytes makeChunk(const Bytes& record, const std::vector<float>* samples)
{
    Bytes chunk = deflateBytes(record.data(), record.size());
    // Taken before the samples are appended, so it is both the first stream's length and the
    // second one's offset. Without samples the trailer follows directly, which samplesOf reads as
    // none.
    const uint32_t z1 = (uint32_t)chunk.size();
    if (samples)
    {
        const Bytes z2 = deflateBytes(samples->data(), samples->size() * sizeof(float));
        chunk.insert(chunk.end(), z2.begin(), z2.end());
    }
    for (int i = 0; i < 4; ++i)
        chunk.push_back((uint8_t)(z1 >> (8 * i)));
    return chunk;
}

int32_t restore(MorvaDSP& d, Bytes chunk)
{
    // setChunk then gets a valid pointer and a size of 1 instead of an empty vector's possibly
    // null pointer. The chunk is taken by value, so the caller's bytes stay as they were.
    if (chunk.empty()) chunk.push_back(0);
    return d.setChunk(chunk.data(), (VstInt32)chunk.size(), false);
}

std::string fieldAt(size_t offset, const RecordTable& t)
{
    // Ranges are half open: a field at 8 with end 12 holds bytes 8 to 11. The first match wins.
    for (size_t i = 0; i < t.count; ++i)
        if ((int32_t)offset >= t.fields[i].offset && (int32_t)offset < t.fields[i].end())
            return t.fields[i].name;
    return "unread bytes";
}

std::vector<std::string> differences(const Bytes& a, const Bytes& b, const std::set<size_t>& ignore,
                                     const RecordTable& table)
{
    std::vector<std::string> out;
    if (a.size() != b.size()) return {"sizes differ"};
    std::string last;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i] == b[i] || ignore.count(i)) continue;
        const std::string name = fieldAt(i, table);
        // Consecutive differing bytes of one field give one entry: if bytes 8, 9 and 11 of a field
        // differ, only 8 is reported. Equal bytes in between do not start a new entry.
        if (name != last) out.push_back(name + " (first at " + std::to_string(i) + ")");
        last = name;
    }
    return out;
}

void expectSameDerivedValues(MorvaDSP& a, MorvaDSP& b)
{
    for (int p = 0; p < kNumPads; ++p)
    {
        SCOPED_TRACE("pad " + std::to_string(p));
        // Exact comparison, without tolerance: both engines must reach identical values. EXPECT
        // keeps going, so one run shows the mismatches of all pads.
        EXPECT_EQ(a.volCubed[p], b.volCubed[p]);
        EXPECT_EQ(a.padFilterMode[p], b.padFilterMode[p]);
        EXPECT_EQ(a.padFilterOn[p], b.padFilterOn[p]);
        EXPECT_EQ(a.cutoffSmoothing[p], b.cutoffSmoothing[p]);
        EXPECT_EQ(a.padTimingOffset[p], b.padTimingOffset[p]);
        EXPECT_EQ(a.padGroupValue[p], b.padGroupValue[p]);
        EXPECT_EQ(a.padSampleLength[p], b.padSampleLength[p]);
        EXPECT_EQ(a.padSourceRate[p], b.padSourceRate[p]);
        EXPECT_EQ(a.padLfo[p].cyclesPerBeat, b.padLfo[p].cyclesPerBeat);
        EXPECT_EQ(a.padPlayLength[p], b.padPlayLength[p]);
        // Frames to compare, taken from the first engine; each channel is compared bit for bit at
        // four bytes per frame.
        const size_t n = (size_t)a.padPlayLength[p];
        EXPECT_EQ(0, std::memcmp(a.playBuffers[p].left, b.playBuffers[p].left, 4 * n));
        EXPECT_EQ(0, std::memcmp(a.playBuffers[p].right, b.playBuffers[p].right, 4 * n));
    }
}

float versionBeside(float constant, VersionEdge edge, bool newer)
{
    // The adjacent floats on either side, provided the constant lies between 0 and 2. For 1.0 they
    // are about 0.99999994 and 1.0000001.
    const float down = std::nextafter(constant, 0.f);
    const float up = std::nextafter(constant, 2.f);
    // With Above the constant itself is still old, so the new side is the next float up. With From
    // and Below the constant is already new, and the old side is the next float down.
    if (edge == VersionEdge::Above) return newer ? up : constant;
    return newer ? constant : down;
}

void checkVersionGates(const std::vector<VersionGateRow>& gates, const Bytes& base,
                       size_t versionAt, MorvaDSP& target,
                       const std::function<bool(const Bytes&)>& load)
{
    for (const VersionGateRow& gate : gates)
    {
        for (bool newer : {false, true})
        {
            const float version = versionBeside(gate.constant, gate.edge, newer);
            // to_string prints six decimals, so neighbouring versions can look the same; the side
            // is therefore spelled out.
            SCOPED_TRACE(std::string(gate.what) + " at " + std::to_string(version) +
                         (newer ? " (new side)" : " (old side)"));
            // A fresh copy for each side, so one gate's mark never reaches the next load.
            Bytes record = base;
            put<float>(record, versionAt, version);
            gate.mark(record);
            // A failed load leaves the whole function, since the check would otherwise read a
            // target still holding earlier state.
            ASSERT_TRUE(load(record));
            gate.check(target, newer);
        }
    }
}

void buildRateFixture(FilesInstance& inst, const std::string& wav)
{
    idleBlock(inst.dsp());
    // The path string is a temporary that lives until the call returns, so its c_str pointer is
    // valid only during the load.
    inst.worker->loadSampleFile(writeTestWav(wav, 2, 4000, 44100, 5).c_str(), 0, 51);
    inst->setParameter(kParamAttack, 0.1f);
    inst->setParameter(kParamDecay, 0.25f);
    inst->setParameter(kParamHold, 0.3f);
    inst->setParameter(kParamRelease, 0.4f);
    // Starts at 1, leaving slice point 0 as loading set it. The last point is 101 * 15 = 1515,
    // well inside the 4000 frames.
    for (int s = 1; s < 16; ++s)
        inst->padSlicePoints[0][s] = 101 * s;
}

Bytes stateBytes(MorvaDSP& d)
{
    // Binding to MorvaState limits the copy to that part of the engine; sizeof also takes in
    // padding between its fields.
    const MorvaState& s = d;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&s);
    return Bytes(b, b + sizeof(MorvaState));
}

namespace
{
// Two notes per event block at most: the block's declared array holds two.
void sendNotes(MorvaDSP& d, const std::vector<std::pair<int, int>>& notes)
{
    // Five notes go out as blocks of 2, 2 and 1. The events are zeroed on each pass, so their
    // frame offset is 0.
    for (size_t first = 0; first < notes.size(); first += 2)
    {
        VstMidiEvent e[2]{};
        VstEvents block{};
        for (size_t i = 0; i < 2 && first + i < notes.size(); ++i)
        {
            e[i].type = kVstMidiType;
            e[i].byteSize = sizeof e[i];
            e[i].midiData[0] = (char)0x90;
            // Notes are cut to seven bits, while the velocity is passed on as given.
            e[i].midiData[1] = (char)(notes[first + i].first & 0x7F);
            e[i].midiData[2] = (char)notes[first + i].second;
            block.events[i] = (VstEvent*)&e[i];
            ++block.numEvents;
        }
        d.processEvents(&block);
    }
}
} // namespace

std::vector<float> play(MorvaDSP& d, const std::vector<std::pair<int, int>>& notes, int frames)
{
    constexpr int kBlock = 256;
    std::vector<std::vector<float>> out(16, std::vector<float>(kBlock));
    std::vector<float*> ptrs(16);
    for (int c = 0; c < 16; ++c)
        ptrs[c] = out[c].data();
    std::vector<float> all;
    sendNotes(d, notes);
    // Renders whole blocks, so 300 frames become 512. Each block adds 256 samples of output 0,
    // then 256 of output 1, and so on: frame i of output c in block n is at n * 4096 + c * 256 +
    // i.
    for (int done = 0; done < frames; done += kBlock)
    {
        d.processReplacing(nullptr, ptrs.data(), kBlock);
        for (int c = 0; c < 16; ++c)
            all.insert(all.end(), out[c].begin(), out[c].end());
    }
    return all;
}

void idleBlock(MorvaDSP& d)
{
    // 256 is play's block size, so this makes exactly one processReplacing call.
    play(d, {}, 256);
}

std::string writeTestWav(const std::string& name, int channels, int frames, int rate, uint32_t seed)
{
    // The name may include a subfolder, which has to exist already because writeFile creates none.
    std::string path = tempDir("chunk") + "/" + name;
    writeFile(path, wavPcm(makeIntSignal(16, channels, frames, seed), rate));
    return path;
}

HostScript chunkHost(int rate)
{
    HostScript s;
    // The same rate goes into the script and its time info, so the engine sees no disagreement
    // between them.
    s.sampleRate = rate;
    s.time.tempo = 120;
    s.time.sampleRate = rate;
    s.time.timeSigNumerator = 4;
    s.time.timeSigDenominator = 4;
    return s;
}

void buildPadSounds(FilesInstance& inst, const std::string& tag)
{
    MorvaDSP& d = inst.dsp();
    FileWorker& w = *inst.worker;
    idleBlock(d);

    d.padMode[7] = 1.0f;
    d.swapStepLanes(7);
    // Each tag's sounds sit in a folder of their own: restored pads list their
    // folder, and tests running at the same time must not change that listing.
    tempDir("chunk/" + tag);
    // Different seeds and lengths make a mix-up between pads visible. The loop's 22050 frames last
    // half a second, one beat at chunkHost's 120 BPM.
    w.loadSampleFile(writeTestWav(tag + "/kick.wav", 2, 3000, 44100, 11).c_str(), 0, 51);
    w.loadSampleFile(writeTestWav(tag + "/hat.wav", 1, 1500, 44100, 12).c_str(), 3, 51);
    w.loadSampleFile(writeTestWav(tag + "/loop.wav", 2, 22050, 44100, 13).c_str(), 7, 51);

    d.setParameter(kParamVolume + 0, 0.6f);
    d.setParameter(kParamPan + 0, 0.2f);
    d.setParameter(kParamFine + 0, 0.55f);
    d.setParameter(kParamSustain + 0, 0.7f);
    d.setParameter(kParamAttack + 0, 0.01f);
    d.setParameter(kParamDecay + 0, 0.2f);
    d.setParameter(kParamHold + 0, 0.5f);
    d.setParameter(kParamRelease + 0, 0.3f);
    d.setParameter(kParamCutoff + 3, 0.3f);
    d.setParameter(kParamResonance + 3, 0.7f);
    d.setParameter(kParamPitch + 3, 0.6f);
    d.setParameter(kParamGate + 7, 0.8f);
    d.setParameter(kParamFilterModMode + 3, 0.3f);

    // LFOs of pads 0 and 3 (no random shape: the audio must repeat).
    d.setParameter(kParamLfo + 16 * 0 + kLfoRate, 0.7f);
    d.setParameter(kParamLfo + 16 * 0 + kLfoToFilter, 0.8f);
    d.setParameter(kParamLfo + 16 * 0 + kLfoShape, 0.4f);
    // LFO parameters lie 16 apart per pad, so pad 3 starts 48 after kParamLfo.
    d.setParameter(kParamLfo + 16 * 3 + kLfoToPitch, 0.6f);
    d.setParameter(kParamLfo + 16 * 3 + kLfoBpmSync, 0.3f);

    // Filter and smoothing.
    d.padFilterType[3] = 0.34f;
    // The type was stored directly rather than through setParameter, so the mode that follows from
    // it is refreshed by hand.
    d.updateFilterMode(3);
    // kParamFilterSmooth carries no pad offset, so pad 3 is selected first, as 3/16 = 0.1875, and
    // pad 0 again afterwards.
    d.setParameter(kParamSelectedPad, 3.f / 16.f);
    d.setParameter(kParamFilterSmooth, 0.3f);
    d.setParameter(kParamSelectedPad, 0.f);

    // PreCalc values, rendered.
    d.padPreCalc[0].bits = 0.4f;
    d.padPreCalc[3].reverse = 1;
    d.padPreCalc[3].reserved80[5] = 9; // reserved bytes travel unchanged
    // Rendering comes after the values are stored, so the play buffers reflect them.
    w.renderPreCalc(0, 4);
    w.renderPreCalc(3, 4);

    // MIDI-out maps, names, routing and the other per-pad values.
    d.midiOutNoteGrid[0][2] = 50;
    d.midiOutNoteGrid[5][6] = 51;
    d.midiOutCcGrid[0][3] = 74;
    std::strcpy(d.padNames[0], "Kick One");
    std::strcpy(d.padNames[3], "Hat");
    d.padFileCount[0] = 3;
    d.padFileIndex[0] = 1;
    d.outputPair[3] = 4;
    d.padTimingValue[0] = 0.6f;
    // Worked out here because the field above is set directly: 0.6 gives 0.05.
    // expectSameDerivedValues compares it exactly, so a restore has to use the same formula in
    // double.
    d.padTimingOffset[0] = (double)d.padTimingValue[0] * 0.5 - 0.25;
    d.padGroupNumber[3] = 2;
    // Goes with group number 2: 2 / 8.99 is about 0.222.
    d.padGroupValue[3] = 2.f / 8.99f;
    d.padReservedA[2] = 0.25f;
    d.padReservedB[4] = 0.75f;
    d.padStretchSequenceMs[7] = 60;
    d.padStretchSeekMs[7] = 20;
    d.padStretchOverlapMs[7] = 6;
    d.envelopeCurves[0][0] = 0.3f;
    d.envelopeCurves[0][1] = 0.6f;
    d.envelopeCurves[0][2] = 0.2f;
    d.padSlicePoints[7][4] = 1200;
}

void buildRichState(FilesInstance& inst, const std::string& tag)
{
    buildPadSounds(inst, tag);
    MorvaDSP& d = inst.dsp();

    // Global host parameters, mute.
    d.setParameter(kParamMasterVolume, 0.8f);
    d.setParameter(kParamShuffle, 0.3f);
    d.setParameter(kParamRepeatSend, 0.4f);
    d.setParameter(kParamCompRatio, 0.45f);
    d.setParameter(kParamCompThreshold, 0.6f);
    d.setParameter(kParamCompAttack, 0.05f);
    d.setParameter(kParamCompRelease, 0.3f);
    d.setParameter(kParamMute + 9, 1.f);
    // Patterns and chains.
    PatternRecord& r = d.pattern(0, 0, 3);
    for (int s = 0; s < kNumSteps; ++s)
    {
        // Steps 0, 4, 8 and 12 get 0.9, steps 3, 6, 9 and 15 get 0.4, and the others stay silent.
        r.lanes[kLaneLevel][s] = (s % 4 == 0) ? 0.9f : (s % 3 == 0 ? 0.4f : 0.f);
        r.lanes[kLanePitch][s] = (float)s / 15.f;
        r.lanes[kLaneGate][s] = 0.25f + 0.05f * (float)s;
        // Types run from 0 to 11, the range expectSafe accepts, and start again at step 12.
        r.stepTypes[s] = s % 12;
        r.stepEnables[s] = s != 5;
    }
    r.reservedLanes[7] = 0.5f;
    r.startStep = 2;
    // The same start as startStep, kept as a fraction of 16: 0.125.
    r.startValue = 2.f / 16.f;
    r.length = 12;
    r.reservedTail[3] = 4;
    // The arguments are pad, chain and pattern, in that order, whereas chainLength and
    // chainCurrentPattern take the chain first and then the pad.
    d.pattern(3, 2, 5).lanes[kLaneLevel][1] = 0.7f;
    d.pattern(15, 11, 7).lanes[kLaneSend][15] = 0.3f;
    d.chainLength[0][0] = 4;
    d.chainLength[11][15] = 8;
    d.padChain[3] = 2;
    d.chainLink[1] = 0;
    d.chainRandom[2][5] = 1;
    d.chainPlay[4] = 0;
    // Queued and playing pattern are set alike, so no change is pending, and the current chain's
    // entry below agrees with them.
    d.padQueuedPattern[0] = d.padPattern[0] = 3;
    d.chainCurrentPattern[0][0] = 3;
    d.padQueuedPattern[3] = d.padPattern[3] = 5;
    // Chain 2 is the one padChain gives pad 3 above.
    d.chainCurrentPattern[2][3] = 5;
    d.chainCurrentPattern[6][9] = 2; // a chain that is not current keeps its pattern
    d.grooveType = 7;
    for (int i = 0; i < 32; ++i)
        d.grooveTable[i] = 0.01f * (float)i;
    d.repeatDottedValue = 1.f;
    d.chainRandomValue = 1.f;
    d.viewAll = 1;

    // Key notes and the other values of the state.
    d.keyNotes[5] = 99;
    d.keyNotes[24] = 101;
    d.padInputNote[1] = 70;
    d.padSkipInSequence[6] = 1;
    d.padDynamicsOn[5] = 0;
    d.padRepeatFlag[2] = 0;
    d.padLoopValue[7] = 0.3f;
    d.chunkReservedValue = 0.5f;
    d.reservedValue = 0.125f;
    d.linearEnvelopes = 1;
}

// Every value the engine indexes with, counts with or computes with is usable.
void expectSafe(MorvaDSP& d)
{
    // An ASSERT inside the lambda returns only from the lambda, so the remaining checks still run.
    auto finite = [](const float* v, size_t n, const char* what)
    {
        for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE(std::isfinite(v[i])) << what << " " << i;
    };
    for (int p = 0; p < kNumPads; ++p)
    {
        SCOPED_TRACE("pad " + std::to_string(p));
        EXPECT_GE(d.padChain[p], 0);
        EXPECT_LT(d.padChain[p], kNumChains);
        EXPECT_GE(d.padPattern[p], 0);
        EXPECT_LT(d.padPattern[p], kNumPatternsPerChain);
        EXPECT_GE(d.padQueuedPattern[p], 0);
        EXPECT_LT(d.padQueuedPattern[p], kNumPatternsPerChain);
        // The first output of a pair: even and at most 14, so that the second is at most 15.
        EXPECT_TRUE(d.outputPair[p] >= 0 && d.outputPair[p] <= 14 && d.outputPair[p] % 2 == 0);
        // An index must stay below the maximum, while a count may equal it.
        EXPECT_TRUE(d.padFileIndex[p] >= 0 && d.padFileIndex[p] < kMaxPadFiles);
        EXPECT_TRUE(d.padFileCount[p] >= 0 && d.padFileCount[p] <= kMaxPadFiles);
        // Finding a zero within the array's length proves that the string ends inside it.
        EXPECT_NE(std::memchr(d.padPaths[p], 0, kPathLength), nullptr);
        EXPECT_NE(std::memchr(d.padNames[p], 0, kPadNameLength), nullptr);
        EXPECT_GE(d.padPlayLength[p], kMinBufferFrames);
        EXPECT_LE(d.padPlayLength[p], d.playBuffers[p].capacity);
        EXPECT_LE(d.playBuffers[p].capacity, std::max(d.maxBufferFrames, kMinBufferFrames));
        EXPECT_GE(d.padSourceFrames[p], 0);
        // The larger of the two limits applies, so a source buffer smaller than kMinBufferFrames
        // may still report up to that many frames.
        EXPECT_LE(d.padSourceFrames[p], std::max(d.sourceBuffers[p].capacity, kMinBufferFrames));
        EXPECT_LE(d.sourceBuffers[p].capacity, std::max(d.maxBufferFrames, kMinBufferFrames));
        for (int c = 0; c < kNumChains; ++c)
        {
            EXPECT_TRUE(d.chainLength[c][p] >= 0 && d.chainLength[c][p] <= 8);
            EXPECT_LT(d.chainCurrentPattern[c][p], kNumPatternsPerChain);
            for (int k = 0; k < kNumPatternsPerChain; ++k)
            {
                const PatternRecord& r = d.pattern(p, c, k);
                finite(&r.lanes[0][0], kNumLanes * kNumSteps, "pattern lane");
                // ASSERT stops at the first bad pattern, where EXPECT could repeat the failure for
                // every pattern of every pad.
                ASSERT_TRUE(r.length >= 1 && r.length <= 16);
                ASSERT_TRUE(r.startStep >= 0 && r.startStep < 16);
                for (int s = 0; s < 16; ++s)
                    ASSERT_TRUE(r.stepTypes[s] >= 0 && r.stepTypes[s] <= 11);
            }
        }
        const LfoRecord& l = d.padLfo[p];
        // Reads ten floats in a row starting at delay, so it depends on the field order of
        // LfoRecord. The two PreCalc checks below read nine each in the same way.
        finite(&l.delay, 10, "LFO");
        EXPECT_TRUE(l.shape >= 0 && l.shape <= 6);
        EXPECT_TRUE(l.bpmSync >= 0 && l.bpmSync <= 4);
        finite(&d.padPreCalc[p].pitch, 9, "PreCalc");
        finite(&d.padPreCalc[p].bendAmount, 9, "PreCalc");
    }
    for (const float* v :
         {d.padVol, d.padCut, d.padReso, d.padPan, d.padPitch, d.padFine, d.padGateValue,
          d.padSustain, d.padMode, d.padFilterType, d.padFilterSmooth, d.padTimingValue,
          d.padLoopBpm, d.padFilterModMode, d.padSavedTempo, d.volCubed, d.cutoffSmoothing})
        finite(v, kNumPads, "pad value");
    finite(d.grooveTable, 32, "groove");
    for (float v : {d.masterVolume, d.shuffle, d.repeatSendLevel, d.compRatio, d.compThreshold,
                    d.compAttack, d.compRelease, d.dynRatio, d.dynThreshold})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_TRUE(d.dynamicsKeyPad >= -1 && d.dynamicsKeyPad < kNumPads);
    EXPECT_EQ(d.loading, 0);
}

void expectPlaysSafely(MorvaDSP& d)
{
    std::vector<std::pair<int, int>> notes;
    // Uses the engine's own note for each pad, so a restored note mapping is exercised too.
    for (int p = 0; p < kNumPads; ++p)
        notes.emplace_back(d.padInputNote[p], 100);
    const std::vector<float> out = play(d, notes, 4096);
    // The number printed is an index into play's result: 5000 is block 1, output 3, frame 136 of
    // that block.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE(std::isfinite(out[i])) << "frame " << i;
}

} // namespace morva::test
