// The render loop's own housekeeping: states that went non-finite come back
// within one control period, a pad that has finished sounding comes to
// rest on exact zeros (and sounds again when hit), the fused chains (AVX2
// and SSE2) give the bits of the stages one after the other, host outputs
// that share memory leave the others exact, and the host's floating-point
// mode is left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "engine/RenderPath.h"
#include "tests/engine/render/SoundKit.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace morva;
using namespace morva::test;

namespace
{

bool allFinite(const Outputs& out, int from)
{
    for (int c = 0; c < 16; ++c)
        for (int i = from; i < out.frames(); ++i)
            if (!std::isfinite(out.ch[c][i])) return false;
    return true;
}

// Pad 1 sounding a long tone through a resonant low-pass, with a send.
void soundingPad(SoundInstance& in)
{
    MorvaDSP& e = *in.effect;
    installSample(e, 0, sine(100000, 220.f, 0.5f), sine(100000, 330.f, 0.5f));
    in.settle(0);
    e.setParameter(kParamHold, 1.f);
    e.setParameter(kParamFilterTypeAll, 0.34f);
    e.setParameter(kParamResonance, 0.6f);
    e.setParameter(kParamSend, 0.2f);
    e.triggerPad(0, 1.f);
    Outputs warm(512);
    runBlock(e, warm);
}

} // namespace

TEST(RenderHousekeeping, NonFiniteStateRecoversWithinOneControlPeriod)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        std::function<void(MorvaDSP&)> spoil;
    };
    const Case cases[] = {
        {"filter band NaN", [&](MorvaDSP& e) { e.padFilters[0].band = nan; }},
        {"filter low infinite", [&](MorvaDSP& e) { e.padFilters[1].low = -inf; }},
        {"both filters NaN",
         [&](MorvaDSP& e)
         {
             for (int c = 0; c < 2; ++c)
                 e.padFilters[c].low = e.padFilters[c].band = e.padFilters[c].high = nan;
         }},
        {"volume NaN", [&](MorvaDSP& e) { e.volSmoothed[0] = nan; }},
        {"pan infinite", [&](MorvaDSP& e) { e.panSmoothed[0] = inf; }},
        {"dry fade NaN", [&](MorvaDSP& e) { e.dryFade[0] = nan; }},
        {"send level infinite", [&](MorvaDSP& e) { e.sendSmoothed[0] = inf; }},
        {"cutoff NaN", [&](MorvaDSP& e) { e.cutoffCurrent[0] = e.cutoffTarget[0] = nan; }},
        {"master gain NaN", [&](MorvaDSP& e) { e.masterGain = nan; }},
    };
    for (const Case& c : cases)
    {
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        soundingPad(in);
        c.spoil(e);
        Outputs out(3 * 65);
        runBlock(e, out);
        EXPECT_TRUE(allFinite(out, 65)) << c.what;
        Outputs later(2048);
        runBlock(e, later);
        EXPECT_TRUE(allFinite(later, 0)) << c.what;
        EXPECT_GT(later.peak(0) + later.peak(14), 1e-3) << c.what << ": the pad sounds again";
    }
}

TEST(RenderHousekeeping, FinishedPadComesToRestAndSoundsAgain)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, sine(3000, 300.f, 0.5f));
    in.settle(0);
    e.setParameter(kParamFilterTypeAll, 0.34f);
    e.setParameter(kParamResonance, 0.9f);
    e.triggerPad(0, 1.f);
    Outputs out(4096);
    for (int b = 0; b < 40 && e.voicePosition[0] >= 0; ++b)
        runBlock(e, out);
    ASSERT_LT(e.voicePosition[0], 0);
    // The resonant filter rings out, then its state is exactly zero.
    for (int b = 0; b < 200; ++b)
        runBlock(e, out);
    for (int c = 0; c < 2; ++c)
    {
        const StateVariableFilter& f = e.padFilters[c];
        EXPECT_EQ(f.low, 0.f);
        EXPECT_EQ(f.band, 0.f);
        EXPECT_EQ(f.high, 0.f);
        EXPECT_EQ(f.notch, 0.f);
    }
    runBlock(e, out);
    EXPECT_EQ(out.peak(0), 0.f);
    EXPECT_EQ(out.peak(1), 0.f);

    e.triggerPad(0, 1.f);
    runBlock(e, out);
    EXPECT_GT(out.peak(0, 0, 1024), 0.1f);
}

TEST(RenderHousekeeping, FusedChainsGiveTheBitsOfTheStages)
{
    if (!renderPathAvailable(RenderPath::Narrow)) GTEST_SKIP() << "no fused chain here";
    // Sixteen pitched pads with filters of every mode, the LFO on pan,
    // level and cutoff, some with steps and swing, hit by notes while the
    // transport plays; a few with a send or ducked by a key pad, so that
    // both the fused chain and the stages take part. Or a kit whose pads
    // all hold and pan by the same LFO shape: all low-pass, or their
    // filter's mode changing every four or every eight pads (the chain runs
    // the filters of two groups side by side where their modes agree); or
    // pads that hold, all with the triangle, or the first eight with one LFO
    // shape and the others with another, with phase offsets on some and
    // hard pans on others; or all low-pass on one output pair (the chain
    // adds lane after lane into the same outputs); or pads that hold with
    // the LFO on their filters alone (their pans stand still once there); or
    // twelve of the triangle kit's pads played (silent lanes beside them).
    enum Kit
    {
        kMixed,
        kAlike,
        kByFour,
        kByEight,
        kTriangle,
        kRampAndSine,
        kCosineAndSquare,
        kOnePair,
        kStillPans,
        kTwelve
    };
    auto render = [](RenderPath path, Kit kit)
    {
        const bool alike = kit != kMixed;
        setRenderPath(path);
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        setTransport(true, 123.0, 0.0);
        for (int p = 0; p < 16; ++p)
        {
            installSample(e, p, sine(60000, 90.f + 31.f * p, 0.4f), sine(60000, 91.f + 29.f * p));
            // (Hard pans in the cosine and square kit: the LFO pushes their
            // targets past the sides.)
            in.settle(p, 0.7f,
                      kit == kCosineAndSquare && p >= 8 ? (float)(p % 2) : 0.1f + 0.05f * p);
            e.setParameter(kParamPitch + p, 0.3f + 0.025f * p);
            e.setParameter(kParamFine + p, 0.45f);
            e.setParameter(kParamHold + p, alike ? 1.f : 0.5f);
            if (kit < kTriangle)
            {
                e.setParameter(kParamDecay + p, 0.05f + 0.01f * p);
                e.setParameter(kParamSustain + p, 0.6f);
            }
            e.setParameter(kParamCutoff + p, 0.5f + 0.02f * p);
            e.setParameter(kParamResonance + p, 0.3f);
            const int mode = kit == kByFour ? 1 + p / 4 % 3 : (kit == kByEight ? 1 + p / 8 : 1);
            e.padFilterType[p] = alike ? (float)mode / 3.f : (float)(p % 4) / 3.f;
            e.updateFilterMode(p);
            const int lfo = kParamLfo + 16 * p;
            int shape = alike ? 1 : p % 5;
            if (kit == kRampAndSine) shape = p < 8 ? 0 : 2;
            if (kit == kCosineAndSquare) shape = p < 8 ? 3 : 4;
            e.setParameter(lfo + kLfoShape, (float)shape / 5.999f + 0.01f);
            if ((kit == kRampAndSine && p / 4 % 2 == 1) || (kit == kCosineAndSquare && p >= 12))
                e.setParameter(lfo + kLfoPhase, 0.35f);
            e.setParameter(lfo + kLfoRate, 0.2f + 0.03f * p);
            e.setParameter(lfo + kLfoToPan, kit == kStillPans ? 0.5f : 0.3f);
            if (p % 3 == 0 && !alike) e.setParameter(lfo + kLfoToLevel, 0.7f);
            if (p % 3 == 1 || kit == kStillPans) e.setParameter(lfo + kLfoToFilter, 0.8f);
            if (p % 4 == 1) e.setParameter(lfo + kLfoRetrig, 1.f);
            e.outputPair[p] = kit == kOnePair ? 2 : (p % 8) * 2;
            if (p % 5 == 2 && !alike)
            {
                PatternRecord& r = e.currentPattern(p);
                for (int st = 0; st < 16; ++st)
                {
                    r.lanes[kLaneLevel][st] = st % 4 == 0 ? 0.8f : 0.f;
                    r.stepEnables[st] = 1;
                }
                e.updatePatternFlags(p);
            }
        }
        if (!alike) e.setParameter(kParamSend + 6, 0.5f);
        e.setParameter(kParamShuffle, 0.4f);
        std::vector<float> stream;
        Outputs out(512);
        for (int b = 0; b < 120; ++b)
        {
            if (b % 11 == 0)
            {
                MidiBatch notes;
                for (int p = 0; p < (kit == kTwelve ? 12 : 16); ++p)
                    notes.noteOn(1, 60 + p, 40 + 5 * p, (b * 37 + p * 13) % 512);
                notes.sendTo(e);
            }
            setTransport(true, 123.0, b * 512 * 123.0 / 60.0 / 44100.0);
            runBlock(e, out);
            for (int c = 0; c < 16; ++c)
                stream.insert(stream.end(), out.ch[c].begin(), out.ch[c].end());
            // (And each pad's LFO as the block leaves it.)
            for (int p = 0; p < 16; ++p)
                stream.insert(stream.end(), {e.padLfo[p].phase, e.padLfo[p].output});
        }
        setTransport(false);
        setRenderPath(RenderPath::Wide);
        return stream;
    };
    for (Kit kit : {kMixed, kAlike, kByFour, kByEight, kTriangle, kRampAndSine, kCosineAndSquare,
                    kOnePair, kStillPans, kTwelve})
    {
        const auto staged = render(RenderPath::Staged, kit);
        double energy = 0;
        for (float x : staged)
            energy += (double)x * x;
        EXPECT_GT(energy, 1.0); // the scene sounds
        for (RenderPath path : {RenderPath::Narrow, RenderPath::Wide})
        {
            if (!renderPathAvailable(path)) continue; // (AVX2 only where the processor has it)
            const auto fused = render(path, kit);
            ASSERT_EQ(fused.size(), staged.size());
            for (size_t i = 0; i < staged.size(); ++i)
                ASSERT_EQ(std::memcmp(&fused[i], &staged[i], sizeof(float)), 0)
                    << renderPathName(path) << ", kit " << kit << ", word " << i << ": " << fused[i]
                    << " vs " << staged[i];
        }
    }
}

TEST(RenderHousekeeping, OutputsThatShareMemoryLeaveTheOthersExact)
{
    // Sixteen pads sounding on the eight pairs (pad p on pair p % 8), in
    // the fused chain alone or, with a send on one pad, beside the stages;
    // rendered into sixteen buffers of their own, then with the host's
    // buffers shared: outputs 3 to 16 on one buffer, output 4 starting 100
    // frames into output 3's, or output 6 missing. The outputs with a
    // buffer of their own get the same bits as with sixteen buffers; a
    // buffer that several outputs share holds what the last of them writes.
    constexpr int kFrames = 512, kBlocks = 4;
    auto render = [](RenderPath path, bool send, auto layout)
    {
        setRenderPath(path);
        SoundInstance in;
        MorvaDSP& e = *in.effect;
        setTransport(true, 120.0, 0.0);
        for (int p = 0; p < 16; ++p)
        {
            installSample(e, p, sine(60000, 90.f + 31.f * p, 0.4f), sine(60000, 91.f + 29.f * p));
            in.settle(p, 0.7f, 0.1f + 0.05f * p);
            e.setParameter(kParamPitch + p, 0.3f + 0.025f * p);
            e.setParameter(kParamFine + p, 0.45f);
            e.setParameter(kParamHold + p, 1.f);
            e.setParameter(kParamCutoff + p, 0.5f + 0.02f * p);
            e.setParameter(kParamLfo + 16 * p + kLfoToPan, 0.3f);
            e.outputPair[p] = (p % 8) * 2;
        }
        e.setParameter(kParamFilterTypeAll, 0.34f);
        if (send) e.setParameter(kParamSend + 6, 0.5f);
        for (int p = 0; p < 16; ++p)
            e.triggerPad(p, 0.8f);
        // Room for every layout: 16 outputs and 100 frames more.
        std::vector<float> memory(17 * kFrames, 0.f), stream;
        for (int b = 0; b < kBlocks; ++b)
        {
            setTransport(true, 120.0, b * kFrames / 22050.0);
            float* ptrs[16];
            layout(memory.data(), ptrs);
            AEffect* a = e.getAeffect();
            a->processReplacing(a, nullptr, ptrs, kFrames);
            stream.insert(stream.end(), memory.begin(), memory.end());
        }
        setTransport(false);
        setRenderPath(RenderPath::Wide);
        return stream;
    };
    auto own = [](float* m, float** ptrs)
    {
        for (int c = 0; c < 16; ++c)
            ptrs[c] = m + c * kFrames;
    };
    auto shared = [](float* m, float** ptrs)
    {
        for (int c = 0; c < 16; ++c)
            ptrs[c] = m + (c < 2 ? c : 2) * kFrames;
    };
    auto overlapping = [](float* m, float** ptrs)
    {
        for (int c = 0; c < 16; ++c)
            ptrs[c] = m + c * kFrames;
        ptrs[3] = ptrs[2] + 100;
        for (int c = 4; c < 16; ++c)
            ptrs[c] = m + (c + 1) * kFrames; // (output 4 runs into the room)
    };
    auto missing = [](float* m, float** ptrs)
    {
        for (int c = 0; c < 16; ++c)
            ptrs[c] = m + c * kFrames;
        ptrs[5] = nullptr;
    };
    // n words of each block from a's word at and b's word from, alike.
    const int words = 17 * kFrames;
    auto same = [&](const std::vector<float>& a, int at, const std::vector<float>& b, int from,
                    int n, const char* what)
    {
        for (int k = 0; k < kBlocks; ++k)
            for (int i = 0; i < n; ++i)
            {
                const float x = a[k * words + at + i], y = b[k * words + from + i];
                ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0)
                    << what << ": word " << at + i << " of block " << k << ", " << x << " for "
                    << y;
            }
    };
    auto output = [](int c) { return c * kFrames; };
    for (RenderPath path : {RenderPath::Staged, RenderPath::Narrow, RenderPath::Wide})
    {
        if (!renderPathAvailable(path)) continue;
        for (bool send : {false, true})
        {
            SCOPED_TRACE(std::string(renderPathName(path)) + (send ? ", with a send" : ""));
            const auto ref = render(path, send, own);
            double energy = 0;
            for (float x : ref)
                energy += (double)x * x;
            ASSERT_GT(energy, 1.0);

            const auto one = render(path, send, shared);
            same(one, 0, ref, 0, 2 * kFrames, "own buffers beside a shared one");
            same(one, output(2), ref, output(15), kFrames, "the shared buffer");

            const auto lapped = render(path, send, overlapping);
            same(lapped, 0, ref, 0, 2 * kFrames, "beside overlapping ones");
            same(lapped, output(5), ref, output(4), 12 * kFrames, "beside overlapping ones");
            // (Output 3's frames come after output 4's at each run; output
            // 4's last 100 frames run on past output 3's.)
            same(lapped, output(2), ref, output(2), kFrames, "overlapping buffers");
            same(lapped, output(3), ref, output(3) + kFrames - 100, 100, "overlapping buffers");

            const auto gap = render(path, send, missing);
            same(gap, 0, ref, 0, 5 * kFrames, "beside a missing output");
            same(gap, output(6), ref, output(6), 10 * kFrames, "beside a missing output");
        }
    }
}

#if defined(__SSE2__)
TEST(RenderHousekeeping, HostFloatingPointModeIsKept)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    installSample(e, 0, sine(30000, 200.f, 0.5f));
    in.settle(0);
    e.triggerPad(0, 1.f);
    const unsigned int saved = _mm_getcsr();
    for (unsigned int mode : {saved & ~0x8040u, saved | 0x8040u})
    {
        _mm_setcsr(mode);
        Outputs out(256);
        runBlock(e, out);
        EXPECT_EQ(_mm_getcsr(), mode);
    }
    _mm_setcsr(saved);
}
#endif
