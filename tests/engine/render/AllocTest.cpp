// The audio path never allocates: every heap allocation of this binary is
// counted while blocks with notes, controllers, tempo changes and every pad
// playing go through processEvents and processReplacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "tests/engine/render/AllocCounter.h"
#include "tests/engine/render/SoundKit.h"

using namespace morva;
using namespace morva::test;

namespace
{
void* volatile sink; // keeps the compiler from removing the allocations below
}

TEST(NoAllocation, TheCounterSeesAllocations)
{
    allocs::start();
    sink = std::malloc(16);
    std::free(sink);
    std::vector<int> v(100);
    sink = v.data();
    EXPECT_GE(allocs::stop(), 2);
}

TEST(NoAllocation, AudioPathNeverAllocates)
{
    SoundInstance in;
    MorvaDSP& e = *in.effect;
    QuietWorker quiet; // the recording worker would allocate its records
    e.setWorker(&quiet);

    for (int p = 0; p < kNumPads; ++p)
    {
        installSample(e, p, sine(30000, 110.f * (p + 1), 0.4f), ramp(30000, -0.3f, 0.3f));
        e.padMode[p] = p % 3 == 0 ? 1.f : 0.f;                          // some loop pads
        std::snprintf(e.padPaths[p], kPathLength, "/tmp/pad%d.wav", p); // retimed on tempo changes
        e.setParameter(kParamPitch + p, 0.3f + 0.03f * p);
        e.setParameter(kParamSend + p, p % 4 == 1 ? 0.7f : 0.f);
        e.setParameter(kParamLfo + 16 * p + kLfoToFilter, 0.8f);
        e.setParameter(kParamLfo + 16 * p + kLfoToPan, 0.2f);
        e.setParameter(kParamLfo + 16 * p + kLfoRetrig, 1.f);
        e.outputPair[p] = (p % 8) * 2;
        e.padGroupNumber[p] = p == 5 ? 1 : (p == 6 ? 5 : 0);
    }
    e.setParameter(kParamFilterTypeAll, 0.34f);
    e.dynamicsKeyPad = 2;
    e.repeatPeriod = 3000;

    // Every block's events are built before counting starts.
    constexpr int kBlocks = 48, kFrames = 512;
    std::vector<MidiBatch> batches(kBlocks);
    std::vector<VstEvents*> events(kBlocks);
    for (int b = 0; b < kBlocks; ++b)
    {
        for (int p = 0; p < kNumPads; ++p)
            if ((b + p) % 6 == 0) batches[b].noteOn(1, 60 + p, 40 + 5 * p, (p * 31) % kFrames);
        batches[b].cc(1 + b % 16, 7, 100).cc(1 + b % 16, 31, 20 + b).noteOn(2, 37, 90, 100);
        batches[b].noteOn(1, 36, 100, 200).noteOff(1, 36, 300); // a repeater key
        events[b] = batches[b].events();
    }
    Outputs out(kFrames);
    AEffect* a = e.getAeffect();
    setTransport(true, 120, 0.0);
    VstTimeInfo& t = currentScript().time;

    float peak = 0.f;
    allocs::start();
    for (int b = 0; b < kBlocks; ++b)
    {
        if (b % 8 == 4) t.tempo = 100.0 + b; // tempo changes
        t.flags = (b % 16 < 12 ? kVstTransportPlaying : 0) | kVstTempoValid | kVstPpqPosValid;
        e.doubleTempo = b >= 32;
        t.ppqPos = b * kFrames / 22050.0 - 1.0; // starts negative
        a->dispatcher(a, effProcessEvents, 0, 0, events[b], 0);
        a->processReplacing(a, nullptr, out.ptrs, kFrames);
        peak = std::max(peak, out.peak(0));
    }
    const long count = allocs::stop();
    e.setWorker(in.worker.get());

    EXPECT_EQ(count, 0);
    EXPECT_GT(peak, 0.01f); // the pads really played
}
