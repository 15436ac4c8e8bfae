// Sample import: every sound-file type the layer reads, AKAI samples, the
// broken-file table, the fallback folder and the queued loads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/MorvaDSP.h"
#include "files/PrefsFile.h"
#include "files/RexImport.h"
#include "files/SampleImport.h"
#include "files/UserFolders.h"
#include "platform/sound/SoundFile.h"
#include "tests/files/FilesHarness.h"
#include "tests/files/SoundFixtures.h"
#include "tests/support/UserPrefs.h"

using namespace morva;
using namespace morva::test;

namespace
{

using Expected = std::function<float(int frame, int channel)>;

// The prefix and the test's own word give each caller a separate folder, so one test's files do
// not end up among another's.
std::string dirFor(const std::string& test)
{
    return tempDir("import-" + test);
}

// The pad's source pair holds 2 silent frames, the file's first frames - 3
// frames and 1 silent frame; one channel feeds both sides.
void expectSource(MorvaDSP& d, int pad, int frames, int channels, const Expected& value,
                  const std::string& what)
{
    // The frame count is asserted first because the reads below index up to frames - 1. A failed
    // ASSERT leaves just this helper; the calling test goes on.
    ASSERT_EQ(d.padSourceFrames[pad], frames) << what;
    const float* l = d.sourceBuffers[pad].left;
    const float* r = d.sourceBuffers[pad].right;
    EXPECT_EQ(l[0], 0.f) << what;
    EXPECT_EQ(l[1], 0.f) << what;
    EXPECT_EQ(r[1], 0.f) << what;
    EXPECT_EQ(l[frames - 1], 0.f) << what;
    EXPECT_EQ(r[frames - 1], 0.f) << what;
    // With frames = 1000, j runs from 0 to 996: file frame 0 sits at index 2, file frame 996 at
    // index 998, and index 999 is the closing silence. File frames 997 to 999 have no place in the
    // pair.
    for (int j = 0; j < frames - 3; ++j)
    {
        ASSERT_EQ(l[2 + j], value(j, 0)) << what << " left frame " << j;
        ASSERT_EQ(r[2 + j], value(j, channels > 1 ? 1 : 0)) << what << " right frame " << j;
    }
}

// Everything a failed load must leave as it was.
struct PadSnapshot
{
    std::vector<float> srcL, srcR, playL, playR;
    int32_t frames, rate, kind, playLength;
    uint8_t hasSample, protect;
    std::string path;

    // Both buffer pairs are copied over their whole capacity, not just the frames in use, so a
    // failed load that wrote beyond the current sample is noticed too.
    PadSnapshot(MorvaDSP& d, int pad)
    {
        const StereoBufferPair& s = d.sourceBuffers[pad];
        const StereoBufferPair& p = d.playBuffers[pad];
        srcL.assign(s.left, s.left + s.capacity);
        srcR.assign(s.right, s.right + s.capacity);
        playL.assign(p.left, p.left + p.capacity);
        playR.assign(p.right, p.right + p.capacity);
        frames = d.padSourceFrames[pad];
        rate = d.padSourceRate[pad];
        kind = d.padSampleKind[pad];
        playLength = d.padPlayLength[pad];
        hasSample = d.padHasSample[pad];
        protect = d.padStretchProtect[pad];
        path = d.padPaths[pad];
    }
    // The defaulted operator compares member by member, the vectors by length and then by value.
    // Since a NaN never equals itself, the pad must hold ordinary numbers for two snapshots to
    // match.
    bool operator==(const PadSnapshot&) const = default;
};

// Takes its own copy, so the caller's bytes stay whole and can serve several cases. The size must
// not exceed the length of b, or resize would append zero bytes instead of cutting.
Bytes cut(Bytes b, size_t size)
{
    b.resize(size);
    return b;
}

// Writes the lowest byte first: 0x7FFFFFF0 at offset 40 becomes F0 FF FF 7F in bytes 40 to 43.
// There is no bounds check, so at + 3 must lie inside b. The changed copy is returned, which lets
// calls be nested to patch two fields.
Bytes patchLe32(Bytes b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = (uint8_t)(v >> (8 * i));
    return b;
}

// Same rule for two bytes, so at + 1 must lie inside b. The value 65535 becomes FF FF.
Bytes patchLe16(Bytes b, size_t at, uint16_t v)
{
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
    return b;
}

// Writes the highest byte first, the order AIFF headers use: 100000 is 0x000186A0 and is stored as
// 00 01 86 A0.
Bytes patchBe32(Bytes b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = (uint8_t)(v >> (8 * (3 - i)));
    return b;
}

// A FLAC file written through the sound-file layer (16-bit): float k/32768
// is stored as k and read back as k/32768.
std::string writeFlac(const std::string& path, const IntSignal& s, int rate)
{
    SoundWriter w;
    // EXPECT is used here because gtest's ASSERT macros need a function that returns void, and
    // this one returns the path.
    EXPECT_EQ(w.open(path.c_str(), rate, s.channels, kSoundDataPcm16Le, kSoundHeaderFlac, ""),
              kSoundOk);
    std::vector<float> inter(s.samples.size());
    for (size_t i = 0; i < inter.size(); ++i)
        inter[i] = (float)s.samples[i] / 32768.f;
    EXPECT_EQ(w.writeInterleaved(inter.data(), s.frames), kSoundOk);
    // The writer is closed before the path is handed back, since callers read or load the file at
    // once.
    EXPECT_EQ(w.close(), kSoundOk);
    return path;
}

} // namespace

TEST(SampleImport, EveryFormatLoadsFrameExact)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    const std::string dir = dirFor("formats");
    constexpr int kFrames = 1000;

    // One file to load and what the pad must then hold; value gives the expected float for a file
    // frame and channel.
    struct Case
    {
        std::string name;
        Bytes bytes;
        int channels, rate;
        Expected value;
    };
    std::vector<Case> cases;
    // Builds a signal, encodes it with the given writer and keeps the signal's values as the
    // expectation. The last argument follows the case count, 1 for pcm8.wav and 2 for pcm16.wav.
    auto ints = [&](const std::string& name, int bits, int channels, int rate,
                    const std::function<Bytes(const IntSignal&, int)>& write)
    {
        IntSignal s = makeIntSignal(bits, channels, kFrames, (uint32_t)cases.size() + 1);
        // The lambda captures s by value because the local signal is gone when the checks run,
        // long after this helper has returned.
        cases.push_back(
            {name, write(s, rate), channels, rate, [s](int f, int c) { return s.value(f, c); }});
    };
    auto floats = [&](const std::string& name, int channels, int rate,
                      const std::function<Bytes(const FloatSignal&, int)>& write)
    {
        FloatSignal s = makeFloatSignal(channels, kFrames, false, (uint32_t)cases.size() + 1);
        cases.push_back(
            {name, write(s, rate), channels, rate, [s](int f, int c) { return s.value(f, c); }});
    };
    // wavPcm can be called with two or three arguments while the writer type passes just two, so
    // these small lambdas settle the third one.
    auto wav = [](const IntSignal& s, int r) { return wavPcm(s, r); };
    auto wavExt = [](const IntSignal& s, int r) { return wavPcm(s, r, true); };
    ints("pcm8.wav", 8, 1, 22050, wav);
    ints("pcm16.wav", 16, 2, 44100, wav);
    ints("pcm16-mono.wav", 16, 1, 44100, wav);
    ints("pcm24.wav", 24, 2, 48000, wav);
    ints("pcm32.wav", 32, 2, 96000, wav);
    ints("ext16.wav", 16, 2, 44100, wavExt);
    ints("ext24.wav", 24, 2, 44100, wavExt);
    floats("float32.wav", 2, 44100, [](const FloatSignal& s, int r) { return wavFloat(s, r, 32); });
    floats("float64.wav", 2, 44100, [](const FloatSignal& s, int r) { return wavFloat(s, r, 64); });
    floats("ext-float32.wav", 2, 44100,
           [](const FloatSignal& s, int r) { return wavFloat(s, r, 32, true); });
    ints("pcm16.aif", 16, 2, 44100, aiffPcm);
    ints("pcm24.aiff", 24, 1, 32000, aiffPcm);
    floats("float.aifc", 2, 44100, aifcFloat);
    ints("sowt.aifc", 16, 2, 44100, aifcSowt);
    ints("pcm16.au", 16, 2, 8000, auPcm);
    ints("pcm24.au", 24, 1, 44100, auPcm);
    ints("pcm16.caf", 16, 2, 44100, cafPcm);
    floats("float.caf", 1, 44100, cafFloat);
    ints("pcm16.w64", 16, 2, 44100, w64Pcm);
    ints("pcm24.rf64", 24, 2, 44100, rf64Pcm);

    // Passed as the requested sample kind. It changes from case to case, so the check on
    // padSampleKind cannot pass on what the previous load left in the same pad.
    int32_t value = 1;
    for (const Case& c : cases)
    {
        const std::string path = dir + "/" + c.name;
        writeFile(path, c.bytes);
        // Each file goes into pad 2 on top of the one before, so the loop also shows that a load
        // fully replaces a sample with another channel count or rate.
        ASSERT_TRUE(d.getWorker()->loadSampleFile(path.c_str(), 2, value)) << c.name;
        expectSource(d, 2, kFrames, c.channels, c.value, c.name);
        EXPECT_EQ(d.padSourceRate[2], c.rate) << c.name;
        EXPECT_EQ(d.padSampleKind[2], value) << c.name;
        EXPECT_STREQ(d.padPaths[2], path.c_str()) << c.name;
        EXPECT_EQ(d.padHasSample[2], 1) << c.name;
        // Keeps the kind within 1 to 40. The 20 cases here use 1 to 20, so the wrap would matter
        // just for a longer table.
        value = value % 40 + 1;
    }

    // FLAC is handled apart from the table because it is written straight to disk by the
    // sound-file layer instead of being built as bytes in memory.
    const IntSignal flac = makeIntSignal(16, 2, kFrames, 99);
    const std::string flacPath = writeFlac(dir + "/pcm16.flac", flac, 44100);
    ASSERT_TRUE(d.getWorker()->loadSampleFile(flacPath.c_str(), 2, 1));
    expectSource(
        d, 2, kFrames, 2, [&](int f, int ch) { return flac.value(f, ch); }, "flac");
}

TEST(SampleImport, LoadedPadsPlayAtTheEngineRate)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    const std::string path = dirFor("rates") + "/half.wav";
    const IntSignal s = makeIntSignal(16, 2, 1000);
    writeFile(path, wavPcm(s, 22050));
    ASSERT_TRUE(d.getWorker()->loadSampleFile(path.c_str(), 0, 1));
    // 1000 frames at 22050 Hz last as long as 2000 frames at 44100 Hz, so the play pair is twice
    // the length of the source pair.
    ASSERT_EQ(d.padPlayLength[0], 2000);
    EXPECT_EQ(d.padSampleLength[0], 2000.f);
    // Even frames of the play pair are the source frames themselves.
    for (int i = 2; 2 * i <= 2000 - 80; ++i) // before the closing fade
        ASSERT_EQ(d.playBuffers[0].left[2 * i], s.value(i - 2, 0)) << i;
}

TEST(SampleImport, SampleValuesAreClamped)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    FloatSignal s = makeFloatSignal(1, 200, true);
    // Frames 20 and 21 lie well inside the range expectSource compares, so both special values are
    // really checked.
    s.samples[20] = std::numeric_limits<double>::quiet_NaN();
    s.samples[21] = std::numeric_limits<double>::infinity();
    const std::string path = dirFor("clamp") + "/wild.wav";
    writeFile(path, wavFloat(s, 44100, 32));
    ASSERT_TRUE(d.getWorker()->loadSampleFile(path.c_str(), 1, 1));
    expectSource(
        d, 1, 200, 1,
        [&](int f, int)
        {
            const double v = s.samples[(size_t)f];
            // NaN has to be tested first. Every ordering comparison with NaN is false, so it would
            // otherwise fall through to the plain cast. Infinity needs no case of its own, as v >
            // 1 turns it into 1.
            if (std::isnan(v)) return 0.f;
            return v > 1 ? 1.f : v < -1 ? -1.f : (float)v;
        },
        "wild");
}

TEST(SampleImport, AkaiSamples)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    const std::string dir = dirFor("akai");
    std::vector<int16_t> left, right;
    // The left ramp rises from -16000 to 15747 and the right one falls from 12000 to -12559. Both
    // fit in 16 bits, and the opposite slopes make swapped channels show up.
    for (int i = 0; i < 600; ++i)
    {
        left.push_back((int16_t)(i * 53 - 16000));
        right.push_back((int16_t)(12000 - i * 41));
    }
    // The two ends of the 16-bit range: -32768 must load as exactly -1, and 32767 as just under 1.
    left[7] = -32768;
    right[8] = 32767;
    auto fromLeft = [&](int f, int) { return (float)left[(size_t)f] / 32768.f; };

    // MPC2000 stereo: the left block, then the right block.
    std::string path = dir + "/stereo.snd";
    writeFile(path, akaiSample(4, left, right, 44100));
    ASSERT_TRUE(d.getWorker()->loadSampleFile(path.c_str(), 3, 1));
    // Kind 1 was asked for, yet the pad must end up with the AKAI kind: for these files the format
    // decides, not the argument.
    EXPECT_EQ(d.padSampleKind[3], kSampleKindAkai);
    EXPECT_EQ(d.padSourceRate[3], 44100);
    expectSource(
        d, 3, 600, 2,
        [&](int f, int ch) { return (float)(ch ? right : left)[(size_t)f] / 32768.f; },
        "mpc2000 stereo");

    // The upper-case extension checks that the file name is matched without regard to case.
    path = dir + "/mono.SND";
    writeFile(path, akaiSample(4, left, {}, 32000));
    ASSERT_TRUE(d.getWorker()->loadSampleFile(path.c_str(), 3, 1));
    EXPECT_EQ(d.padSourceRate[3], 32000);
    expectSource(d, 3, 600, 1, fromLeft, "mpc2000 mono");

    path = dir + "/mpc60.snd";
    writeFile(path, akaiSample(2, left, {}, 0));
    ASSERT_TRUE(d.getWorker()->loadSampleFile(path.c_str(), 3, 1));
    // The MPC60 file is built with rate 0 and must still load, at 40000 Hz. The same rate 0 in a
    // type 4 file is refused, as rate-0.snd in the broken-file table shows.
    EXPECT_EQ(d.padSourceRate[3], 40000);
    expectSource(d, 3, 600, 1, fromLeft, "mpc60 mono");

    // A Sun/NeXT file named ".snd" is a sound file, not an AKAI sample.
    const IntSignal s = makeIntSignal(16, 1, 500);
    path = dir + "/next.snd";
    writeFile(path, auPcm(s, 22050));
    ASSERT_TRUE(d.getWorker()->loadSampleFile(path.c_str(), 3, 7));
    // The requested kind 7 survives, which tells this route apart from the AKAI one, where the
    // argument is replaced.
    EXPECT_EQ(d.padSampleKind[3], 7);
    expectSource(
        d, 3, 500, 1, [&](int f, int c) { return s.value(f, c); }, "next");
}

TEST(SampleImport, BrokenFilesLeaveThePadAsItWas)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    const std::string dir = dirFor("broken");
    const std::string good = dir + "/good.wav";
    writeFile(good, wavPcm(makeIntSignal(16, 2, 3000), 44100));
    // The pad needs a real sample first; on an empty pad, a load that wrongly cleared it could go
    // unnoticed.
    ASSERT_TRUE(d.getWorker()->loadSampleFile(good.c_str(), 3, 1));

    const IntSignal sig = makeIntSignal(16, 2, 4000, 5);
    const Bytes wav = wavPcm(sig, 44100);  // fmt at 12, data size at 40
    const Bytes aif = aiffPcm(sig, 44100); // COMM frames at 22
    const Bytes au = auPcm(sig, 44100);
    const std::vector<int16_t> samples(100, 1000);
    std::string flac = writeFlac(dir + "/whole.flac", sig, 44100);
    // The FLAC file is read back so that it can be cut in memory like the other formats.
    const Bytes flacBytes = readFile(flac);

    struct Case
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty.wav", {}},
        {"text.wav", Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd', '\n'}},
        {"noise.wav", makeIntSignal(8, 1, 5000).samples.size() ? Bytes(5000, 0x5A) : Bytes{}},
        {"cut.wav", cut(wav, wav.size() / 2)},
        {"header-only.wav", cut(wav, 44)},
        {"zero-frames.wav", patchLe32(cut(wav, 44), 40, 0)},
        {"claims-huge.wav", patchLe32(wav, 40, 0x7FFFFFF0u)},
        {"channels-0.wav", patchLe16(wav, 22, 0)},
        {"channels-huge.wav", patchLe16(wav, 22, 65535)},
        {"rate-0.wav", patchLe32(wav, 24, 0)},
        {"rate-huge.wav", patchLe32(wav, 24, 0xFFFFFFF0u)},
        {"riff-huge.wav", patchLe32(patchLe32(wav, 4, 0xFFFFFFF0u), 16, 0x7FFFFFF0u)},
        {"cut.aif", cut(aif, aif.size() - 1000)},
        {"frames-claimed.aif", patchBe32(aif, 22, 100000)},
        {"cut.au", cut(au, au.size() / 3)},
        {"cut.caf", cut(cafPcm(sig, 44100), 3000)},
        {"cut.w64", cut(w64Pcm(sig, 44100), 3000)},
        {"cut.rf64", cut(rf64Pcm(sig, 44100), 3000)},
        {"cut.flac", cut(flacBytes, flacBytes.size() / 2)},
        {"noise.snd", Bytes(300, 0x33)},
        {"header-only.snd", akaiSample(4, {}, {}, 44100)},
        {"rate-0.snd", akaiSample(4, samples, {}, 0)},
        {"short.snd", cut(akaiSample(4, samples, {}, 44100), 30)},
    };
    for (const Case& c : cases)
    {
        const std::string path = dir + "/" + c.name;
        writeFile(path, c.bytes);
        // Taken anew for each case, so a difference is reported against the file that caused it.
        const PadSnapshot before(d, 3);
        testing::internal::CaptureStderr();
        const bool loaded = d.getWorker()->loadSampleFile(path.c_str(), 3, 1);
        // gtest allows one stderr capture at a time, so the text is fetched before any check and
        // before the next round starts another capture.
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_TRUE(PadSnapshot(d, 3) == before) << c.name;
        // The search text stops before the last digit of the error code, so the cases may fail for
        // different reasons and still match.
        EXPECT_NE(err.find("MORVA err 617-0"), std::string::npos) << c.name << ": " << err;
        EXPECT_NE(err.find(c.name), std::string::npos) << c.name << ": " << err;
    }

    // Missing files and folders are reported and change nothing either.
    const PadSnapshot before(d, 3);
    testing::internal::CaptureStderr();
    // With kind 51 a missing file is not looked for in the fallback folder, as the fallback test
    // below shows, so the result does not depend on that folder.
    EXPECT_FALSE(d.getWorker()->loadSampleFile((dir + "/missing.wav").c_str(), 3, 51));
    EXPECT_FALSE(d.getWorker()->loadSampleFile(dir.c_str(), 3, 51));
    EXPECT_FALSE(d.getWorker()->loadSampleFile("", 3, 1));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(PadSnapshot(d, 3) == before);
}

TEST(SampleImport, LongFilesAreCutToTheBufferLimit)
{
    // One second of buffer: 44100 frames.
    useUserDir("import-limit");
    char prefs[256];
    getPrefsFilePath(prefs);
    const std::string text = morva::testsupport::prefsWithBuffer(1);
    writeFile(prefs, Bytes(text.begin(), text.end()));
    // The instance is created after the prefs file is written, and the assertion on
    // maxBufferFrames confirms that the one-second setting took effect before the rest relies on
    // it.
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    ASSERT_EQ(d.maxBufferFrames, 44100);

    const std::string path = tempDir("import-limit") + "/long.wav";
    const IntSignal s = makeIntSignal(16, 1, 100000);
    writeFile(path, wavPcm(s, 44100));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(d.getWorker()->loadSampleFile(path.c_str(), 0, 1));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("617-03: frames 100000"), std::string::npos);
    // The length is halved until it fits: 100000, 50000, then 25000, the first value not above
    // 44100. The file's opening frames are kept as they are; none are skipped to squeeze the sound
    // in.
    expectSource(
        d, 0, 25000, 1, [&](int f, int c) { return s.value(f, c); }, "halved");

    // A pad of kind 2 keeps as much as fits.
    d.padSampleKind[1] = 2;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(d.getWorker()->loadSampleFile(path.c_str(), 1, 2));
    testing::internal::GetCapturedStderr();
    // One frame less than the limit of 44100, where the halving used for pad 0 would have left
    // 25000.
    EXPECT_EQ(d.padSourceFrames[1], 44099);
    EXPECT_LE(d.padPlayLength[1], d.maxBufferFrames);
}

TEST(SampleImport, MissingSamplesAreLookedForInTheFallbackFolder)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    useUserDir("import-fallback");
    const std::string folder = tempDir("import-fallback/Morva");
    const std::string there = folder + "/Kick 01.wav";
    writeFile(there, wavPcm(makeIntSignal(16, 1, 500), 44100));

    char out[256];
    // Just the file name is carried over: "d:/old/" is dropped and "Kick 01.wav" is appended to
    // the fallback folder.
    ASSERT_TRUE(fallbackSamplePath("d:/old/Kick 01.wav", out, sizeof out));
    EXPECT_EQ(std::string(out), there);
    EXPECT_FALSE(
        fallbackSamplePath("d:/old/Kick 01.flac", out, sizeof out)); // no w/a/r after a dot
    // This name is 53 characters long, 49 letters plus ".wav", and no fallback path is given for
    // it.
    EXPECT_FALSE(
        fallbackSamplePath(("d:/" + std::string(49, 'k') + ".wav").c_str(), out, sizeof out));

    testing::internal::CaptureStderr();
    // The same path fails with kind 51 and loads with kind 1 below, so the kind decides whether
    // the fallback folder is tried.
    EXPECT_FALSE(d.getWorker()->loadSampleFile("d:/old/Kick 01.wav", 4, 51));
    EXPECT_EQ(d.padHasSample[4], 0);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(d.getWorker()->loadSampleFile("d:/old/Kick 01.wav", 4, 1));
    // The pad remembers where the file was found, not the path that was asked for.
    EXPECT_STREQ(d.padPaths[4], there.c_str());
    EXPECT_EQ(d.padSourceFrames[4], 500);
}

TEST(SampleImport, QueuedLoadsRunOnTheTimerTick)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    const std::string dir = dirFor("queue");
    writeFile(dir + "/a.wav", wavPcm(makeIntSignal(16, 1, 700), 44100));
    writeFile(dir + "/b.wav", wavPcm(makeIntSignal(16, 1, 900), 44100));

    // Both requests name pad 5. A pad has a single pending request, so the second one, b.wav with
    // kind 3, takes the place of the first.
    d.getWorker()->queueSampleLoad((dir + "/a.wav").c_str(), 1, 5);
    d.getWorker()->queueSampleLoad((dir + "/b.wav").c_str(), 3, 5);
    EXPECT_EQ(d.padHasSample[5], 0); // nothing runs before the tick
    EXPECT_EQ(inst.worker->sampleLoadRequests.flag[5], 1);

    inst.worker->runQueuedJobs();
    EXPECT_EQ(inst.worker->sampleLoadRequests.flag[5], 0);
    // The files differ in length, 700 and 900 frames, so the frame count tells which one was
    // loaded.
    EXPECT_EQ(d.padSourceFrames[5], 900); // only the newer request ran
    EXPECT_EQ(d.padSampleKind[5], 3);

    // A marker value: if the finished request ran a second time, it would put kind 3 back.
    d.padSampleKind[5] = 9;
    inst.worker->runQueuedJobs(); // nothing pending any more
    EXPECT_EQ(d.padSampleKind[5], 9);

    // A listing request is taken too (the listing itself is not built yet).
    d.getWorker()->queueSampleListing((dir + "/a.wav").c_str(), 0, 6);
    // Whatever the listing job prints is thrown away; the check is that the request flag has been
    // cleared.
    testing::internal::CaptureStderr();
    inst.worker->runQueuedJobs();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(inst.worker->sampleListRequests.flag[6], 0);
}

TEST(SampleImport, RexFilesGoToTheRexImport)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    const std::string path = dirFor("rex") + "/LOOP.RX2";
    // The content is a valid WAV on purpose. If the sound-file reader got the file, the load would
    // succeed, so the failure expected below shows that the name alone sent it to the REX import.
    writeFile(path, wavPcm(makeIntSignal(16, 1, 500), 44100));
    EXPECT_TRUE(isRexFileName("a.rex"));
    EXPECT_TRUE(isRexFileName("a.RX2"));
    EXPECT_FALSE(isRexFileName("a.wav"));
    EXPECT_TRUE(isAkaiFileName("hit.SND"));

    // The REX import (files/RexImport.h, tested with a stand-in library in
    // tests/platform/rex) takes it; with no library here it reports that and the
    // sound-file reader never sees the file.
    setRexLibraryPath(nullptr);
    const int32_t frames = d.padSourceFrames[0];
    const int32_t kind = d.padSampleKind[0];
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.getWorker()->loadSampleFile(path.c_str(), 0, 1));
    const std::string err = testing::internal::GetCapturedStderr();
    // With the environment variable set, a library may be present and the message may differ, so
    // the text is checked just without it. The refusal and the unchanged pad are expected either
    // way.
    if (!std::getenv("MORVA_REX_LIBRARY"))
    {
        EXPECT_NE(err.find("[REX ERROR] The REX DLL could not be found."), std::string::npos)
            << err;
    }
    // The failed import leaves the pad as it was.
    EXPECT_EQ(d.padSourceFrames[0], frames);
    EXPECT_EQ(d.padSampleKind[0], kind);
}

TEST(SampleImport, FileUtilities)
{
    // Room for 43 characters and the terminating zero. The long name in the table is therefore cut
    // after its 43rd character, the second "q" (26 + 17).
    char title[44];
    struct
    {
        const char* path;
        const char* title;
    } titles[] = {{"c:\\a\\Kick 01.wav", "Kick 01"},
                  {"/x/y/snare", "snare"},
                  {"", ""},
                  {"/long/"
                   "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz.wav",
                   "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopq"}};
    for (auto& t : titles)
    {
        // Both kinds of slash end the folder part, the extension is dropped, and an empty path
        // gives an empty title.
        fileTitleFromPath(t.path, title);
        EXPECT_STREQ(title, t.title) << t.path;
    }
    char slashes[] = "a/b/c";
    // The array is changed in place, so it cannot be a string literal. The result is the length of
    // the string, 5, not the 2 slashes replaced.
    EXPECT_EQ(toBackslashes(slashes), 5);
    EXPECT_STREQ(slashes, "a\\b\\c");
    const uint8_t be[4] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(readBigEndian32(be), 0x12345678);
    // The signs matter here: a comparison by magnitude would pick -3 as the larger one.
    EXPECT_EQ(floatMax(2.f, -3.f), 2.f);
    EXPECT_EQ(floatMin(2.f, -3.f), -3.f);

    const std::string dir = dirFor("utilities");
    writeFile(dir + "/from.bin", Bytes{1, 2, 3, 4, 5});
    EXPECT_EQ(copyFile((dir + "/from.bin").c_str(), (dir + "/to.bin").c_str()), 1);
    EXPECT_EQ(readFile(dir + "/to.bin"), (Bytes{1, 2, 3, 4, 5}));
    // A missing source gives 0, where a finished copy gives 1.
    EXPECT_EQ(copyFile((dir + "/none.bin").c_str(), (dir + "/to2.bin").c_str()), 0);
}

TEST(SampleImport, LegacyPathsMoveBelowTheContentRoot)
{
    FilesInstance inst;
    // The root is stored without a closing slash; the expected path below has exactly one between
    // it and "Wav".
    std::strcpy(inst->contentFolders[7], "D:/Content");
    char path[256] = "E:/Studio/Old/Wav/Cymbols/ride.wav";
    inst->remapLegacySamplePath(path, 0);
    // The part from "Wav" on is kept and placed below the content root, and the old folder
    // spelling "Cymbols" becomes "Cymbals". The path is rewritten in its own buffer, hence the 256
    // bytes.
    EXPECT_STREQ(path, "D:/Content/Wav/Cymbals/ride.wav");
    char other[256] = "E:/elsewhere/kick.wav";
    inst->remapLegacySamplePath(other, 0);
    // A path without the old folder layout has to come back unchanged, so a user's own files keep
    // their place.
    EXPECT_STREQ(other, "E:/elsewhere/kick.wav");
}
