// A sample file loaded into a pad with effects set plays back, effects
// rendered, from MIDI note 60 (pad 1's default note) into outputs 1 and 2.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/MorvaDSP.h"
#include "tests/files/SoundFixtures.h"
#include "tests/files/precalc/StageFixture.h"

using namespace morva;
using namespace morva::test;

namespace
{

FloatSignal tone(int frames, double hz, double amp)
{
    FloatSignal s;
    s.channels = 2;
    s.frames = frames;
    for (int i = 0; i < frames; ++i)
    {
        const double v = amp * std::sin(2 * M_PI * hz * i / 44100.0) * (1.0 + 0.3 * i / frames);
        s.samples.push_back(v);
        s.samples.push_back(-v);
    }
    return s;
}

} // namespace

TEST(EffectsPlayback, ReversedAndNormalisedFromNote60)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    const std::string path = tempDir("fx-playback") + "/rising.wav";
    const FloatSignal s = tone(20000, 300, 0.3);
    writeFile(path, wavFloat(s, 44100, 32));
    d.padPreCalc[0].reverse = 1;
    d.padPreCalc[0].normalise = 1;
    ASSERT_TRUE(d.getWorker()->loadSampleFile(path.c_str(), 0, 1));
    ASSERT_EQ(d.padPlayLength[0], 20000);

    // The play pair: the sample backwards (the importer puts two silent
    // frames first; the resampler's last three silent frames come first
    // here), raised to a peak of 1.
    auto source = [&](int k) { return k < 2 ? 0.f : s.value(k - 2, 0); };
    float peak = 0;
    for (int k = 0; k < 20000 - 3; ++k)
        peak = std::max(peak, std::fabs(source(k)));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(d.playBuffers[0].left[i], 0.f) << i;
    for (int i = 3; i < 20000; ++i)
        ASSERT_NEAR(d.playBuffers[0].left[i], source(19999 - i) / peak, 1e-6) << i;
    EXPECT_NEAR(peakOf({d.playBuffers[0].left, d.playBuffers[0].left + 20000}), 1.f, 1e-6);

    const std::vector<float> out = playPadOne(d, 4096);
    EXPECT_GT(peakOf(out), 0.1f);
    EXPECT_GT(followsPlayBuffer(d, 0, out), 0.95);
}

TEST(EffectsPlayback, PitchedUpAnOctaveFromNote60)
{
    FilesInstance inst;
    MorvaDSP& d = inst.dsp();
    const std::string path = tempDir("fx-playback") + "/a440.wav";
    writeFile(path, wavFloat(tone(44100, 440, 0.4), 44100, 32));
    d.padPreCalc[0].pitch = 0.5f + 12.f / 96.f;
    d.padPreCalc[0].bits = 0.5f; // 16-bit steps on top
    ASSERT_TRUE(d.getWorker()->loadSampleFile(path.c_str(), 0, 1));
    ASSERT_EQ(d.padPlayLength[0], 44100);

    const std::vector<float> out = playPadOne(d, 8192);
    EXPECT_GT(peakOf(out), 0.1f);
    EXPECT_NEAR(risingCrossingHz(out, 1024, 8192, 44100), 880.0, 8.8);
    EXPECT_GT(followsPlayBuffer(d, 0, out), 0.95);
}
