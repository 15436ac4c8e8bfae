// Kit files: save and load give back the same header and the same audio,
// with and without sample data; the edge cases of older kits and other
// rates; every version gate at its boundary; hostile files change nothing;
// saves replace the target whole or not at all; the file commands 300/307.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "files/FileIo.h"
#include "files/StateRecord.h"
#include "files/UserFiles.h"
#include "files/UserFolders.h"
#include "tests/files/userfiles/UserFileSupport.h"

using namespace morva;
using namespace morva::test;

namespace
{

// Writes element `pad` of an array of T that starts at byte `offset`. The stride is sizeof(T), so
// callers name T to match the stored field: putPad<float>(h, 9440, 2, v) writes at 9440 + 4 * 2 =
// 9448, while a double would land elsewhere and spill into the next pad.
template <class T> void putPad(Bytes& h, size_t offset, int pad, T v)
{
    put<T>(h, offset + sizeof(T) * (size_t)pad, v);
}

// A path with this system's separators, as kits restore them.
std::string nativePath(std::string path)
{
#if defined(_WIN32)
    for (char& c : path)
        if (c == '/') c = '\\';
#endif
    return path;
}

// A kit file of the instance's state, taken apart.
KitParts savedKit(MorvaDSP& d, const std::string& name)
{
    // A failed save is only recorded, and the split then works on whatever the file holds, so
    // callers check the header size or a field before they rely on the parts. The file stays under
    // `name`, and later steps of a test load it again from there.
    const std::string path = userFilePath(name);
    EXPECT_TRUE(saveKit(d, path));
    return splitKit(readFile(path));
}

// Header bytes that differ, by field name.
std::vector<std::string> headerDifferences(const Bytes& a, const Bytes& b,
                                           const std::set<size_t>& ignore = {})
{
    // `ignore` holds byte offsets into the header, not field numbers, so leaving out a whole field
    // means inserting each of its bytes.
    return differences(a, b, ignore, kitHeaderTable());
}

} // namespace

TEST(KitRoundTrip, WithSamplesTheHeaderTheBytesAndTheAudioComeBack)
{
    FilesInstance a(chunkHost());
    buildPadSounds(a, "kit-rt");
    const std::string first = userFilePath("roundtrip-a.vdk");
    ASSERT_TRUE(saveKit(a.dsp(), first));
    const Bytes fileA = readFile(first);
    const KitParts partsA = splitKit(fileA);
    ASSERT_EQ(partsA.header.size(), (size_t)kKitHeaderSize);
    ASSERT_TRUE(partsA.hasSampleBlock);
    EXPECT_EQ(get<float>(partsA.header, 0), kFormatVersion);
    // Byte 5076 is the flag that sample data follows the header. It has to agree with the file: a
    // set flag without a sample block is refused on load.
    EXPECT_EQ(partsA.header[5076], 1);
    // The sample block holds every pad's source frames, left then right.
    size_t frames = 0;
    // The factor 2 is for the two channels, as `samples` counts single floats, not frames. A pad
    // with 3000 source frames adds 6000.
    for (int p = 0; p < kNumPads; ++p)
        frames += 2 * (size_t)a->padSourceFrames[p];
    EXPECT_EQ(partsA.samples.size(), frames);
    EXPECT_EQ(0, std::memcmp(partsA.samples.data(), a->sourceBuffers[0].left,
                             4 * (size_t)a->padSourceFrames[0]));

    FilesInstance b(chunkHost());
    idleBlock(b.dsp());
    ASSERT_TRUE(loadKit(b.dsp(), first));
    EXPECT_EQ(b->loading, 0);
    const std::string second = userFilePath("roundtrip-b.vdk");
    ASSERT_TRUE(saveKit(b.dsp(), second));
    const Bytes fileB = readFile(second);
    // The headers are compared first because this names the fields that differ, while the
    // comparison of the whole files below only tells that something does.
    EXPECT_EQ(headerDifferences(partsA.header, splitKit(fileB).header), std::vector<std::string>{});
    EXPECT_TRUE(fileA == fileB) << "write, read, write gives other bytes";

    expectSameDerivedValues(a.dsp(), b.dsp());
    for (int p = 0; p < kNumPads; ++p)
    {
        SCOPED_TRACE("pad " + std::to_string(p));
        // Only the saved side is converted, because the loaded side must already have this
        // system's separators.
        EXPECT_EQ(nativePath(a->padPaths[p]), b->padPaths[p]);
        EXPECT_STREQ(a->padNames[p], b->padNames[p]);
        // The listing of the sample's folder is queued; nothing is loaded from it.
        EXPECT_EQ(b.worker->sampleListRequests.flag[p], a->padHasSample[p]);
        // The audio came out of the kit itself, so a request to load the sample from its path
        // would be a second source for the same pad.
        EXPECT_EQ(b.worker->sampleLoadRequests.flag[p], 0);
    }

    const std::vector<float> outA = playKitSettled(a.dsp());
    const std::vector<float> outB = playKitSettled(b.dsp());
    // Two silent outputs would also be equal. The summed squares must exceed 1.0, so the
    // comparison that follows is known to be about real sound.
    double energy = 0;
    for (float x : outA)
        energy += (double)x * x;
    EXPECT_GT(energy, 1.0);
    EXPECT_EQ(firstDifference(outA, outB), "");
}

TEST(KitRoundTrip, AKitWithoutSamplesIsExactToo)
{
    // A fresh kit: no pad holds a sample, the sample block is empty.
    FilesInstance a(chunkHost());
    idleBlock(a.dsp());
    const KitParts partsA = savedKit(a.dsp(), "empty-a.vdk");
    ASSERT_EQ(partsA.header.size(), (size_t)kKitHeaderSize);
    // Passes for a block with no floats and for one with only zeros; any other value in the block
    // makes the count fall short of the size.
    EXPECT_EQ(std::count(partsA.samples.begin(), partsA.samples.end(), 0.f),
              (long)partsA.samples.size());
    FilesInstance b(chunkHost());
    ASSERT_TRUE(loadKit(b.dsp(), userFilePath("empty-a.vdk")));
    // The comma expression saves b first and then reads the result, so the second argument holds
    // the file just written. The order in which the two arguments are evaluated does not matter,
    // since they read different files.
    EXPECT_EQ(readFile(userFilePath("empty-a.vdk")), (saveKit(b.dsp(), userFilePath("empty-b.vdk")),
                                                      readFile(userFilePath("empty-b.vdk"))));

    // A kit stored without its sample data (SaveWaveData 0): paths and
    // settings come back, the pads are silent and their folders listed.
    FilesInstance c(chunkHost());
    buildPadSounds(c, "kit-nodata");
    KitParts parts = savedKit(c.dsp(), "nodata.vdk");
    // The flag is cleared and the block left out together. With the flag still at 1 the load would
    // refuse the file, and the test would never reach the silent pads.
    parts.header[5076] = 0;
    const std::string path = userFilePath("nodata-stripped.vdk");
    writeFile(path, makeKit(parts.header, nullptr));
    FilesInstance d(chunkHost());
    ASSERT_TRUE(loadKit(d.dsp(), path));
    for (int p : {0, 3, 7})
    {
        SCOPED_TRACE("pad " + std::to_string(p));
        EXPECT_TRUE(d->padHasSample[p]);
        EXPECT_EQ(nativePath(c->padPaths[p]), d->padPaths[p]);
        EXPECT_EQ(d.worker->sampleListRequests.flag[p], 1);
        EXPECT_EQ(d.worker->sampleLoadRequests.flag[p], 0);
        const StereoBufferPair& s = d->sourceBuffers[p];
        // Counts over the full capacity, not just the frames in use, so old audio left behind the
        // end of the sample would be found too.
        EXPECT_EQ(std::count(s.left, s.left + s.capacity, 0.f), s.capacity);
        EXPECT_EQ(d->padVol[p], c->padVol[p]);
    }
    // What the reader takes comes back from the writer (which stores the
    // pads' silent buffers as sample data).
    const KitParts again = savedKit(d.dsp(), "nodata-again.vdk");
    const std::vector<float> out = playKitSettled(d.dsp());
    EXPECT_EQ(std::count(out.begin(), out.end(), 0.f), (long)out.size());
    // The flag is 1 again in the second file, because the silent buffers were stored. The range
    // below covers three int32 arrays of 16 pads, 64 bytes each: kind from 15648, rate from 15712
    // and frames from 15776, ending before 15840.
    std::set<size_t> ignore = {5076};
    for (size_t i = 15648; i < 15840; ++i) // kind, rate and frames: sample data only
        ignore.insert(i);
    for (size_t i = 5012; i < 5076; ++i) // play lengths: now those of the silent buffers
        ignore.insert(i);
    EXPECT_EQ(headerDifferences(parts.header, again.header, ignore), std::vector<std::string>{});
}

// The Part's edge cases of kit loads.
TEST(KitLoad, AOneShotToLoopChangeSwapsTheLanesOnce)
{
    FilesInstance a(chunkHost());
    idleBlock(a.dsp());
    // Mode 1 makes pad 3 a loop pad in the kit, while the target instance still has it as a
    // one-shot. The difference between the two is what sets off the swap.
    a->padMode[3] = 1.f;
    const KitParts loopKit = savedKit(a.dsp(), "loop3.vdk");

    FilesInstance b(chunkHost());
    idleBlock(b.dsp());
    ASSERT_FALSE(b->isLoopPad(3));
    // Chain 2 is the one in use on pad 3, and its eight patterns are the ones that swap. Each gets
    // its level on another step (pattern k on step k), so a swap that mixed up two patterns would
    // show.
    b->padChain[3] = 2;
    for (int k = 0; k < 8; ++k)
        b->pattern(3, 2, k).lanes[kLaneLevel][k] = 0.75f;
    b->pattern(3, 1, 0).lanes[kLaneLevel][0] = 0.5f; // another chain stays
    PatternRecord before[8];
    for (int k = 0; k < 8; ++k)
        before[k] = b->pattern(3, 2, k);
    // The first load turns the pad into a loop and swaps the lanes. The second finds a loop pad
    // already and must leave them: swapping again would restore the order in `before` and fail the
    // same checks.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE("load " + std::to_string(round + 1));
        ASSERT_TRUE(loadKit(b.dsp(), userFilePath("loop3.vdk")));
        EXPECT_TRUE(b->isLoopPad(3));
        for (int k = 0; k < 8; ++k)
        {
            const PatternRecord& now = b->pattern(3, 2, k);
            EXPECT_EQ(0, std::memcmp(now.lanes[kLaneLevel], before[k].lanes[kLaneOtherLevel],
                                     sizeof now.lanes[0]));
            EXPECT_EQ(0, std::memcmp(now.lanes[kLaneOtherLevel], before[k].lanes[kLaneLevel],
                                     sizeof now.lanes[0]));
        }
        EXPECT_EQ(b->pattern(3, 1, 0).lanes[kLaneLevel][0], 0.5f);
    }
}

TEST(KitLoad, KitsStoredAtAnotherRateScaleTheirSampleCounts)
{
    FilesInstance a(chunkHost(48000));
    buildRateFixture(a, "kit-rate.wav");
    const KitParts parts = savedKit(a.dsp(), "rate48.vdk");
    // The header keeps the rate of the engine that saved the kit at byte 8796; the ratio below is
    // the loading engine's rate over this one.
    ASSERT_EQ(get<float>(parts.header, 8796), 48000.f);

    FilesInstance b(chunkHost(44100));
    idleBlock(b.dsp());
    ASSERT_TRUE(loadKit(b.dsp(), userFilePath("rate48.vdk")));
    const float r = 44100.f / 48000.f; // 0.91875
    // The product is cut toward zero, not rounded: a stored count of 1000 gives 918.75 and so 918.
    // The checks compare exactly, so the loader has to truncate in the same way.
    auto scaled = [&](int32_t v) { return (int32_t)((float)v * r); };
    EXPECT_EQ(b->padAttack[0], scaled(get<int32_t>(parts.header, 8668)));
    EXPECT_EQ(b->padDecay[0], scaled(get<int32_t>(parts.header, 8604)));
    EXPECT_EQ(b->padHold[0], scaled(get<int32_t>(parts.header, 4372)));
    EXPECT_EQ(b->padRelease[0], scaled(get<int32_t>(parts.header, 4308)));
    for (int s = 0; s < 16; ++s)
        EXPECT_EQ(b->padSlicePoints[0][s], scaled(get<int32_t>(parts.header, 7452 + 4 * s))) << s;
    // The sample data arrives frame for frame, at its own rate.
    ASSERT_EQ(b->padSourceFrames[0], a->padSourceFrames[0]);
    // The rate belongs to the sample and not to the engine that saved it at 48000, so it is
    // neither scaled nor replaced, and the frame count stays as it was.
    EXPECT_EQ(b->padSourceRate[0], 44100);
    EXPECT_EQ(0, std::memcmp(a->sourceBuffers[0].left, b->sourceBuffers[0].left,
                             4 * (size_t)a->padSourceFrames[0]));
}

// ------------------------------------------------------------ version gates

namespace
{

using Edge = VersionEdge;
using GateRow = VersionGateRow;

// Each row pairs an edit of the header bytes with a check of the loaded engine. `newer` tells the
// check which side of the boundary the file's version is on: true expects the edited value, false
// what an older kit yields. An edited value must differ from the older result, or the row could
// not tell the two sides apart. The table is static, so the returned reference stays valid.
const std::vector<GateRow>& gateRows()
{
    static const std::vector<GateRow> rows = {
        {"Timing", 1.13f, Edge::Above, [](Bytes& h) { putPad<float>(h, 9440, 2, 0.8f); },
         [](MorvaDSP& d, bool newer)
         {
             EXPECT_EQ(d.padTimingValue[2], newer ? 0.8f : 0.5f);
             // The offset is derived from the value as value * 0.5 - 0.25: 0.8 gives about 0.15,
             // and the older 0.5 gives exactly 0. Widening 0.8f, instead of writing 0.8, keeps the
             // float's rounding so that the exact comparison can hold.
             EXPECT_EQ(d.padTimingOffset[2], newer ? (double)0.8f * 0.5 - 0.25 : 0.0);
         }},
        {"LFO", 1.14f, Edge::Above, [](Bytes& h) { put<float>(h, 9504 + 224 * 2 + 16, 0.9f); },
         [](MorvaDSP& d, bool newer)
         {
             // The LFO records are 224 bytes a pad and the rate lies 16 bytes in, so the edit
             // above went to 9504 + 448 + 16 = 9968, inside pad 2's record.
             const float fresh = d.padLfo[3].rate; // pad 3 keeps the default either way
             EXPECT_EQ(d.padLfo[2].rate, newer ? 0.9f : fresh);
         }},
        {"PreCalc values", 1.16f, Edge::Above,
         [](Bytes& h) { put<float>(h, 13088 + 160 * 2 + 16, 0.9f); }, // pad 2's stretch
         [](MorvaDSP& d, bool newer)
         { EXPECT_EQ(d.padPreCalc[2].stretch, newer ? 0.9f : d.padPreCalc[3].stretch); }},
        {"sample kind and source rate", 1.17f, Edge::From,
         [](Bytes& h) { putPad<int32_t>(h, 15712, 0, 22050); },
         [](MorvaDSP& d, bool newer) { EXPECT_EQ(d.padSourceRate[0], newer ? 22050 : 44100); }},
        {"group", 1.21f, Edge::Above, [](Bytes& h) { put<int8_t>(h, 15840 + 2, 3); },
         [](MorvaDSP& d, bool newer)
         {
             EXPECT_EQ(d.padGroupNumber[2], newer ? 3 : 0);
             // The group is held twice, as a number and as a parameter value, and both must follow
             // the file: number 3 goes with 3 / 8.99, about 0.334.
             EXPECT_EQ(d.padGroupValue[2], newer ? 3.f / 8.99f : 0.f);
         }},
        {"Gate", 1.23f, Edge::Below, [](Bytes& h) { putPad<float>(h, 4564, 2, 0.25f); },
         [](MorvaDSP& d, bool newer) { EXPECT_EQ(d.padGateValue[2], newer ? 0.25f : 0.75f); }},
        {"PreCalc soft clip and bend amount", 1.51f, Edge::Below,
         [](Bytes& h)
         {
             // The PreCalc records are 160 bytes a pad, so pad 2's starts at 13088 + 320 = 13408.
             // These two writes go to 13416 and 13448.
             put<float>(h, 13088 + 160 * 2 + 8, 0.6f);  // soft clip
             put<float>(h, 13088 + 160 * 2 + 40, 0.2f); // bend amount
         },
         [](MorvaDSP& d, bool newer)
         {
             EXPECT_EQ(d.padPreCalc[2].softClip, newer ? 0.6f : 0.3f);
             EXPECT_EQ(d.padPreCalc[2].bendAmount, newer ? 0.2f : 0.5f);
         }},
        {"stretch lengths", 1.51f, Edge::Above, [](Bytes& h) { put<uint8_t>(h, 15857 + 2, 77); },
         [](MorvaDSP& d, bool newer)
         { EXPECT_EQ(d.padStretchSequenceMs[2], newer ? 77 : std::min(255, d.fftLengthMs)); }},
        {"PreCalc waveforms, bypass and rate steps", 1.52f, Edge::Below,
         [](Bytes& h)
         {
             // Three fields of the same record change at one boundary and share a row. The bypass
             // is a single byte at 13484; writing it as a float would also overwrite the three
             // bytes after it.
             put<float>(h, 13088 + 160 * 2 + 44, 0.9f);
             put<uint8_t>(h, 13088 + 160 * 2 + 76, 1);
             put<float>(h, 13088 + 160 * 2 + 24, 0.3f);
         },
         [](MorvaDSP& d, bool newer)
         {
             EXPECT_EQ(d.padPreCalc[2].sine, newer ? 0.9f : 0.5f);
             EXPECT_EQ(d.padPreCalc[2].bypass, newer ? 1 : 0);
             // An older file yields neither the stored 0.3 nor a short decimal here, so this check
             // allows for the last digits of float rounding, unlike the exact ones above.
             EXPECT_FLOAT_EQ(d.padPreCalc[2].sampleRate, newer ? 0.3f : 0.4330127f);
         }},
        {"envelope shapes", 1.53f, Edge::Above,
         [](Bytes& h) { put<float>(h, 15908 + 12 * 2 + 4, 0.3f); },
         [](MorvaDSP& d, bool newer) { EXPECT_EQ(d.envelopeCurves[2][1], newer ? 0.3f : 0.1f); }},
    };
    return rows;
}

} // namespace

TEST(KitVersions, EveryGateAtItsBoundary)
{
    // The base: pad 0 holds a sample; its sample block has as many frames
    // as the play length, so that versions before 1.17 read it the same.
    FilesInstance base(chunkHost());
    idleBlock(base.dsp());
    base.worker->loadSampleFile(writeTestWav("kit-versions.wav", 2, 3000).c_str(), 0, 51);
    const KitParts parts = savedKit(base.dsp(), "versions-base.vdk");
    ASSERT_EQ(get<int32_t>(parts.header, 5012), get<int32_t>(parts.header, 15776));

    FilesInstance target(chunkHost());
    const std::string path = userFilePath("versions.vdk");
    // One target instance serves all the loads, so a value left by an earlier load must be
    // overwritten by the next one. The samples are the same each time; only the header varies.
    checkVersionGates(gateRows(), parts.header, 0, target.dsp(),
                      [&](const Bytes& header)
                      {
                          writeFile(path, makeKit(header, &parts.samples));
                          return loadKit(target.dsp(), path);
                      });
}

TEST(KitVersions, AVersion116KitRestoresNoPreCalcValues)
{
    FilesInstance a(chunkHost());
    idleBlock(a.dsp());
    // Three sets of values keep the outcomes apart: 0.7 and 0.2 are in the file, 0.3 is in the
    // target before the load, and `fresh` holds the defaults. Only a load that resets the settings
    // matches `fresh`; keeping the target's values or taking the file's would both fail.
    for (int p = 0; p < kNumPads; ++p)
        a->padPreCalc[p].bits = 0.7f, a->padPreCalc[p].pitch = 0.2f;
    KitParts parts = savedKit(a.dsp(), "v116-base.vdk");
    put<float>(parts.header, 0, 1.16f);
    writeFile(userFilePath("v116.vdk"), makeKit(parts.header, &parts.samples));

    FilesInstance fresh(chunkHost());
    FilesInstance b(chunkHost());
    for (int p = 0; p < kNumPads; ++p)
        b->padPreCalc[p].bits = 0.3f;
    ASSERT_TRUE(loadKit(b.dsp(), userFilePath("v116.vdk")));
    for (int p = 0; p < kNumPads; ++p)
        EXPECT_EQ(0, std::memcmp(&b->padPreCalc[p], &fresh->padPreCalc[p], sizeof(PreCalcSettings)))
            << "pad " << p;
}

// ------------------------------------------------------------ hostile files

namespace
{

// `make` gets the good kit in both forms: rows that damage the trailer patch the raw file, and
// rows that damage the header or samples build a new file from the parts. A row with `loads` true
// must still pass the checks on the engine's values and on playing.
struct Hostile
{
    const char* what;
    std::function<Bytes(const Bytes& file, const KitParts& parts)> make;
    bool loads; // false: refused, nothing changes
};

std::vector<Hostile> hostileKits()
{
    auto withHeader = [](std::function<void(Bytes&)> change)
    {
        // The returned function outlives this call, so it owns `change`. It edits a copy of the
        // header and leaves the shared parts intact for the later rows. Because the file is built
        // anew, its streams and trailer are sound and only the header values are wrong.
        return [change = std::move(change)](const Bytes&, const KitParts& k)
        {
            Bytes h = k.header;
            change(h);
            return makeKit(h, &k.samples);
        };
    };
    std::vector<Hostile> rows = {
        {"an empty file", [](const Bytes&, const KitParts&) { return Bytes{}; }, false},
        {"a trailer past the end",
         [](const Bytes& f, const KitParts&)
         {
             Bytes b = f;
             // The trailer is the last four bytes of the file, a position within it. The file's
             // own length is the first value that lies past the end.
             const uint32_t t = (uint32_t)b.size();
             std::memcpy(b.data() + b.size() - 4, &t, 4);
             return b;
         },
         false},
        {"a trailer inside the header stream",
         [](const Bytes& f, const KitParts&)
         {
             Bytes b = f;
             const uint32_t t = 10;
             std::memcpy(b.data() + b.size() - 4, &t, 4);
             return b;
         },
         false},
        {"a header that is not a kit (a host chunk's record)",
         [](const Bytes&, const KitParts& k)
         {
             // The version sits at byte 512 in this record, and the rest is zero. Read as a kit
             // header, its first four bytes give version 0 and its size is wrong too.
             Bytes r(kStateRecordSize, 0);
             put<float>(r, 512, kFormatVersion);
             return makeKit(r, &k.samples);
         },
         false},
        {"a header cut short",
         [](const Bytes&, const KitParts& k)
         { return makeKit(Bytes(k.header.begin(), k.header.begin() + 9000), &k.samples); },
         false},
        {"version 0", withHeader([](Bytes& h) { put<float>(h, 0, 0.f); }), false},
        {"version NaN",
         withHeader([](Bytes& h) { put<float>(h, 0, std::numeric_limits<float>::quiet_NaN()); }),
         false},
        {"a sample block one frame short",
         [](const Bytes&, const KitParts& k)
         {
             std::vector<float> s(k.samples.begin(), k.samples.end() - 1);
             return makeKit(k.header, &s);
         },
         false},
        {"no sample block though the header says so",
         [](const Bytes&, const KitParts& k) { return makeKit(k.header, nullptr); }, false},
        {"a negative frame count", withHeader([](Bytes& h) { putPad<int32_t>(h, 15776, 5, -3); }),
         false},
        {"a huge frame count",
         withHeader([](Bytes& h) { putPad<int32_t>(h, 15776, 5, 0x7FFFFFF0); }), false},
        // Damaged values behind a good stream load, made safe.
        {"NaN and infinite values",
         withHeader(
             [](Bytes& h)
             {
                 const float nan = std::numeric_limits<float>::quiet_NaN();
                 // These are float arrays of 16 pads. Even pads get infinity and odd pads NaN, so
                 // both kinds reach every listed field.
                 for (size_t o : {4, 4180, 4564, 4692, 4948, 5084, 5148, 5212, 7324, 7388, 8732,
                                  8800, 9376, 9440})
                     for (int p = 0; p < kNumPads; ++p)
                         putPad<float>(h, o, p, p % 2 ? nan : INFINITY);
                 // Runs over the LFO records (16 * 224 bytes up to 13088) and the PreCalc records
                 // (16 * 160 bytes up to 15648), including the members that are not floats. The
                 // loop after it fills the envelope shapes, 16 * 12 bytes.
                 for (size_t i = 9504; i < 15648; i += 4)
                     put<float>(h, i, nan);
                 for (size_t i = 15908; i < 16100; i += 4)
                     put<float>(h, i, -INFINITY);
                 put<float>(h, 5080, nan);
                 // This is the stored engine rate, the divisor when sample counts are scaled, so
                 // an infinite value could spoil every count in the kit and not just one pad.
                 put<float>(h, 8796, INFINITY);
             }),
         true},
        {"counts, indexes and routes out of range",
         withHeader(
             [](Bytes& h)
             {
                 for (int p = 0; p < kNumPads; ++p)
                 {
                     putPad<int32_t>(h, 4244, p, p % 2 ? -7 : 1 << 30); // output pair
                     putPad<int32_t>(h, 4820, p, p % 2 ? -1 : 100000);  // list index
                     putPad<int32_t>(h, 4884, p, p % 2 ? -1 : 100000);  // list count
                     putPad<int32_t>(h, 4436, p, p % 2 ? INT32_MIN : INT32_MAX);
                     putPad<int32_t>(h, 4756, p, p % 2 ? INT32_MIN : INT32_MAX);
                     // The play length does not decide the size of the sample block at this
                     // version, the frame counts at 15776 do. That is why the kit still loads with
                     // these extremes.
                     putPad<int32_t>(h, 5012, p, p % 2 ? INT32_MIN : INT32_MAX);
                     // The largest int32 becomes 2147483648 as a float, one more than an int32 can
                     // hold, so a plain scale and cast would overflow even at a ratio of 1.
                     putPad<int32_t>(h, 4308, p, INT32_MAX);
                     putPad<int32_t>(h, 8668, p, INT32_MIN);
                 }
                 for (size_t i = 9504; i < 13088; i += 224)
                     put<int32_t>(h, i + 44, 1 << 20); // the LFOs' shapes
             }),
         true},
        {"unterminated paths and names",
         withHeader(
             [](Bytes& h)
             {
                 // The 16 paths of 256 bytes fill 68 to 4163 exactly, up to the has-sample flags
                 // at 4164, and no zero byte is left among them. Reading one as a plain string
                 // would run on into the next. The flags are set so that the paths are put to use.
                 std::memset(h.data() + 68, 'A', 16 * 256);
                 std::memset(h.data() + 8864, 'B', 16 * 32);
                 for (int p = 0; p < kNumPads; ++p)
                     h[4164 + p] = 1;
             }),
         true},
        {"a path that climbs out of its folder",
         withHeader(
             [](Bytes& h)
             {
                 // Path p starts at 68 + 256 * p, so pad 5's is at 1348. One path is relative and
                 // one absolute, and both pads are marked as holding a sample.
                 std::strcpy((char*)h.data() + 68 + 256 * 5, "../../../../etc/passwd");
                 std::strcpy((char*)h.data() + 68 + 256 * 6, "C:\\Windows\\win.ini");
                 h[4164 + 5] = h[4164 + 6] = 1;
             }),
         true},
    };
    return rows;
}

} // namespace

TEST(KitHostile, RefusedFilesChangeNothingAndDamagedValuesLoadSafely)
{
    FilesInstance a(chunkHost());
    buildPadSounds(a, "kit-hostile-src");
    const std::string goodPath = userFilePath("hostile-good.vdk");
    ASSERT_TRUE(saveKit(a.dsp(), goodPath));
    const Bytes good = readFile(goodPath);
    const KitParts parts = splitKit(good);

    FilesInstance b(chunkHost());
    // The target gets sounds of its own, so a refused load that cleared or half filled a pad would
    // change its state visibly.
    buildPadSounds(b, "kit-hostile-dst");
    idleBlock(b.dsp());
    const std::string path = userFilePath("hostile.vdk");

    auto refused = [&](const Bytes& file, const std::string& what)
    {
        SCOPED_TRACE(what);
        writeFile(path, file);
        // The file name is set before the state is copied, so that setting it does not count as a
        // change made by the load.
        setCurrentFile(b.dsp(), path);
        const Bytes before = stateBytes(b.dsp());
        EXPECT_FALSE(b->loadKitFile());
        EXPECT_TRUE(stateBytes(b.dsp()) == before) << "a refused kit changed the engine";
    };

    // Truncated at many lengths, and bytes flipped through the whole file.
    for (size_t n : {(size_t)0, (size_t)1, (size_t)4, (size_t)7, (size_t)8, (size_t)100,
                     good.size() / 3, good.size() / 2, good.size() - 5, good.size() - 1})
        refused(Bytes(good.begin(), good.begin() + (long)n), "cut to " + std::to_string(n));
    // The step is a little over 1/23 of the size, which gives at most 23 positions spread from the
    // first byte to near the end. XOR with a non-zero mask changes the byte whatever it held.
    for (size_t at = 0; at < good.size(); at += good.size() / 23 + 1)
    {
        Bytes b2 = good;
        b2[at] ^= 0x5A;
        writeFile(path, b2);
        setCurrentFile(b.dsp(), path);
        const Bytes before = stateBytes(b.dsp());
        // A flipped byte may hit the structure or only a value, so both outcomes are allowed. A
        // refusal must leave the state alone; a load must leave an engine that passes the checks
        // and plays. Loads that succeed alter b, which is why `before` is taken anew in each
        // round.
        if (!b->loadKitFile())
            EXPECT_TRUE(stateBytes(b.dsp()) == before) << "byte " << at << " flipped";
        else
            expectSafe(b.dsp()), expectPlaysSafely(b.dsp());
    }
    {
        setCurrentFile(b.dsp(), userFilePath("no-such-kit.vdk"));
        const Bytes before = stateBytes(b.dsp());
        EXPECT_FALSE(b->loadKitFile());
        EXPECT_TRUE(stateBytes(b.dsp()) == before);
    }

    for (const Hostile& row : hostileKits())
    {
        const Bytes file = row.make(good, parts);
        if (!row.loads)
        {
            refused(file, row.what);
            continue;
        }
        SCOPED_TRACE(row.what);
        writeFile(path, file);
        ASSERT_TRUE(loadKit(b.dsp(), path));
        expectSafe(b.dsp());
        expectPlaysSafely(b.dsp());
        EXPECT_EQ(b.worker->sampleLoadRequests.flag[5], 0); // a path is only listed
    }
}

// ------------------------------------------------------------ saving

TEST(KitSave, ASaveReplacesTheFileWholeOrNotAtAll)
{
    FilesInstance a(chunkHost());
    buildPadSounds(a, "kit-save");
    const std::string path = userFilePath("save-target.vdk");
    // The old content is three bytes that are no kit, so a header found afterwards can only come
    // from the new save.
    writeFile(path, Bytes{1, 2, 3});
    ASSERT_TRUE(saveKit(a.dsp(), path));
    EXPECT_FALSE(splitKit(readFile(path)).header.empty());
    EXPECT_TRUE(readFile(temporaryNameFor(path.c_str())).empty()) << "the temporary file stayed";

    // A target that cannot be replaced (a folder) stays; the user is told.
    const std::string folder = userFilePath("save-folder.vdk");
    makeFoldersIfMissing(folder.c_str());
    // The recorded messages are cleared before each failing save, so the count of 1 means one
    // report for this save and not a sum over several.
    a.hooks.params.clear();
    EXPECT_FALSE(saveKit(a.dsp(), folder));
    EXPECT_EQ(a.hooks.count(kMsgSaveError), 1);
    EXPECT_TRUE(readFile(temporaryNameFor(folder.c_str())).empty());
    // A folder that does not exist.
    a.hooks.params.clear();
    // The save does not create the missing folders; it fails and reports the error the same way as
    // for a target it cannot replace.
    EXPECT_FALSE(saveKit(a.dsp(), userFilePath("no/such/folder/kit.vdk")));
    EXPECT_EQ(a.hooks.count(kMsgSaveError), 1);
}

TEST(KitChannel, TheFileCommandsSaveWithTheExtensionAndLoad)
{
    FilesInstance a(chunkHost());
    buildPadSounds(a, "kit-channel");
    const std::string base = userFilePath("channel-kit");
    // A file left by an earlier run would satisfy the check after the save even if the command
    // wrote nothing.
    std::remove((base + ".vdk").c_str());
    setCurrentFile(a.dsp(), base);
    a->setParameter(kCmdFileOperation, 307.f);
    EXPECT_FALSE(readFile(base + ".vdk").empty());
    // The remembered name is the last part of the path with the extension added, although the name
    // was set without one.
    EXPECT_STREQ(a->rememberedFileNames[0], "channel-kit.vdk");

    FilesInstance b(chunkHost());
    setCurrentFile(b.dsp(), base + ".vdk");
    // Cleared after the file name is set and right before the command, so the refresh looked for
    // below belongs to the load.
    b.hooks.params.clear();
    b->setParameter(kCmdFileOperation, 300.f);
    EXPECT_TRUE(b->padHasSample[0]);
    EXPECT_STREQ(b->padNames[0], "Kick One");
    EXPECT_STREQ(b->rememberedFileNames[0], "channel-kit.vdk");
    // The editor refreshes after the load.
    EXPECT_NE(
        std::find(b.hooks.params.begin(), b.hooks.params.end(), std::make_pair(kMsgRefresh, 0.99f)),
        b.hooks.params.end());
}
