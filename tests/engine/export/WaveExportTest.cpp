// WAV export and the offline pre-render (818 with 319.xx and 320, 844): the
// file's header and length, its frames read back with the sound-file kit
// against the live render and the pad buffers, the mutes and solos around a
// render, the file names of pad exports, and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/OfflineRender.h"
#include "files/FileWorker.h"
#include "files/WaveExport.h"
#include "platform/sound/SoundFile.h"
#include "tests/engine/export/ExportHelpers.h"
#include "tests/engine/render/SoundKit.h"
#include "tests/engine/sequencer/SeqDriver.h"

using namespace morva;
using namespace morva::test;

namespace
{

struct Stereo
{
    std::vector<float> left, right;
    int32_t rate = 0;
    std::string comment;
};

Stereo readBack(const std::string& path)
{
    Stereo s;
    SoundReader r;
    if (r.open(path.c_str()) != kSoundOk || r.channels() != 2) return s;
    s.rate = r.sampleRate();
    s.comment = r.comment();
    s.left.resize((size_t)r.frames());
    s.right.resize((size_t)r.frames());
    float* bufs[2] = {s.left.data(), s.right.data()};
    r.read(bufs, 2, r.frames(), 0, r.frames());
    return s;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b[at] | (b[at + 1] << 8));
}

// One host block stopped at this tempo, as before any render from the editor.
void atTempo(MorvaDSP& e, double bpm)
{
    VstTimeInfo& t = currentScript().time;
    t = VstTimeInfo{};
    t.tempo = bpm;
    t.sampleRate = 44100;
    t.flags = kVstTempoValid | kVstPpqPosValid;
    Outputs out(1);
    runBlock(e, out);
}

// A kick-like sample on pad `pad` with hits on the given steps of both
// patterns of a two-pattern chain.
void kitPad(MorvaDSP& e, int pad, std::initializer_list<int32_t> steps, float freq)
{
    installSample(e, pad, sine(9000, freq, 0.4f), sine(9000, freq * 1.5f, 0.3f));
    preparePad(e, pad, 40 + pad);
    for (int k = 0; k < 2; ++k)
    {
        e.padPattern[pad] = k;
        setSteps(e, pad, steps);
    }
    e.padPattern[pad] = 0;
    e.chainLength[e.padChain[pad]][pad] = 2;
}

void setUpKit(MorvaDSP& e)
{
    kitPad(e, 0, {1, 5, 9, 13}, 60.f);
    kitPad(e, 1, {3, 11}, 200.f);
    kitPad(e, 2, {1, 3, 5, 7, 9, 11, 13, 15}, 900.f);
}

// Outputs 1 and 2 of the live render: the host's transport playing from the
// start in blocks of 1,024 frames.
Stereo liveRender(MorvaDSP& e, int32_t frames, double bpm)
{
    Stereo s;
    Outputs out(1024);
    for (int32_t at = 0; at < frames; at += 1024)
    {
        VstTimeInfo& t = currentScript().time;
        t = VstTimeInfo{};
        t.tempo = bpm;
        t.sampleRate = 44100;
        t.ppqPos = (double)at * bpm / 60.0 / 44100.0;
        t.flags = kVstTempoValid | kVstPpqPosValid | kVstTransportPlaying;
        runBlock(e, out);
        s.left.insert(s.left.end(), out.ch[0].begin(), out.ch[0].end());
        s.right.insert(s.right.end(), out.ch[1].begin(), out.ch[1].end());
    }
    s.left.resize((size_t)frames);
    s.right.resize((size_t)frames);
    return s;
}

std::string prerender(MorvaDSP& e, const std::string& name, float command)
{
    std::string path = exportDir("wave") + "/" + name;
    std::remove(path.c_str());
    sendPath(e, path);
    e.setParameter(kCmdFileOperation, command);
    return path;
}

} // namespace

// The kit's second lap equals what the host hears from the same transport:
// the laps render s - 1 frames each, so the file starts one frame before the
// loop point and ends in one silent frame.
TEST(Prerender, KitEqualsTheLiveRenderAndHasTheChainsLength)
{
    for (const bool doubled : {false, true})
    {
        const int32_t s = doubled ? 88200 : 176400;
        Instance live;
        setUpKit(*live.effect);
        live->doubleTempo = doubled;
        const Stereo heard = liveRender(*live.effect, 2 * s, 120);

        Instance in;
        setUpKit(*in.effect);
        in->doubleTempo = doubled;
        atTempo(*in.effect, 120);
        const Stereo file = readBack(prerender(*in.effect, "kit.wav", 320.f));
        ASSERT_EQ(file.left.size(), (size_t)s) << doubled;
        EXPECT_EQ(file.rate, 44100);
        EXPECT_EQ(file.left[(size_t)s - 1], 0.f);
        EXPECT_EQ(file.right[(size_t)s - 1], 0.f);
        int32_t differ = 0;
        for (int32_t i = 0; i + 1 < s; ++i)
            differ += file.left[(size_t)i] != heard.left[(size_t)i + (size_t)s - 1] ||
                      file.right[(size_t)i] != heard.right[(size_t)i + (size_t)s - 1];
        EXPECT_EQ(differ, 0) << doubled;
        float peak = 0;
        for (float v : file.left)
            peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.05f);
        EXPECT_EQ(in->offlineRendering, 0);
    }
}

TEST(Prerender, OnePadAloneAndTheMutesAndSolosComeBack)
{
    Instance in;
    MorvaDSP& e = *in.effect;
    setUpKit(e);
    e.padMute[1] = 1;
    e.padMute[7] = 1;
    e.padSolo[2] = 1;
    e.anySolo = 1;
    uint8_t mutes[kNumPads], solos[kNumPads];
    std::memcpy(mutes, e.padMute, sizeof mutes);
    std::memcpy(solos, e.padSolo, sizeof solos);
    atTempo(e, 120);

    // Pad 2 alone (319.01), although pad 3 is soloed and pad 2 muted.
    const Stereo file = readBack(prerender(e, "pad2.wav", 319.01f));
    ASSERT_EQ(file.left.size(), 176400u);
    EXPECT_EQ(std::memcmp(mutes, e.padMute, sizeof mutes), 0);
    EXPECT_EQ(std::memcmp(solos, e.padSolo, sizeof solos), 0);
    EXPECT_EQ(e.anySolo, 1);

    // The same as the live render with pad 2 the only pad.
    Instance live;
    setUpKit(*live.effect);
    for (int p : {0, 2})
        live->padMute[p] = 1;
    const Stereo heard = liveRender(*live.effect, 2 * 176400, 120);
    int32_t differ = 0;
    for (int32_t i = 0; i + 1 < 176400; ++i)
        differ += file.left[(size_t)i] != heard.left[176400 - 1 + (size_t)i];
    EXPECT_EQ(differ, 0);

    // Routed to outputs 3 and 4, the pad is not in the file.
    e.outputPair[1] = 2;
    const Stereo routed = readBack(prerender(e, "pad2-routed.wav", 319.01f));
    ASSERT_EQ(routed.left.size(), 176400u);
    for (size_t i = 0; i < routed.left.size(); ++i)
        ASSERT_EQ(routed.left[i], 0.f) << i;
}

TEST(Prerender, ChainLengthZeroRendersOnePatternAndOtherCommandsNothing)
{
    Instance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 3, constant(500, 0.5f));
    atTempo(e, 120);
    EXPECT_EQ(readBack(prerender(e, "pad4.wav", 319.03f)).left.size(), 88200u);
    for (float v : {318.f, 321.f, 319.2f})
        EXPECT_FALSE(fileExists(prerender(e, "nothing.wav", v))) << v;
}

TEST(WaveFile, HeaderOfA44100FrameExport)
{
    Instance in;
    MorvaDSP& e = *in.effect;
    std::vector<float> l(44100), r(44100);
    for (int i = 0; i < 44100; ++i)
        l[(size_t)i] = float(i % 100) / 100.f, r[(size_t)i] = -l[(size_t)i];
    const float* ch[2] = {l.data(), r.data()};
    const std::string path = exportDir("wave") + "/second.wav";
    ASSERT_TRUE(e.writeWaveFile(ch, 44100, path.c_str()));
    const std::vector<uint8_t> b = readWhole(path);
    ASSERT_GT(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE");
    // Walk the chunks: fmt, the comment, the data.
    std::string comment;
    size_t data = 0, dataSize = 0;
    bool fmt = false;
    for (size_t at = 12; at + 8 <= b.size();)
    {
        const std::string id(b.begin() + (long)at, b.begin() + (long)at + 4);
        const uint32_t size = le32(b, at + 4);
        if (id == "fmt ")
        {
            fmt = true;
            EXPECT_EQ(le16(b, at + 8), 3);       // IEEE float
            EXPECT_EQ(le16(b, at + 10), 2);      // channels
            EXPECT_EQ(le32(b, at + 12), 44100u); // rate
            EXPECT_EQ(le32(b, at + 16), 352800u);
            EXPECT_EQ(le16(b, at + 20), 8);  // block align
            EXPECT_EQ(le16(b, at + 22), 32); // bits
        }
        if (id == "data") data = at + 8, dataSize = size;
        if (id == "LIST")
        {
            const std::string list(b.begin() + (long)at + 8, b.begin() + (long)at + 8 + size);
            const size_t icmt = list.find("ICMT");
            if (icmt != std::string::npos) comment = list.c_str() + icmt + 8;
        }
        at += 8 + size + (size & 1);
    }
    EXPECT_TRUE(fmt);
    EXPECT_EQ(dataSize, 352800u);
    EXPECT_EQ(data + dataSize, b.size());
    EXPECT_EQ(comment, std::string("exported from Morva (") + kMorvaWebAddress + ")");
    // The frames themselves, interleaved left and right.
    float first[4];
    std::memcpy(first, b.data() + data + 8 * 37, sizeof first);
    EXPECT_EQ(first[0], l[37]);
    EXPECT_EQ(first[1], r[37]);
    EXPECT_EQ(first[2], l[38]);
}

TEST(WaveFile, ShortExportsHoldSilenceOfTheirLength)
{
    Instance in;
    std::vector<float> l(11, 0.7f), r(11, -0.7f);
    const float* ch[2] = {l.data(), r.data()};
    for (int32_t frames : {0, 1, 11})
    {
        const std::string path = exportDir("wave") + "/short" + std::to_string(frames) + ".wav";
        ASSERT_TRUE(in->writeWaveFile(ch, frames, path.c_str()));
        SoundHeader h;
        if (frames == 0)
        {
            EXPECT_TRUE(fileExists(path));
            continue;
        }
        ASSERT_EQ(soundQueryHeader(path.c_str(), &h), kSoundOk);
        EXPECT_EQ(h.frames, frames);
        const Stereo s = readBack(path);
        for (float v : s.left)
            EXPECT_EQ(v, 0.f);
    }
}

TEST(PadExport, FileNames)
{
    Instance in;
    MorvaDSP& e = *in.effect;
    const struct
    {
        int pad;
        const char* path;
        const char* name;
        const char* expected; // "" when nothing is exported
    } table[] = {
        {0, "C:\\Samples\\kick.wav", "Pad 1", "kick.wav"},
        // The file holds WAV data: another extension gives way to ".wav".
        {0, "/home/u/snare.aif", "Pad 1", "snare.wav"},
        {0, "/home/u/Loops/funk.break.RX2", "Pad 1", "funk.break.wav"},
        {0, "/home/u/hit", "Pad 1", "hit.wav"},
        {0, "C:\\Samples\\KICK.WAV", "Pad 1", "KICK.WAV"},
        {0, "", "Pad 1", "Pad 1_01.wav"},
        {9, "", "Pad 10", "Pad 10_10.wav"},
        {15, "", "Pad 16", "Pad 16_16.wav"},
        {3, "", "../../etc/passwd", "etcpasswd_04.wav"},
        {3, "", "C:\\Windows\\x", "CWindowsx_04.wav"},
        {3, "", "...", "Pad 4_04.wav"},
        {3, "", "", "Pad 4_04.wav"},
        {3, "D:\\loops\\", "Pad 4", "Pad 4_04.wav"},
        {3, "D:\\loops\\..", "Pad 4", "Pad 4_04.wav"},
    };
    for (const auto& row : table)
    {
        std::snprintf(e.padPaths[row.pad], kPathLength, "%s", row.path);
        std::snprintf(e.padNames[row.pad], kPadNameLength, "%s", row.name);
        char out[256] = {};
        EXPECT_TRUE(padExportFileName(e, row.pad, out, sizeof out)) << row.path << row.name;
        EXPECT_STREQ(out, row.expected) << row.path << " / " << row.name;
    }
}

// 844 without a window goes to the wav folder: every pad with a sample, its
// source pair or (with PreCalc) its play pair, read back frame for frame.
TEST(PadExport, AllPadsIntoTheWavFolder)
{
    Instance in;
    MorvaDSP& e = *in.effect;
    FileWorker worker(&e);
    e.setWorker(&worker);
    const std::string folder = exportDir("wave/folder");
    std::snprintf(e.contentFolders[6], kPathLength, "%s", folder.c_str());

    installSample(e, 2, ramp(3000, -0.5f, 0.5f), ramp(3000, 0.5f, -0.5f), 22050);
    for (int i = 0; i < e.padPlayLength[2]; ++i)
        e.playBuffers[2].left[i] *= 0.5f; // the PreCalc result differs from the source
    std::snprintf(e.padPaths[2], kPathLength, "%s", "/somewhere/loop one.wav");
    installSample(e, 5, constant(40, 0.25f));
    e.padPaths[5][0] = 0;
    std::snprintf(e.padNames[5], kPadNameLength, "%s", "Pad 6");
    for (int p : {2, 5, 9})
        std::remove((folder + "/" +
                     (p == 2   ? "loop one.wav"
                      : p == 5 ? "Pad 6_06.wav"
                               : "Pad 10_10.wav"))
                        .c_str());

    e.setParameter(kCmdExportWaves, 2.f);
    Stereo loop = readBack(folder + "/loop one.wav");
    ASSERT_EQ(loop.left.size(), (size_t)e.padSourceFrames[2]);
    EXPECT_EQ(loop.rate, 22050); // the source pair at the rate it was loaded at
    for (size_t i = 0; i < loop.left.size(); ++i)
        ASSERT_EQ(loop.left[i], e.sourceBuffers[2].left[i]) << i;
    EXPECT_EQ(readBack(folder + "/Pad 6_06.wav").left.size(), 40u);
    EXPECT_FALSE(fileExists(folder + "/Pad 10_10.wav")); // no sample, no file

    e.setParameter(kParamSelectedPad, 2.f / 16.f);
    e.setParameter(kCmdExportWaves, 3.5f);
    loop = readBack(folder + "/loop one.wav");
    EXPECT_EQ(loop.rate, 44100); // the play pair at the engine rate
    ASSERT_EQ(loop.left.size(), (size_t)e.padPlayLength[2]);
    for (size_t i = 0; i < loop.left.size(); ++i)
    {
        ASSERT_EQ(loop.left[i], e.playBuffers[2].left[i]) << i;
        ASSERT_EQ(loop.right[i], e.playBuffers[2].right[i]) << i;
    }
    e.setWorker(nullptr);
}

// The wav folder is where exports go and where samples come from: a pad's
// export never writes over a pad's own sample file, with or without PreCalc;
// it goes beside it under the pad-numbered name.
TEST(PadExport, NeverOverASampleFileOfAPad)
{
    Instance in;
    MorvaDSP& e = *in.effect;
    FileWorker worker(&e);
    e.setWorker(&worker);
    const std::string folder = exportDir("wave/own-sample");
    std::snprintf(e.contentFolders[6], kPathLength, "%s", folder.c_str());

    const std::vector<uint8_t> original = {'R', 'I', 'F', 'F', 1, 2, 3, 4, 5, 6, 7, 8};
    writeWhole(folder + "/loop.wav", original);
    writeWhole(folder + "/kick.wav", original);
    std::remove((folder + "/loop_05.wav").c_str());
    std::remove((folder + "/kick_01.wav").c_str());
    installSample(e, 4, ramp(3000, -0.5f, 0.5f), ramp(3000, 0.5f, -0.5f));
    std::snprintf(e.padPaths[4], kPathLength, "%s/loop.wav", folder.c_str());
    // Pad 1's file name is that of pad 3's sample, which lies in the folder.
    installSample(e, 0, constant(400, 0.25f));
    std::snprintf(e.padPaths[0], kPathLength, "%s", "/elsewhere/kick.wav");
    installSample(e, 2, constant(300, 0.5f));
    std::snprintf(e.padPaths[2], kPathLength, "%s//kick.wav", folder.c_str());

    for (float command : {3.f, 3.5f})
    {
        e.setParameter(kParamSelectedPad, 4.f / 16.f);
        e.setParameter(kCmdExportWaves, command);
        EXPECT_EQ(readWhole(folder + "/loop.wav"), original) << command;
        EXPECT_EQ(readBack(folder + "/loop_05.wav").left.size(),
                  (size_t)(command == 3.f ? e.padSourceFrames[4] : e.padPlayLength[4]));
    }
    e.setParameter(kParamSelectedPad, 0.f);
    e.setParameter(kCmdExportWaves, 3.f);
    EXPECT_EQ(readWhole(folder + "/kick.wav"), original);
    EXPECT_EQ(readBack(folder + "/kick_01.wav").left.size(), 400u);
    e.setWorker(nullptr);
}

TEST(Prerender, FailuresLeaveTheStateAndTheFolderAlone)
{
    Instance in;
    MorvaDSP& e = *in.effect;
    setUpKit(e);
    e.padMute[4] = 1;
    atTempo(e, 120);
    uint8_t mutes[kNumPads];
    std::memcpy(mutes, e.padMute, sizeof mutes);

    const std::string missing = exportDir("wave") + "/no/such/folder/x.wav";
    prerender(e, "no/such/folder/x.wav", 319.f);
    EXPECT_FALSE(fileExists(missing));
    // A folder in the file's place stays a folder; no partial file is left.
    const std::string dir = exportDir("wave") + "/taken.wav";
    std::remove(dir.c_str()); // a file a failed run of this test may have left
    makeDir(dir);
    writeWhole(dir + "/inside", {1, 2, 3}); // a folder that is not empty stays
    prerender(e, "taken.wav", 320.f);
    EXPECT_FALSE(fileExists(temporaryNameFor(dir.c_str())));
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    EXPECT_EQ(std::memcmp(mutes, e.padMute, sizeof mutes), 0);
    EXPECT_EQ(e.offlineRendering, 0);

    // An existing file is replaced whole by a good render.
    const std::string path = exportDir("wave") + "/replaced.wav";
    writeWhole(path, std::vector<uint8_t>(1000, 0x55));
    sendPath(e, path);
    e.setParameter(kCmdFileOperation, 319.f);
    EXPECT_EQ(readBack(path).left.size(), 176400u);
}

TEST(Prerender, HostBlocksMeanwhileAreSilent)
{
    Instance quiet;
    setUpKit(*quiet.effect);
    atTempo(*quiet.effect, 120);
    const Stereo alone = readBack(prerender(*quiet.effect, "alone.wav", 320.f));

    Instance busy;
    MorvaDSP& x = *busy.effect;
    setUpKit(x);
    atTempo(x, 120);
    // The host's blocks ran the kit before; the pre-render starts from its
    // own start state all the same.
    const std::string path = exportDir("wave") + "/busy.wav";
    EXPECT_EQ(commandWithHostBlocks(x, path, 320.f), 0);
    const Stereo withHost = readBack(path);
    ASSERT_EQ(withHost.left.size(), alone.left.size());
    EXPECT_TRUE(withHost.left == alone.left);
}

// A render asked for from inside the host's audio callback (here by the
// value display's end, which the block sends) is refused at once rather
// than waiting for the block it runs in.
TEST(Prerender, RefusedInsideTheAudioCallback)
{
    struct Reentrant : RecordingWorker
    {
        MorvaDSP* e = nullptr;
        int refused = 0, granted = 0;
        void setParameter(int32_t index, float value) override
        {
            RecordingWorker::setParameter(index, value);
            if (index == kMsgShowParameter && e) (e->prerenderToWave(17) ? granted : refused)++;
        }
    };
    Instance in;
    Reentrant worker;
    worker.e = in.effect;
    in->setWorker(&worker);
    std::snprintf(in->currentFile, kPathLength, "%s", (exportDir("wave") + "/inside.wav").c_str());
    in->displayCountdown = 1;
    Outputs out(64);
    runBlock(*in.effect, out);
    in->setWorker(in.worker.get());
    EXPECT_EQ(worker.refused, 1);
    EXPECT_EQ(worker.granted, 0);
    EXPECT_EQ(in->offlineRendering, 0);
}
