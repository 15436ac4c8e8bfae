// The offline exports of a full kit: 16 pads, each a 0.3 s stereo sample
// with a hit on every step of both patterns of a two-pattern chain, at
// 120 BPM and 44.1 kHz. The kit pre-render (818 with 320) writes 4 s of audio
// after rendering two laps; the MIDI export (818 with 314) renders one lap a
// frame at a time. "x_real_time" is the length of the file's audio divided
// by the time the command took (goal for the pre-render: at least 50).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bench/BenchHost.h"
#include "engine/MorvaDSP.h"
#include "engine/TessiberEdit.h"

using namespace morva;

namespace
{

using benchhost::kRate;
constexpr double kChainSeconds = 4.0; // two patterns of four beats at 120 BPM

VstTimeInfo timeInfo;

// The benchmarks' host, and the time information the first block reads.
VstIntPtr VSTCALLBACK host(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                           float opt)
{
    if (opcode == audioMasterGetTime) return (VstIntPtr)&timeInfo;
    return benchhost::host(e, opcode, index, value, ptr, opt);
}

TessiberEdit* fullKit()
{
    benchhost::usePrefsIn("/tmp/morva-bench-export", 10);
    TessiberEdit* e = new TessiberEdit(host, nullptr);
    const int32_t frames = kRate * 3 / 10;
    for (int p = 0; p < kNumPads; ++p)
    {
        e->resizeSourceBuffer(p, frames, 0);
        e->resizePlayBuffer(p, frames);
        e->padSourceFrames[p] = frames;
        e->padSourceRate[p] = kRate;
        for (int i = 0; i < e->padPlayLength[p]; ++i)
        {
            const float env = std::exp(-6.f * (float)i / (float)frames);
            e->playBuffers[p].left[i] = env * std::sin(0.01f * (float)((p + 1) * i));
            e->playBuffers[p].right[i] = env * std::sin(0.013f * (float)((p + 1) * i));
        }
        e->padSampleLength[p] = (float)e->padPlayLength[p];
        e->padHasSample[p] = 1;
        e->padMode[p] = 0.f;
        for (int k = 0; k < 2; ++k)
        {
            PatternRecord& r = e->pattern(p, e->padChain[p], k);
            for (int s = 0; s < kNumSteps; ++s)
            {
                r.lanes[kLaneLevel][s] = 0.8f;
                r.stepTypes[s] = 0;
                r.stepEnables[s] = 1;
            }
            r.length = 16;
        }
        e->chainLength[e->padChain[p]][p] = 2;
        e->updatePatternFlags(p);
    }
    // One stopped block: the engine takes the host's tempo.
    timeInfo = VstTimeInfo{};
    timeInfo.tempo = 120;
    timeInfo.sampleRate = kRate;
    timeInfo.flags = kVstTempoValid | kVstPpqPosValid;
    float channel[64] = {};
    float* outs[16];
    for (auto& o : outs)
        o = channel;
    e->processReplacing(nullptr, outs, 64);
    return e;
}

void sendPath(MorvaDSP& e, const std::string& path)
{
    for (int i = 0; i < 256; ++i)
    {
        e.setParameter(kCmdPathCursor, (float)i);
        e.setParameter(kCmdPathChar, i < (int)path.size() ? (float)(uint8_t)path[(size_t)i] : 0.f);
    }
}

void runCommand(benchmark::State& state, float command, const char* file)
{
    // The renders' diagnostic lines would swamp the table.
    static std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    (void)quiet;
    TessiberEdit* e = fullKit();
    sendPath(*e, std::string("/tmp/") + file);
    for (auto _ : state)
        e->setParameter(kCmdFileOperation, command);
    state.counters["x_real_time"] =
        benchmark::Counter((double)state.iterations() * kChainSeconds, benchmark::Counter::kIsRate);
    delete e;
}

void BM_KitPrerender(benchmark::State& state)
{
    runCommand(state, 320.f, "morva-bench-prerender.wav");
}
BENCHMARK(BM_KitPrerender)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MidiExport(benchmark::State& state)
{
    runCommand(state, 314.f, "morva-bench-export.mid");
}
BENCHMARK(BM_MidiExport)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
