#include "platform/rex/RexLibrary.h"
#include "tests/platform/rex/RexStandInFormat.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace
{

// Passed to REXCreate as the user pointer and written by progressCallback, so it must stay alive
// until REXCreate returns.
struct Progress
{
    std::vector<int32_t> seen;
    int32_t abortAt = -1; // answer "abort" once this percentage is reached
};

REXCallbackResult REX_CALL progressCallback(int32_t percent, void* user)
{
    Progress* p = static_cast<Progress*>(user);
    p->seen.push_back(percent);
    return p->abortAt >= 0 && percent >= p->abortAt ? kREXCallbackAbort : kREXCallbackContinue;
}

// A stereo loop of three slices at 44100 Hz, 120 BPM made at 95.5 BPM, one bar.
std::vector<StandInSlice> threeSlices()
{
    std::vector<StandInSlice> s(3);
    const int32_t lengths[3] = {120, 301, 2000};
    for (int j = 0; j < 3; ++j)
    {
        // Gives the positions 0, 19200 and 40704. The extra 2304 on the last slice makes the
        // spacing uneven, so a position worked out from the index alone would not match.
        s[size_t(j)].position = j * 3840 * 5 + (j == 2 ? 2304 : 0);
        for (int32_t i = 0; i < lengths[j]; ++i)
        {
            // Each sample tells its slice, frame and channel: frame 300 of slice 1 is 2.03 on the
            // left and -2.03 on the right. The fraction stays below 0.2, so the slices never share
            // a value.
            s[size_t(j)].samples.push_back(float(j + 1) + float(i) / 10000.0f);
            s[size_t(j)].samples.push_back(-float(j + 1) - float(i) / 10000.0f);
        }
    }
    return s;
}

std::string tempPath(const char* name)
{
    return morva::testsupport::testFolder("/tmp/morva-rex-test") + "/" + name;
}

} // namespace

TEST(RexLibrary, MissingLibraryIsReportedAndCallsAreRefused)
{
    // One object goes through three failed loads in a row, so a failed load must leave it ready
    // for another attempt.
    RexLibrary lib;
    const std::string missing = tempPath("no such library.so");
    EXPECT_EQ(lib.load(missing.c_str()), kREXErrorLibraryNotFound);
    EXPECT_NE(strstr(lib.errorText(), "no such library.so"), nullptr);
    EXPECT_EQ(lib.load("REX Library That Is Nowhere.so"), kREXErrorLibraryNotFound);
    EXPECT_EQ(lib.load(nullptr), kREXErrorLibraryNotFound); // the default name, not installed here
    EXPECT_FALSE(lib.isLoaded());

    REXHandle h = nullptr;
    const char bytes[4] = {};
    REXInfo info;
    REXSliceInfo slice;
    float l[4], r[4];
    float* bufs[2] = {l, r};
    // With nothing loaded, the wrapper itself has to answer these calls, and its answer is the
    // same error for each of them.
    EXPECT_EQ(lib.REXCreate(&h, bytes, 4, progressCallback, nullptr), kREXErrorLibraryNotLoaded);
    EXPECT_EQ(lib.REXGetInfo(h, sizeof info, &info), kREXErrorLibraryNotLoaded);
    EXPECT_EQ(lib.REXGetSliceInfo(h, 0, sizeof slice, &slice), kREXErrorLibraryNotLoaded);
    EXPECT_EQ(lib.REXRenderSlice(h, 0, 4, bufs), kREXErrorLibraryNotLoaded);
    lib.REXDelete(&h); // harmless
}

TEST(RexLibrary, LoadsTheStandInAndImportsThroughIt)
{
    RexLibrary lib;
    ASSERT_EQ(lib.load(REX_STANDIN), kREXErrorNoError) << lib.errorText();
    EXPECT_TRUE(lib.isLoaded());
    EXPECT_EQ(lib.version().major, 1);
    EXPECT_EQ(lib.version().minor, 6);
    EXPECT_EQ(lib.version().build, 7);
    // A second load is refused, and the library from the first one must stay loaded and usable.
    EXPECT_EQ(lib.load(REX_STANDIN), kREXErrorLibraryAlreadyLoaded);
    EXPECT_TRUE(lib.isLoaded());

    const std::vector<StandInSlice> slices = threeSlices();
    // The two tempos differ on purpose, so that swapped fields would show up in the checks of
    // fTempo and fSourceTempo.
    const std::vector<char> file = standInFile(1, 2, 44100, 120000, 95500, 4 * kREXPPQ, slices);
    Progress progress;
    REXHandle h = nullptr;
    ASSERT_EQ(lib.REXCreate(&h, file.data(), int32_t(file.size()), progressCallback, &progress),
              kREXErrorNoError);
    ASSERT_NE(h, nullptr);
    ASSERT_FALSE(progress.seen.empty());
    EXPECT_EQ(progress.seen.front(), 0);
    EXPECT_EQ(progress.seen.back(), 100);

    REXInfo info = {};
    // The structure size must match exactly; a size that differs from sizeof(REXInfo) is refused
    // before anything is copied.
    EXPECT_EQ(lib.REXGetInfo(h, 35, &info), kREXErrorInvalidSize);
    ASSERT_EQ(lib.REXGetInfo(h, sizeof info, &info), kREXErrorNoError);
    EXPECT_EQ(info.fChannels, 2);
    EXPECT_EQ(info.fSampleRate, 44100);
    EXPECT_EQ(info.fSliceCount, 3);
    EXPECT_EQ(info.fTempo, 120000);
    EXPECT_EQ(info.fSourceTempo, 95500);
    EXPECT_EQ(info.fPPQLength, 4 * kREXPPQ);
    EXPECT_EQ(info.fBitDepth, 16);

    for (int32_t j = 0; j < 3; ++j)
    {
        SCOPED_TRACE(j);
        REXSliceInfo s = {};
        ASSERT_EQ(lib.REXGetSliceInfo(h, j, sizeof s, &s), kREXErrorNoError);
        EXPECT_EQ(s.fPPQPos, slices[size_t(j)].position);
        const int32_t frames = int32_t(slices[size_t(j)].samples.size() / 2);
        EXPECT_EQ(s.fSampleLength, frames);

        // Twice the needed length, filled with 9, a value that no sample takes (the largest is
        // just under 3.2). Frames written past the end of the slice can then be seen.
        std::vector<float> l(size_t(frames) * 2, 9.0f), r(size_t(frames) * 2, 9.0f);
        float* bufs[2] = {l.data(), r.data()};
        // One frame too few is refused, while the next call shows that a buffer longer than the
        // slice is accepted.
        EXPECT_EQ(lib.REXRenderSlice(h, j, frames - 1, bufs), kREXErrorBufferTooSmall);
        ASSERT_EQ(lib.REXRenderSlice(h, j, frames * 2, bufs), kREXErrorNoError);
        for (int32_t i = 0; i < frames; ++i)
        {
            ASSERT_EQ(l[size_t(i)], slices[size_t(j)].samples[size_t(2 * i)]);
            ASSERT_EQ(r[size_t(i)], slices[size_t(j)].samples[size_t(2 * i + 1)]);
        }
        EXPECT_EQ(l[size_t(frames)], 9.0f);
    }
    REXSliceInfo s;
    EXPECT_EQ(lib.REXGetSliceInfo(h, 3, sizeof s, &s), kREXErrorInvalidSlice);
    EXPECT_EQ(lib.REXGetSliceInfo(h, -1, sizeof s, &s), kREXErrorInvalidSlice);
    EXPECT_EQ(lib.REXGetSliceInfo(h, 0, 4, &s), kREXErrorInvalidSize);

    // The handle has to go back before unload, because the code that frees its memory lives in the
    // library.
    lib.REXDelete(&h);
    EXPECT_EQ(h, nullptr);
    lib.unload();
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_EQ(lib.REXGetInfo(h, sizeof info, &info), kREXErrorLibraryNotLoaded);
}

TEST(RexLibrary, CreateErrorsOfTheLibraryComeThrough)
{
    RexLibrary lib;
    ASSERT_EQ(lib.load(REX_STANDIN), kREXErrorNoError) << lib.errorText();
    const std::vector<StandInSlice> slices = threeSlices();
    std::vector<char> cut = standInFile(1, 2, 44100, 120000, 120000, kREXPPQ, slices);
    cut.resize(cut.size() - 5);
    // The 100 bytes of garbage are longer than the header, so it is the magic that fails. The case
    // aborted at start has no slices and stops at the report of 0; the midway case stops at 50,
    // with two slices stored.
    struct Case
    {
        const char* name;
        std::vector<char> bytes;
        int32_t abortAt;
        REXError expected;
    } cases[] = {
        {"garbage", std::vector<char>(100, 'x'), -1, kREXErrorFileCorrupt},
        {"slice cut short", cut, -1, kREXErrorFileCorrupt},
        {"later format", standInFile(2, 2, 44100, 120000, 120000, kREXPPQ, slices), -1,
         kREXErrorFileTooNew},
        {"zero loop length", standInFile(1, 2, 44100, 120000, 120000, 0, slices), -1,
         kREXErrorFileHasZeroLoopLength},
        {"aborted at start", standInFile(1, 1, 44100, 120000, 120000, kREXPPQ, {}), 0,
         kREXErrorOperationAborted},
        {"aborted midway", standInFile(1, 2, 44100, 120000, 120000, kREXPPQ, slices), 40,
         kREXErrorOperationAborted},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Progress progress;
        progress.abortAt = c.abortAt;
        // Starts as a non-null dummy that is never dereferenced, so the null check below proves
        // that a failed REXCreate clears the handle.
        REXHandle h = reinterpret_cast<REXHandle>(0x1);
        EXPECT_EQ(
            lib.REXCreate(&h, c.bytes.data(), int32_t(c.bytes.size()), progressCallback, &progress),
            c.expected);
        EXPECT_EQ(h, nullptr);
        lib.REXDelete(&h);
    }
}

TEST(RexLibrary, VersionAndEntryPointChecks)
{
    struct Case
    {
        const char* name;
        const char* path;
        REXError expected;
    } cases[] = {
        {"too old", REX_STANDIN_OLD, kREXErrorLibraryTooOld},
        {"too new", REX_STANDIN_NEW, kREXErrorLibraryTooNew},
        {"no version", REX_STANDIN_UNVERSIONED, kREXErrorLibraryCorrupt},
        {"entry point missing", REX_STANDIN_PARTIAL, kREXErrorLibraryNotLoaded},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh object for each case, so that no state or error text is carried over from the
        // one before.
        RexLibrary lib;
        EXPECT_EQ(lib.load(c.path), c.expected);
        EXPECT_FALSE(lib.isLoaded());
        EXPECT_NE(lib.errorText()[0], 0);
    }

    // The accepted range is the caller's choice.
    RexLibrary lib;
    RexVersion oldest, newest;
    oldest.major = 2;
    newest.major = 2;
    newest.minor = 5;
    ASSERT_EQ(lib.load(REX_STANDIN_NEW, oldest, newest), kREXErrorNoError) << lib.errorText();
    EXPECT_EQ(lib.version().major, 2);
    lib.unload();
    EXPECT_EQ(lib.load(REX_STANDIN, oldest, newest), kREXErrorLibraryTooOld);
    EXPECT_NE(strstr(lib.errorText(), "1.6.0.7"), nullptr);

    // A file that is not a shared library at all.
    const std::string fake = tempPath("fake library.so");
    FILE* f = fopen(fake.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("this is not a shared library", f);
    // Closed before the load so that the text is on disk. The file exists but cannot be loaded,
    // which must read as corrupt and not as missing.
    fclose(f);
    EXPECT_EQ(lib.load(fake.c_str()), kREXErrorLibraryCorrupt);
    EXPECT_FALSE(lib.isLoaded());
}

TEST(RexLibrary, LoadAndUnloadForEveryImport)
{
    const std::vector<char> file =
        standInFile(1, 1, 48000, 100000, 100000, kREXPPQ, {{0, {0.5f, 0.25f}}});
    for (int k = 0; k < 20; ++k)
    {
        RexLibrary lib;
        ASSERT_EQ(lib.load(REX_STANDIN), kREXErrorNoError);
        REXHandle h = nullptr;
        ASSERT_EQ(lib.REXCreate(&h, file.data(), int32_t(file.size()), nullptr, nullptr),
                  kREXErrorNoError);
        float mono[2] = {};
        float* bufs[2] = {mono, nullptr}; // a mono loop renders into the first buffer only
        ASSERT_EQ(lib.REXRenderSlice(h, 0, 2, bufs), kREXErrorNoError);
        EXPECT_EQ(mono[1], 0.25f);
        // Must come before the closing brace, where the destructor unloads the library that owns
        // the handle.
        lib.REXDelete(&h);
    } // the destructor unloads
}
