// Loaded samples play from MIDI note 60 (pad 1's default input note) through
// the engine's voices into outputs 1 and 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/MorvaDSP.h"
#include "tests/files/FilesHarness.h"
#include "tests/files/SoundFixtures.h"

using namespace morva;
using namespace morva::test;

namespace
{

constexpr int kBlock = 512;
// The output follows the play pair up to the gain (a fresh instance's level
// smoothing ramps in during its first note); an unrelated noise gives ~0.05.
constexpr double kFollows = 0.95;

} // namespace

TEST(SamplePlayback, LoadedFilesPlayFromNote60)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    ASSERT_EQ(d.padInputNote[0], 60);
    const std::string dir = tempDir("playback");

    const IntSignal s = makeIntSignal(16, 2, 4000, 3);
    const FloatSignal f = makeFloatSignal(1, 4000);
    std::vector<int16_t> akaiLeft, akaiRight;
    for (int i = 0; i < 4000; ++i)
    {
        akaiLeft.push_back((int16_t)(std::sin(0.05 * i) * 20000));
        akaiRight.push_back((int16_t)(std::cos(0.05 * i) * 20000));
    }
    struct Case
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"p.wav", wavPcm(s, 44100)},
        {"p24.wav", wavPcm(makeIntSignal(24, 2, 4000), 48000)},
        {"f.wav", wavFloat(f, 44100, 32)},
        {"p.aif", aiffPcm(s, 22050)},
        {"p.au", auPcm(s, 44100)},
        {"p.caf", cafPcm(s, 44100)},
        {"p.w64", w64Pcm(s, 44100)},
        {"p.rf64", rf64Pcm(s, 44100)},
        {"a.snd", akaiSample(4, akaiLeft, akaiRight, 44100)},
    };
    for (const Case& c : cases)
    {
        const std::string path = dir + "/" + c.name;
        writeFile(path, c.bytes);
        ASSERT_TRUE(d.getWorker()->loadSampleFile(path.c_str(), 0, 1)) << c.name;
        const std::vector<float> out = playPadOne(d, 3000);
        float peak = 0;
        for (float v : out)
            peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.01f) << c.name;
        EXPECT_GT(followsPlayBuffer(d, 0, out, 3000), kFollows) << c.name;
    }
}

TEST(SamplePlayback, ARefusedFileKeepsThePadPlaying)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    const std::string dir = tempDir("playback-refused");
    const std::string good = dir + "/good.wav", bad = dir + "/bad.wav";
    writeFile(good, wavPcm(makeIntSignal(16, 1, 4000, 11), 44100));
    Bytes cutShort = wavPcm(makeIntSignal(16, 1, 4000, 12), 44100);
    cutShort.resize(cutShort.size() / 2);
    writeFile(bad, cutShort);

    ASSERT_TRUE(d.getWorker()->loadSampleFile(good.c_str(), 0, 1));
    const std::vector<float> before(d.playBuffers[0].left,
                                    d.playBuffers[0].left + d.padPlayLength[0]);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.getWorker()->loadSampleFile(bad.c_str(), 0, 1));
    testing::internal::GetCapturedStderr();
    const std::vector<float> after(d.playBuffers[0].left,
                                   d.playBuffers[0].left + d.padPlayLength[0]);
    EXPECT_EQ(after, before);
    EXPECT_GT(followsPlayBuffer(d, 0, playPadOne(d, 2048), 2048), kFollows);
}

TEST(SamplePlayback, AHostTempoChangeRefitsALoopPad)
{
    HostScript host;
    host.time.tempo = 120;
    host.time.sampleRate = 44100;
    host.processLevel = kVstProcessLevelRealtime; // the retime is made aside
    FilesInstance inst(host);
    MorvaDSP& d = inst.dsp();
    const std::string path = tempDir("playback-tempo") + "/bar.wav";
    writeFile(path, wavPcm(makeIntSignal(16, 2, 88200, 21), 44100)); // one bar at 120 BPM

    std::vector<std::vector<float>> out(16, std::vector<float>(kBlock));
    std::vector<float*> ptrs(16);
    for (int c = 0; c < 16; ++c)
        ptrs[c] = out[c].data();
    d.processReplacing(nullptr, ptrs.data(), kBlock);
    d.padMode[0] = 1.f; // a loop pad
    ASSERT_TRUE(d.getWorker()->loadSampleFile(path.c_str(), 0, 1));
    EXPECT_EQ(d.padPlayLength[0], 88200);

    sendNoteOn(d, 60, 127);
    d.processReplacing(nullptr, ptrs.data(), kBlock);
    ASSERT_GE(d.voicePosition[0], 0);
    currentScript().time.tempo = 100; // the next block brings the new tempo
    d.processReplacing(nullptr, ptrs.data(), kBlock);
    EXPECT_EQ(d.samplesPerBar, 105840);
    // The loop plays on in its old render until the new one, made aside, is
    // installed at the start of a later block.
    EXPECT_EQ(d.padPlayLength[0], 88200);
    EXPECT_GE(d.voicePosition[0], 0);
    float heard = 0.f;
    for (float x : out[0])
        heard = std::max(heard, std::fabs(x));
    EXPECT_GT(heard, 0.f) << "the block that sees the tempo change still sounds";
    ASSERT_TRUE(d.retimer.waitIdle(10.0));
    d.processReplacing(nullptr, ptrs.data(), kBlock);
    EXPECT_EQ(d.padPlayLength[0], 105840);
    EXPECT_EQ(d.padHasSample[0], 1);
}
