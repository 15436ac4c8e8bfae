// Pad pattern, kit pattern and score files, single patterns and grooves:
// round trips of every kind, the chain rule, the version gates and the
// pitch-lane conversion, and hostile files that change nothing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "files/StateRecord.h"
#include "files/UserFiles.h"
#include "tests/files/userfiles/UserFileSupport.h"

using namespace morva;
using namespace morva::test;

namespace
{

// A record of `kind` (0 pad pattern, 1 kit pattern, 2 score) and the arguments.
struct Kind
{
    const char* name;
    int32_t pad;
    bool allChains;
};
// Pad 17 is not below kNumPads, which the checks in the round trip take to mean every pad rather
// than a single one.
const Kind kKinds[] = {{"pad pattern", 0, false}, {"kit pattern", 17, false}, {"score", 17, true}};

// The comparison is by bits, so a NaN equals an identical NaN, while 0 and -0 count as different.
bool sameRecords(const PatternRecord& a, const PatternRecord& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

Bytes recordOfFile(const std::string& path)
{
    const Bytes file = readFile(path);
    return inflateAll(file.data(), file.size(), kPatternFileSize + 16);
}

// The patterns, chain settings and groove of a session.
void buildPatternState(FilesInstance& inst)
{
    // Pads 0 and 5 end up on different current chains, which separates the rule "chain of pad 0"
    // from "each pad's own chain". Mind the index order: pattern() takes pad, chain, pattern, but
    // chainLength is indexed by chain first and then pad.
    buildRichState(inst, "patterns");
    inst->padChain[0] = 0;
    inst->padChain[5] = 7;
    inst->pattern(5, 7, 2).lanes[kLaneLevel][3] = 0.6f;
    inst->chainLength[7][5] = 3;
}

} // namespace

TEST(PatternFiles, EveryKindWritesReadsAndWritesTheSameBytes)
{
    FilesInstance a(chunkHost());
    buildPatternState(a);
    for (const Kind& k : kKinds)
    {
        SCOPED_TRACE(k.name);
        const std::string first = userFilePath(std::string("rt-") + k.name + "-a");
        ASSERT_TRUE(savePatterns(a.dsp(), first, k.pad, k.allChains));
        const Bytes rec = recordOfFile(first);
        ASSERT_EQ(rec.size(), (size_t)kPatternFileSize);
        // The record opens with the format version as a float; the version tests below overwrite
        // these four bytes.
        EXPECT_EQ(get<float>(rec, 0), kFormatVersion);

        // The reader keeps each pad's stored pattern of its current chain at
        // the current pattern: an instance on the same chains reads it back.
        FilesInstance b(chunkHost());
        std::memcpy(b->padChain, a->padChain, sizeof b->padChain);
        ASSERT_TRUE(loadPatterns(b.dsp(), first, k.pad, k.allChains));
        const std::string second = userFilePath(std::string("rt-") + k.name + "-b");
        ASSERT_TRUE(savePatterns(b.dsp(), second, k.pad, k.allChains));
        const Bytes again = recordOfFile(second);
        // The unpacked records are compared first, since the table can name the fields that
        // differ. The comparison of the packed files after it only says yes or no.
        EXPECT_EQ(differences(rec, again, {}, patternFileTable()), std::vector<std::string>{});
        EXPECT_TRUE(readFile(first) == readFile(second));

        // A pad pattern fills one pad only, so just pad 0 is compared for it; the other kinds
        // compare every pad.
        const int lastPad = k.pad < kNumPads ? 1 : kNumPads;
        for (int p = 0; p < lastPad; ++p)
            for (int c = 0; c < (k.allChains ? kNumChains : 1); ++c)
            {
                // A score is compared chain by chain. A pad pattern comes from its own pad's
                // current chain, and a kit pattern from the current chain of pad 0 for all pads.
                const int ca = k.allChains ? c : a->padChain[k.pad < kNumPads ? k.pad : 0];
                const int cb = k.allChains ? c : b->padChain[0];
                for (int q = 0; q < 8; ++q)
                    ASSERT_TRUE(sameRecords(a->pattern(p, ca, q), b->pattern(p, cb, q)))
                        << "pad " << p << " chain " << c << " pattern " << q;
                EXPECT_EQ(a->chainLength[ca][p], b->chainLength[cb][p]);
                EXPECT_EQ(a->chainRandom[ca][p], b->chainRandom[cb][p]);
            }
        EXPECT_EQ(b->padPattern[0], a->padPattern[0]);
        // Loading also queues the pattern it makes current, so the expected value is the saved
        // current pattern and not the saved queue.
        EXPECT_EQ(b->padQueuedPattern[0], a->padPattern[0]);
        // A pad pattern gives pad 4 the play flag saved for pad 0, although its patterns go to one
        // pad only. The other kinds give each pad its own flag.
        EXPECT_EQ(b->chainPlay[4], k.pad < kNumPads ? a->chainPlay[0] : a->chainPlay[4]);
    }
}

TEST(PatternFiles, APadPatternLoadsIntoAnyPadOnItsCurrentChain)
{
    FilesInstance a(chunkHost());
    buildPatternState(a);
    const std::string path = userFilePath("pad-any");
    ASSERT_TRUE(savePatterns(a.dsp(), path, 0, false));

    FilesInstance b(chunkHost());
    // The parameter holds the pad as a fraction of 16, so 5/16 selects pad index 5, the one
    // checked below.
    b->setParameter(kParamSelectedPad, 5.f / 16.f);
    // Chain 4 differs from the source pad's chain 0, so the patterns must change both pad and
    // chain on the way.
    b->padChain[5] = 4;
    // A copy by value, taken before the load, of a neighbouring pad on the same target chain.
    const PatternRecord other = b->pattern(6, 4, 3);
    ASSERT_TRUE(loadPatterns(b.dsp(), path, b->selectedPad, false));
    for (int q = 0; q < 8; ++q)
        EXPECT_TRUE(sameRecords(b->pattern(5, 4, q), a->pattern(0, a->padChain[0], q))) << q;
    EXPECT_EQ(b->chainLength[4][5], a->chainLength[a->padChain[0]][0]);
    EXPECT_EQ(b->padPattern[5], a->padPattern[0]);
    EXPECT_TRUE(sameRecords(b->pattern(6, 4, 3), other)); // other pads stay
}

TEST(PatternFiles, AKitPatternLoadsTheChainCurrentOnPadZeroForEveryPad)
{
    FilesInstance a(chunkHost());
    buildPatternState(a);
    const std::string path = userFilePath("chain-rule");
    ASSERT_TRUE(savePatterns(a.dsp(), path, 17, false));

    FilesInstance b(chunkHost());
    // Pad 0 is on chain 2 and pad 5 on chain 7. The load must put pad 5's patterns in chain 2 as
    // well, following pad 0.
    b->padChain[0] = 2;
    b->padChain[5] = 7;
    // This mark sits in the chain pad 5 is really on. It would be overwritten if the reader
    // followed each pad's own chain.
    b->pattern(5, 7, 1).lanes[kLaneLevel][0] = 0.25f;
    const PatternRecord untouched = b->pattern(5, 7, 1);
    ASSERT_TRUE(loadPatterns(b.dsp(), path, 17, false));
    for (int p = 0; p < kNumPads; ++p)
        for (int q = 0; q < 8; ++q)
            ASSERT_TRUE(sameRecords(b->pattern(p, 2, q), a->pattern(p, a->padChain[0], q)))
                << "pad " << p << " pattern " << q;
    EXPECT_TRUE(sameRecords(b->pattern(5, 7, 1), untouched));
    // The load writes into chain 2 but does not move pad 5 to it.
    EXPECT_EQ(b->padChain[5], 7);
}

namespace
{

// A score record with the version `v`, every pattern's pitch lane step 2 at 0.5.
Bytes scoreOfVersion(MorvaDSP& d, float v, const std::string& name)
{
    const std::string path = userFilePath(name);
    // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in
    // a function that returns Bytes.
    EXPECT_TRUE(savePatterns(d, path, 17, true));
    Bytes rec = recordOfFile(path);
    // Only the version changes; the other bytes stay as the current writer stored them. The result
    // is unpacked, so callers edit it and pack it again.
    put<float>(rec, 0, v);
    return rec;
}

// Byte offset of a place in a pattern record. Records of 1224 bytes start at 792, with 8 patterns
// to a chain and 96 to a pad. Pad 1, chain 0, pattern 0, inside 8 gives 792 + 1224 * 96 + 8 =
// 118304. Inside a record the level lane starts at 0 and the pitch lane at 256, with 4 bytes a
// step.
size_t patternAt(int pad, int chain, int pattern, size_t inside)
{
    return 792 + 1224 * (size_t)(pad * 96 + chain * 8 + pattern) + inside;
}

} // namespace

TEST(PatternFiles, VersionGatesAtTheirBoundaries)
{
    FilesInstance a(chunkHost());
    buildPatternState(a);
    const Bytes base = scoreOfVersion(a.dsp(), kFormatVersion, "gates-base");
    const std::string path = userFilePath("gates");
    // A row holds the two neighbouring floats around one version gate, a change that plants a
    // telling value, and a check told which side was loaded.
    struct Row
    {
        const char* what;
        float older, newer;
        std::function<void(Bytes&)> mark;
        std::function<void(MorvaDSP&, bool newer)> check;
    };
    const float pitch = 0.5f;
    // The side of the boundary value differs by gate. Version 1.4 itself still counts as old, so
    // its newer side is the next float up, while 1.53 and 1.55 already count as new, so their
    // older side is the next float down. Offset 8 is step 2 of a lane. The play flags follow the
    // last pattern record, at 792 + 1224 * 1536 = 1880856, one byte a pad; an older file's stored
    // 0 is ignored and the flag reads 1.
    const std::vector<Row> rows = {
        {"pattern memory above 1.4", 1.4f, std::nextafter(1.4f, 2.f),
         [](Bytes& r) { put<float>(r, patternAt(1, 0, 0, 8), 0.7f); },
         [](MorvaDSP& d, bool newer)
         { EXPECT_EQ(d.pattern(1, 0, 0).lanes[kLaneLevel][2], newer ? 0.7f : 0.f); }},
        {"pitch lanes below 1.53", std::nextafter(1.53f, 0.f), 1.53f,
         [&](Bytes& r) { put<float>(r, patternAt(1, 0, 0, 256 + 8), pitch); },
         [](MorvaDSP& d, bool newer)
         { EXPECT_FLOAT_EQ(d.pattern(1, 0, 0).lanes[kLanePitch][2], newer ? 0.5f : 14.f / 26.f); }},
        {"chain play from 1.55", std::nextafter(1.55f, 0.f), 1.55f,
         [](Bytes& r) { put<uint8_t>(r, 1880856 + 1, 0); },
         [](MorvaDSP& d, bool newer) { EXPECT_EQ(d.chainPlay[1], newer ? 0 : 1); }},
    };
    for (const Row& row : rows)
        for (bool newer : {false, true})
        {
            SCOPED_TRACE(std::string(row.what) + (newer ? " (new side)" : " (old side)"));
            Bytes rec = base;
            put<float>(rec, 0, newer ? row.newer : row.older);
            row.mark(rec);
            writeFile(path, packRecord(rec));
            // A fresh session for each side, so a field the reader skips shows its starting value
            // and not the result of the previous load.
            FilesInstance b(chunkHost());
            ASSERT_TRUE(loadPatterns(b.dsp(), path, 17, true));
            row.check(b.dsp(), newer);
        }
}

TEST(PatternFiles, OldVersionsConvertOnlyWhatTheyLoad)
{
    FilesInstance a(chunkHost());
    buildPatternState(a);
    // A pad pattern of 1.52 converts the pitch lanes of the loaded chain only.
    Bytes rec = scoreOfVersion(a.dsp(), 1.52f, "v152");
    // Every chain of pad 0 gets the value at pattern 1, step 1, so the source holds 0.5 whichever
    // chain the reader picks.
    for (int c = 0; c < kNumChains; ++c)
        put<float>(rec, patternAt(0, c, 1, 256 + 4), 0.5f);
    writeFile(userFilePath("v152-pad"), packRecord(rec));
    FilesInstance b(chunkHost());
    // The same value is placed in a chain the load does not touch. A conversion run over the whole
    // pattern memory would turn it into 14/26 too.
    b->pattern(0, 3, 1).lanes[kLanePitch][1] = 0.5f;
    ASSERT_TRUE(loadPatterns(b.dsp(), userFilePath("v152-pad"), 0, false));
    EXPECT_FLOAT_EQ(b->pattern(0, 0, 1).lanes[kLanePitch][1], 14.f / 26.f);
    EXPECT_EQ(b->pattern(0, 3, 1).lanes[kLanePitch][1], 0.5f); // not loaded, not converted

    // A pad pattern of 1.40 sets the current patterns and chain settings but no record.
    Bytes old = scoreOfVersion(a.dsp(), 1.4f, "v140");
    // The current patterns are 32-bit integers from offset 200, one a pad, and the chain lengths
    // are signed bytes from offset 5. Both first entries belong to pad 0, the length also to chain
    // 0.
    put<int32_t>(old, 200, 6);
    put<int8_t>(old, 5, 5);
    // A level that would show in pattern 0 if the record were read in spite of its version.
    put<float>(old, patternAt(0, 0, 0, 0), 0.9f);
    writeFile(userFilePath("v140-pad"), packRecord(old));
    FilesInstance c(chunkHost());
    const PatternRecord before = c->pattern(0, 0, 0);
    ASSERT_TRUE(loadPatterns(c.dsp(), userFilePath("v140-pad"), 0, false));
    EXPECT_EQ(c->padPattern[0], 6);
    EXPECT_EQ(c->chainLength[0][0], 5);
    EXPECT_TRUE(sameRecords(c->pattern(0, 0, 0), before));
}

TEST(SinglePatterns, SaveAndLoadOnePatternAndItsOldVersions)
{
    FilesInstance a(chunkHost());
    buildPatternState(a);
    const std::string path = userFilePath("single");
    setCurrentFile(a.dsp(), path);
    ASSERT_EQ(a->SavePattern(3), 0);
    // Patterns run from 0 to 7, so 8 is the first index refused. SavePattern answers with zlib
    // codes, where 0 is success.
    EXPECT_EQ(a->SavePattern(8), Z_STREAM_ERROR);
    // Read after the refused save, so the checks below also show that the refusal left the good
    // file intact.
    const Bytes file = readFile(path);
    const Bytes rec = inflateAll(file.data(), file.size(), 4096);
    ASSERT_EQ(rec.size(), (size_t)kSinglePatternSize);
    EXPECT_EQ(0, std::memcmp(rec.data() + 4, &a->pattern(0, 0, 3), 1224));

    FilesInstance b(chunkHost());
    setCurrentFile(b.dsp(), path);
    ASSERT_TRUE(b->loadSinglePattern());
    // The pattern saved from slot 3 lands in whichever slot is current on pad 0; the file does not
    // choose the slot.
    EXPECT_TRUE(sameRecords(b->currentPattern(0), a->pattern(0, 0, 3)));
    const std::string again = userFilePath("single-again");
    setCurrentFile(b.dsp(), again);
    ASSERT_EQ(b->SavePattern(b->padPattern[0]), 0);
    EXPECT_TRUE(readFile(again) == file) << "write, read, write gives other bytes";
    // The loop below rewrites this path, so the session has to point back to it after saving
    // elsewhere.
    setCurrentFile(b.dsp(), path);

    // The gates: the pitch lane converted below 1.53, the record refused
    // with the message at 1.4 and below.
    Bytes old = rec;
    // The offset adds 4 bytes of version, 256 to reach the pitch lane and 8 for step 2.
    put<float>(old, 4 + 256 + 8, 0.5f);
    for (bool newer : {false, true})
    {
        SCOPED_TRACE(newer ? "new side" : "old side");
        put<float>(old, 0, versionBeside(1.53f, VersionEdge::Below, newer));
        writeFile(path, packRecord(old));
        ASSERT_TRUE(b->loadSinglePattern());
        EXPECT_FLOAT_EQ(b->currentPattern(0).lanes[kLanePitch][2], newer ? 0.5f : 14.f / 26.f);

        put<float>(old, 0, versionBeside(1.4f, VersionEdge::Above, newer));
        writeFile(path, packRecord(old));
        const Bytes before = stateBytes(b.dsp());
        // Unlike a score or pad pattern of 1.4, which loads its settings without the records, a
        // single pattern of that version fails as a whole.
        EXPECT_EQ(b->loadSinglePattern(), newer);
        if (!newer)
        {
            EXPECT_TRUE(stateBytes(b.dsp()) == before);
        }
    }
}

TEST(GrooveFiles, RoundTripAndVersionZero)
{
    FilesInstance a(chunkHost());
    // The values rise from -0.4 to 0.53, all different and of both signs, so a swapped entry or a
    // lost sign would show.
    for (int i = 0; i < 32; ++i)
        a->grooveTable[i] = 0.03f * (float)i - 0.4f;
    const std::string path = userFilePath("groove.vgr");
    ASSERT_TRUE(a.worker->saveGrooveFile(path.c_str()));
    FilesInstance b(chunkHost());
    ASSERT_TRUE(b.worker->loadGrooveFile(path.c_str()));
    EXPECT_EQ(0, std::memcmp(a->grooveTable, b->grooveTable, sizeof a->grooveTable));
    // A successful load issues the groove type command once; the count is taken before the second
    // load.
    EXPECT_EQ(b.hooks.count(kCmdGrooveType), 1);
    const std::string again = userFilePath("groove-again.vgr");
    ASSERT_TRUE(b.worker->saveGrooveFile(again.c_str()));
    EXPECT_TRUE(readFile(path) == readFile(again));

    // All zero bytes make the leading version float 0. Odd entries then get 0.125 and even ones
    // NaN, so accepted and rejected values alternate.
    Bytes rec(kGrooveRecordSize, 0); // version 0
    for (int i = 0; i < 32; ++i)
        put<float>(rec, 4 + 4 * (size_t)i,
                   i % 2 ? 0.125f : std::numeric_limits<float>::quiet_NaN());
    writeFile(path, packRecord(rec));
    ASSERT_TRUE(b.worker->loadGrooveFile(path.c_str()));
    EXPECT_EQ(b->grooveTable[1], 0.125f);
    // The expected value came from the first load into this session, so a rejected entry keeps
    // what was there and is not reset.
    EXPECT_EQ(b->grooveTable[0], a->grooveTable[0]); // not a number: the value stays
}

// Every reader of this family: damaged files change nothing; damaged values
// behind a good stream load safely.
TEST(PatternHostile, DamagedFilesChangeNothing)
{
    FilesInstance a(chunkHost());
    buildPatternState(a);
    const std::string score = userFilePath("hostile-score");
    ASSERT_TRUE(savePatterns(a.dsp(), score, 17, true));
    const std::string single = userFilePath("hostile-single");
    setCurrentFile(a.dsp(), single);
    ASSERT_EQ(a->SavePattern(3), 0);
    const std::string groove = userFilePath("hostile.vgr");
    ASSERT_TRUE(a.worker->saveGrooveFile(groove.c_str()));
    const std::string kit = userFilePath("hostile-kit.vdk");
    ASSERT_TRUE(saveKit(a.dsp(), kit));

    FilesInstance b(chunkHost());
    // The target holds a full state of its own, so a load that wrote something before failing
    // would have something to disturb.
    buildPatternState(b);
    const std::string path = userFilePath("hostile-pattern-input");
    setCurrentFile(b.dsp(), path);
    struct Reader
    {
        const char* name;
        // A reference to one of the path strings above, which outlive the list of readers.
        const std::string& good;
        std::function<bool()> load;
    };
    // All four readers read the one damaged path. The pad pattern reader is given the score file,
    // since both kinds share a record layout. The single pattern reader takes its path from the
    // current file, so its lambda sets that before each load.
    const std::vector<Reader> readers = {
        {"score", score, [&] { return loadPatterns(b.dsp(), path, 17, true); }},
        {"pad pattern", score, [&] { return loadPatterns(b.dsp(), path, 3, false); }},
        {"single pattern", single,
         [&] { return setCurrentFile(b.dsp(), path), b->loadSinglePattern(); }},
        {"groove", groove, [&] { return b.worker->loadGrooveFile(path.c_str()); }},
    };
    for (const Reader& r : readers)
    {
        const Bytes good = readFile(r.good);
        std::vector<std::pair<std::string, Bytes>> bad = {
            {"empty", {}},
            {"a kit file", readFile(kit)},
            {"four bytes", {1, 2, 3, 4}},
        };
        // The cuts run from one byte kept to only the last byte missing, so both the start and the
        // end of the stream are tried.
        for (size_t n : {(size_t)1, (size_t)2, good.size() / 2, good.size() - 4, good.size() - 1})
            bad.emplace_back("cut to " + std::to_string(n),
                             Bytes(good.begin(), good.begin() + (long)n));
        // The step is just over a seventeenth of the file, which keeps it to at most 17 damaged
        // copies whatever the size.
        for (size_t at = 2; at < good.size(); at += good.size() / 17 + 1)
        {
            Bytes f = good;
            // XOR with a nonzero value changes the byte whatever it was.
            f[at] ^= 0xA5;
            bad.emplace_back("byte " + std::to_string(at) + " flipped", f);
        }
        for (const auto& [what, bytes] : bad)
        {
            SCOPED_TRACE(std::string(r.name) + ": " + what);
            writeFile(path, bytes);
            // The session is shared by all the cases, and an accepted load may change it, so the
            // snapshot is taken anew each time.
            const Bytes before = stateBytes(b.dsp());
            // Damage need not be detected. A refused file must leave the state as it was, and an
            // accepted one must leave a state that passes expectSafe.
            if (!r.load())
                EXPECT_TRUE(stateBytes(b.dsp()) == before);
            else
                expectSafe(b.dsp());
        }
    }

    // Damaged values behind a good stream: indexes, counts and lane values
    // out of range, and lengths that overrun the 16 steps.
    Bytes rec = recordOfFile(score);
    for (int p = 0; p < kNumPads; ++p)
        put<int32_t>(rec, 200 + 4 * (size_t)p, p % 2 ? -1 : 99);
    // These 192 bytes are the chain lengths, 16 pads for each of 12 chains. Offset 5 is odd and
    // gets 0x80, which is -128 as a signed byte; offset 6 gets 0x7F, which is 127.
    for (size_t i = 5; i < 197; ++i)
        rec[i] = (uint8_t)(i % 2 ? 0x80 : 0x7F);
    for (size_t i = 598; i < 790; ++i)
        rec[i] = 0xFF;
    // 1536 is 16 pads times 12 chains times 8 patterns, so every record is damaged.
    for (int k = 0; k < 1536; ++k)
    {
        const size_t at = 792 + 1224 * (size_t)k;
        // The place moves with k, so each of the first 144 floats of a record is NaN in some
        // pattern.
        put<float>(rec, at + 4 * (size_t)(k % 144), std::numeric_limits<float>::quiet_NaN());
        // Start and length follow different cycles, so they meet in several combinations. At k = 2
        // the start is 12 and the length 16, which would reach step 28 of 16.
        put<int32_t>(rec, at + 1092, k % 2 ? -3 : 12);                // start step
        put<int32_t>(rec, at + 1160, k % 3 ? 16 : 0);                 // length
        put<int32_t>(rec, at + 1096 + 4 * (size_t)(k % 16), 1 << 20); // step type
    }
    writeFile(path, packRecord(rec));
    // The stream itself is good, so the load must succeed and bring the values into range, not
    // refuse the file.
    ASSERT_TRUE(loadPatterns(b.dsp(), path, 17, true));
    expectSafe(b.dsp());
    EXPECT_EQ(b->padPattern[0], 7);     // 99 clamped
    EXPECT_EQ(b->padPattern[1], 0);     // -1 clamped
    EXPECT_EQ(b->chainLength[0][0], 0); // -128 clamped
    EXPECT_EQ(b->chainLength[0][1], 8); // 127 clamped
    for (int p = 0; p < kNumPads; ++p)
        for (int c = 0; c < kNumChains; ++c)
            for (int q = 0; q < 8; ++q)
            {
                const PatternRecord& r = b->pattern(p, c, q);
                // Start and length can each be in range and still run past the last step together,
                // so it is their sum that is checked.
                ASSERT_LE(r.startStep + r.length, kNumSteps);
            }
    expectPlaysSafely(b.dsp());
}

TEST(PatternChannel, TheFileCommandsOfEveryKind)
{
    FilesInstance a(chunkHost());
    buildPatternState(a);
    const std::string base = userFilePath("channel-patterns");
    // Kind k is saved by operation 307 + k and loaded by 300 + k, so ".vpa" uses 308 and 301 and
    // ".vgr" uses 311 and 304.
    for (int kind = 1; kind <= 4; ++kind)
    {
        // The empty first entry lets the kind, which starts at 1, index the list directly.
        static const char* const ext[] = {"", ".vpa", ".vpq", ".vps", ".vgr"};
        SCOPED_TRACE(ext[kind]);
        // A file left by an earlier run would otherwise pass the check below even if nothing was
        // saved.
        std::remove((base + ext[kind]).c_str());
        // Saving starts from the bare name and the command adds the extension; the load below is
        // given the full name.
        setCurrentFile(a.dsp(), base);
        a->setParameter(kCmdFileOperation, 307.f + (float)kind);
        ASSERT_FALSE(readFile(base + ext[kind]).empty());

        FilesInstance b(chunkHost());
        setCurrentFile(b.dsp(), base + ext[kind]);
        b->setParameter(kCmdFileOperation, 300.f + (float)kind);
        // A groove file carries no patterns, so its table is compared. The other kinds all carry
        // pattern 3 of pad 0, chain 0.
        if (kind == 4)
            EXPECT_EQ(0, std::memcmp(a->grooveTable, b->grooveTable, sizeof a->grooveTable));
        else
            EXPECT_TRUE(sameRecords(b->pattern(0, 0, 3), a->pattern(0, 0, 3)));
    }
}
