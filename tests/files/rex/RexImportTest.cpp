// The REX2 import through the sample load of the editor channel (a path
// ending in ".rx2", then 818 with 0), with the stand-in library loaded for
// real at run time (dlopen here, LoadLibrary in the Windows build): the
// slices in the source pair, the slice points, the pattern fill, the rates,
// the library loaded and unloaded around every import, and the failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/RexImport.h"
#include "platform/rex/RexApi.h"
#include "state/ParamIndex.h"
#include "tests/files/FilesHarness.h"
#include "tests/platform/rex/RexStandInFormat.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

using namespace morva;
using namespace morva::test;

namespace
{

#if defined(_WIN32)
inline int unsetenv(const char* name)
{
    return _putenv_s(name, "");
}
#endif

float left(size_t j, int32_t i)
{
    return float(j + 1) / 20.f + float(i) / 100000.f;
}

// Slice j: `lengths[j]` stereo frames, left j + 1 + i / 10000, right its
// negative, at the pulse position `positions[j]`.
std::vector<StandInSlice> slices(const std::vector<int32_t>& lengths,
                                 const std::vector<int32_t>& positions, int channels = 2)
{
    std::vector<StandInSlice> s(lengths.size());
    for (size_t j = 0; j < lengths.size(); ++j)
    {
        s[j].position = positions[j];
        for (int32_t i = 0; i < lengths[j]; ++i)
        {
            s[j].samples.push_back(left(j, i));
            if (channels == 2) s[j].samples.push_back(-left(j, i));
        }
    }
    return s;
}

std::string writeLoop(const std::string& name, const std::vector<char>& bytes)
{
    std::string path = tempDir("rex") + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

void sendPath(AudioEffect& e, const std::string& path)
{
    for (int i = 0; i < 256; ++i)
    {
        e.setParameter(kCmdPathCursor, (float)i);
        e.setParameter(kCmdPathChar, i < (int)path.size() ? (float)(uint8_t)path[(size_t)i] : 0.f);
    }
}

// The pad selected, the path sent, 818 with 0: the editor's sample load.
void importInto(FilesInstance& in, int pad, const std::string& path)
{
    in->setParameter(kParamSelectedPad, (float)pad / 16.f);
    sendPath(in.dsp(), path);
    in->setParameter(kCmdFileOperation, 0.f);
}

std::vector<std::string> readLog(const std::string& path)
{
    std::vector<std::string> lines;
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return lines;
    char line[64];
    while (std::fgets(line, sizeof line, f))
    {
        line[std::strcspn(line, "\r\n")] = 0;
        lines.push_back(line);
    }
    std::fclose(f);
    return lines;
}

bool libraryResident(const char* path)
{
#if defined(_WIN32)
    return GetModuleHandleA(path) != nullptr;
#else
    void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
#endif
}

struct RexFixture : ::testing::Test
{
    void SetUp() override
    {
        unsetenv("MORVA_REX_LIBRARY");
        setRexLibraryPath(REX_STANDIN);
        // Each test its own log: ctest runs the tests of this program at once.
        logPath = tempDir("rex") + "/" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        std::remove(logPath.c_str());
        setenv("REX_STANDIN_LOG", logPath.c_str(), 1);
    }
    void TearDown() override
    {
        setRexLibraryPath(nullptr);
        unsetenv("REX_STANDIN_LOG");
    }
    std::string logPath;
};

// 44.1 kHz stereo, 120 BPM, made at 95.5 BPM, one bar.
std::vector<char> loop(const std::vector<StandInSlice>& s, int32_t rate = 44100, int channels = 2,
                       int32_t version = 1)
{
    return standInFile(version, channels, rate, 120000, 95500, 4 * kREXPPQ, s);
}

} // namespace

using RexImport = RexFixture;

TEST_F(RexImport, TwentySlicesImportSixteenWithTheirPattern)
{
    std::vector<int32_t> lengths, positions;
    for (int j = 0; j < 20; ++j)
    {
        lengths.push_back(700 + 37 * j);
        positions.push_back(j * 3840);
    }
    const std::string path = writeLoop("twenty.rx2", loop(slices(lengths, positions)));
    FilesInstance in;
    MorvaDSP& e = in.dsp();
    importInto(in, 2, path);

    EXPECT_EQ(e.padSampleKind[2], 666);
    // The PreCalc render of the slice set hands the loop mode back to the
    // preferences' loop method.
    EXPECT_EQ(e.padLoopMode[2], e.loopLoadMethod);
    EXPECT_TRUE(e.isLoopPad(2));
    EXPECT_EQ(e.padHasSample[2], 1);
    EXPECT_STREQ(e.padPaths[2], path.c_str());
    EXPECT_FLOAT_EQ(e.padFilePart[2], 95.5f);
    EXPECT_EQ(e.padSourceRate[2], 44100);

    int32_t total = 0;
    for (int j = 0; j < 16; ++j)
        total += lengths[(size_t)j];
    EXPECT_EQ(e.padSourceFrames[2], total);
    EXPECT_EQ(e.padEndFrame[2], total);
    const float step = (float)total * 0.0625f;
    int32_t p = 0;
    for (int j = 0; j < 16; ++j)
    {
        const int32_t point = (int32_t)(((float)p - (float)j * step) * 1.f);
        EXPECT_EQ(e.padSlicePoints[2][j], j == 0 ? 0 : point) << j;
        EXPECT_EQ(e.padSlicePointsBackup[2][j], e.padSlicePoints[2][j]) << j;
        // The rendered slice lands whole at P..P + L - 1: its first and its
        // last frame too, so a join drops nothing.
        for (int32_t i = 0; i < lengths[(size_t)j]; ++i)
        {
            ASSERT_EQ(e.sourceBuffers[2].left[p + i], left((size_t)j, i)) << j << " " << i;
            ASSERT_EQ(e.sourceBuffers[2].right[p + i], -left((size_t)j, i)) << j << " " << i;
        }
        p += lengths[(size_t)j];
    }
    const PatternRecord& r = e.currentPattern(2);
    for (int s = 0; s < 16; ++s)
    {
        EXPECT_FLOAT_EQ(r.lanes[kLaneLevel][s], (float)(s + 1) * 0.0625f) << s;
        EXPECT_FLOAT_EQ(r.lanes[7][s], 0.5f) << s;
    }
    EXPECT_EQ(readLog(logPath), (std::vector<std::string>{"load", "create", "delete", "unload"}));
    EXPECT_FALSE(libraryResident(REX_STANDIN));
    EXPECT_EQ(rexProgressPercent(), 100); // the library's last report while reading
}

// A 120-frame slice takes 301 frames, the last 181 silent; the steps of
// slices a little after a step (0.6: to the next step when the step holds a
// slice already; 0.99: always), and beyond the last step none.
TEST_F(RexImport, ShortSlicesAndTheStepRule)
{
    const int32_t q = 3840;
    const std::vector<int32_t> lengths = {500, 120, 400, 350, 300};
    const std::vector<int32_t> positions = {2 * q, 2 * q + 2304, 5 * q + 3802, 8 * q + 2304,
                                            16 * q};
    const std::string path = writeLoop("short.rx2", loop(slices(lengths, positions)));
    FilesInstance in;
    MorvaDSP& e = in.dsp();
    importInto(in, 0, path);

    const int32_t total = 500 + 301 + 400 + 350 + 300;
    ASSERT_EQ(e.padSourceFrames[0], total);
    const float* src = e.sourceBuffers[0].left;
    EXPECT_EQ(src[499], left(0, 499));
    EXPECT_EQ(src[500], left(1, 0));
    EXPECT_EQ(src[500 + 119], left(1, 119));
    for (int32_t i = 500 + 120; i < 801; ++i)
        ASSERT_EQ(src[i], 0.f) << i; // the 181 frames of silence after the short slice
    EXPECT_EQ(src[801], left(2, 0));
    const float step = (float)total * 0.0625f;
    EXPECT_EQ(e.padSlicePoints[0][1], (int32_t)(500.f - step));
    EXPECT_EQ(e.padSlicePoints[0][2], (int32_t)(801.f - 2.f * step));
    for (int j = 5; j < 16; ++j)
        EXPECT_EQ(e.padSlicePoints[0][j], total) << j;

    const PatternRecord& r = e.currentPattern(0);
    const float expected0[16] = {0,     0, 0.0625f, 0.125f, 0, 0, 0.1875f, 0,
                                 0.25f, 0, 0,       0,      0, 0, 0,       0};
    for (int s = 0; s < 16; ++s)
        EXPECT_FLOAT_EQ(r.lanes[kLaneLevel][s], expected0[s]) << s;
    EXPECT_FLOAT_EQ(r.lanes[7][3], 0.5f); // moved: no fraction left
    EXPECT_FLOAT_EQ(r.lanes[7][6], 0.5f);
    EXPECT_FLOAT_EQ(r.lanes[7][8], 0.8f); // stayed at 0.6 of its step
}

// A 44.1 kHz loop in a 48 kHz engine: the slice offsets scale by
// 48000 / 44100, the data stays at 44.1 kHz, the PreCalc render makes the
// play pair. A mono loop plays its one channel on both sides.
TEST_F(RexImport, RatesAndMono)
{
    const std::vector<int32_t> lengths = {1000, 1500, 900};
    const std::string path =
        writeLoop("mono.rx2", loop(slices(lengths, {0, 4 * 3840, 8 * 3840}, 1), 44100, 1));
    HostScript script;
    script.sampleRate = 48000;
    FilesInstance in(script);
    MorvaDSP& e = in.dsp();
    ASSERT_EQ(e.engineRate, 48000.f);
    importInto(in, 1, path);
    EXPECT_EQ(e.padSourceRate[1], 44100);
    EXPECT_EQ(e.padSourceFrames[1], 3400);
    const float r = 48000.f / 44100.f;
    const float step = 3400.f * 0.0625f;
    EXPECT_EQ(e.padSlicePoints[1][1], (int32_t)((1000.f - step) * r));
    EXPECT_EQ(e.padSlicePoints[1][2], (int32_t)((2500.f - 2.f * step) * r));
    EXPECT_EQ(e.sourceBuffers[1].left[1000 + 7], left(1, 7));
    EXPECT_EQ(e.sourceBuffers[1].right[1000 + 7], left(1, 7));
    EXPECT_GT(e.padPlayLength[1], 0);
    EXPECT_GT(in.hooks.count(kMsgRefresh), 0);
}

TEST_F(RexImport, TheOptionFillsOnlyABlankPattern)
{
    struct BlankOnly : RecordingHooks
    {
        bool rexScoreToBlankOnly() const override { return true; }
    };
    const std::string path = writeLoop("blank.rx2", loop(slices({600, 600}, {0, 3840})));
    FilesInstance in;
    BlankOnly hooks;
    in.worker->setDownstream(&hooks);
    MorvaDSP& e = in.dsp();
    e.padMode[4] = 1.f; // a loop pad already: no lane swap when the import makes it one
    e.currentPattern(4).lanes[kLaneLevel][9] = 0.7f;
    importInto(in, 4, path);
    EXPECT_EQ(e.padSourceFrames[4], 1200);
    EXPECT_FLOAT_EQ(e.currentPattern(4).lanes[kLaneLevel][0], 0.f);
    EXPECT_FLOAT_EQ(e.currentPattern(4).lanes[kLaneLevel][9], 0.7f);

    e.currentPattern(4).lanes[kLaneLevel][9] = 0.f;
    importInto(in, 4, path);
    EXPECT_FLOAT_EQ(e.currentPattern(4).lanes[kLaneLevel][1], 0.125f);
    in.worker->setDownstream(&in.hooks);
}

// The engine's whole state record, byte for byte.
std::vector<uint8_t> stateBytes(const MorvaDSP& e)
{
    const MorvaState& s = e;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&s);
    return std::vector<uint8_t>(b, b + sizeof(MorvaState));
}

// Failures: the box with the library's text, the pad (its audio, kind and
// loop mode: every byte of the engine's state) as it was, and the library
// unloaded again, also after a failed create.
TEST_F(RexImport, FailuresLeaveThePadAsItWas)
{
    FilesInstance in;
    MorvaDSP& e = in.dsp();
    e.resizeSourceBuffer(5, 64, 0);
    e.resizePlayBuffer(5, 64);
    for (int i = 0; i < 64; ++i)
        e.sourceBuffers[5].left[i] = e.playBuffers[5].left[i] = 0.25f;
    e.padSourceFrames[5] = 64;
    e.padHasSample[5] = 1;
    (void)e.padFileLists[5]; // the pad's folder list, allocated at its first use
    auto audioKept = [&]
    {
        bool same = e.padSourceFrames[5] == 64 && e.padPlayLength[5] == 64;
        for (int i = 0; i < 64 && same; ++i)
            same = e.sourceBuffers[5].left[i] == 0.25f && e.playBuffers[5].left[i] == 0.25f;
        return same;
    };
    const std::string good = writeLoop("good.rx2", loop(slices({600}, {0})));
    const struct
    {
        const char* what;
        std::string path;
        const char* library;
        const char* text;
        std::vector<std::string> log;
    } cases[] = {
        {"corrupt file",
         writeLoop("corrupt.rx2", {'n', 'o', 'p', 'e'}),
         REX_STANDIN,
         "The format of this file is unknown or the file is corrupt.",
         {"load", "create", "delete", "unload"}},
        {"newer file",
         writeLoop("newer.rx2", loop(slices({600}, {0}), 44100, 2, 9)),
         REX_STANDIN,
         "This REX2 file was created by a later version of ReCycle",
         {"load", "create", "delete", "unload"}},
        {"no library", good, "", "The REX DLL could not be found. Maybe REX is not installed", {}},
        {"old library",
         good,
         REX_STANDIN_OLD,
         "Couldn't load the REX DLL because it is too old",
         {"load", "unload"}},
        {"entry point missing",
         good,
         REX_STANDIN_PARTIAL,
         "The REX DLL has not been loaded.",
         {"load", "unload"}},
    };
    for (const auto& c : cases)
    {
        std::remove(logPath.c_str());
        setRexLibraryPath(c.library);
        // The state once the path is in the engine's file buffer, before the load.
        in->setParameter(kParamSelectedPad, 5.f / 16.f);
        sendPath(e, c.path);
        const std::vector<uint8_t> before = stateBytes(e);
        ::testing::internal::CaptureStderr();
        in->setParameter(kCmdFileOperation, 0.f);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("[REX ERROR] ") + c.text), std::string::npos)
            << c.what << ": " << err;
        EXPECT_NE(err.find("\n ******MORVA - REX ERROR "), std::string::npos) << c.what;
        EXPECT_TRUE(audioKept()) << c.what;
        EXPECT_TRUE(stateBytes(e) == before) << c.what << ": the pad changed";
        EXPECT_EQ(readLog(logPath), c.log) << c.what;
        EXPECT_FALSE(libraryResident(REX_STANDIN)) << c.what;
    }

    // A missing file changes nothing either.
    setRexLibraryPath(REX_STANDIN);
    std::remove(logPath.c_str());
    const std::vector<uint8_t> before = stateBytes(e);
    EXPECT_FALSE(loadRexFile(e, in.worker->preCalc, &in.hooks,
                             (tempDir("rex") + "/missing.rx2").c_str(), 1, 5, true));
    EXPECT_TRUE(stateBytes(e) == before);
    EXPECT_TRUE(readLog(logPath).empty()); // the library is not even loaded
}

TEST_F(RexImport, TheLibraryFromTheEnvironment)
{
    setRexLibraryPath(nullptr);
    ASSERT_STRNE(rexLibraryPath(), REX_STANDIN);
    setenv("MORVA_REX_LIBRARY", REX_STANDIN, 1);
    EXPECT_STREQ(rexLibraryPath(), REX_STANDIN);
    FilesInstance in;
    importInto(in, 0, writeLoop("env.rx2", loop(slices({700, 800}, {0, 3840}))));
    EXPECT_EQ(in->padSourceFrames[0], 1500);
    unsetenv("MORVA_REX_LIBRARY");
    EXPECT_STREQ(rexLibraryPath(),
#if defined(_WIN32)
                 "REX Shared Library.dll"
#else
                 ""
#endif
    );
}

// A library that claims a slice longer than any buffer: the import keeps the
// slices before it and stops there.
TEST_F(RexImport, AnImpossibleSliceLengthEndsTheLoopThere)
{
    std::vector<char> bytes = loop(slices({600, 700, 800}, {0, 3840, 7680}));
    const int32_t claim = 99; // the stand-in then claims a huge length for slice 2
    std::memcpy(bytes.data() + 40, &claim, 4);
    FilesInstance in;
    importInto(in, 0, writeLoop("lying.rx2", bytes));
    EXPECT_EQ(in->padSourceFrames[0], 600);
    for (int j = 1; j < 16; ++j)
        EXPECT_EQ(in->padSlicePoints[0][j], 600) << j;
}

TEST(RexErrorText, EveryCode)
{
    char text[256];
    rexErrorText(103, text, sizeof text);
    EXPECT_STREQ(text,
                 "The REX DLL could not be found. Maybe REX is not installed on this system?");
    rexErrorText(108, text, sizeof text);
    EXPECT_STREQ(text, "This ReCycle file cannot be used because its \"Bars\" and \"Beats\" "
                       "settings have not been set.");
    rexErrorText(202, text, sizeof text);
    EXPECT_STREQ(text, "Unknown error..");
    rexErrorText(666, text, 10);
    EXPECT_STREQ(text, "Undefined");
    int known = 0;
    for (int code = -5; code < 1000; ++code)
    {
        rexErrorText(code, text, sizeof text);
        known += std::strcmp(text, "Unknown error..") != 0;
    }
    EXPECT_EQ(known, 24);
}
