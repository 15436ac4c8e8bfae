// PreCalc renders of one pad (2 s stereo at 44.1 kHz), its heavy effect
// stages one by one (pitch, stretch, spread) and all together, the re-render
// of 16 loop pads after a tempo change, the import of a 10 s stereo 24-bit
// WAV, and the load and save of a kit of 16 such pads stored with their
// samples (with the inflation of its sample block alone), in milliseconds.
// For scale, one 512-frame block at 44.1 kHz lasts 11.6 ms (printed first).
// The audio thread no longer makes the tempo renders (bench/retime measures
// what a tempo change costs it).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchHost.h"
#include "engine/MorvaDSP.h"
#include "engine/TessiberEdit.h"
#include "files/FileIo.h"
#include "files/FileWorker.h"
#include "files/PreCalcRenderer.h"
#include "files/PreCalcStages.h"
#include "files/PrefsFile.h"
#include "files/UserFolders.h"

using namespace morva;

namespace
{

constexpr int32_t kRate = benchhost::kRate;
constexpr int32_t kTwoSeconds = 2 * kRate;

FileWorker* newWorker = nullptr;
EditorParts attach(TessiberEdit* e)
{
    newWorker->attach(e);
    return {nullptr, newWorker};
}

std::string benchDir()
{
    std::string dir = "/tmp/morva-bench-files";
    makeFoldersIfMissing(dir.c_str());
    return dir;
}

// One instance with 30 s of buffer, its preferences in a folder of its own.
struct Engine
{
    FileWorker worker;
    TessiberEdit* dsp;

    Engine()
    {
        benchhost::usePrefsIn(benchDir(), 30);
        newWorker = &worker;
        dsp = new TessiberEdit(benchhost::host, attach);
    }
    ~Engine() { delete dsp; }

    void putTwoSeconds(int pad, bool loop)
    {
        dsp->resizeSourceBuffer(pad, kTwoSeconds, 6);
        for (int i = 0; i < kTwoSeconds; ++i)
        {
            dsp->sourceBuffers[pad].left[i] = std::sin(0.01f * (float)i);
            dsp->sourceBuffers[pad].right[i] = std::cos(0.013f * (float)i);
        }
        dsp->padSourceFrames[pad] = kTwoSeconds;
        dsp->padSourceRate[pad] = kRate;
        dsp->padHasSample[pad] = 1;
        dsp->padMode[pad] = loop ? 1.f : 0.f;
        dsp->padLoopMode[pad] = 0;
    }
};

void BM_RenderOneShot(benchmark::State& state)
{
    Engine e;
    e.putTwoSeconds(0, false);
    for (auto _ : state)
        renderPreCalc(*e.dsp, e.worker.preCalc, 0, 0);
    state.counters["frames"] = e.dsp->padPlayLength[0];
}
BENCHMARK(BM_RenderOneShot)->Unit(benchmark::kMillisecond);

// A tempo change's render of a two-second loop (one bar at 120 BPM) to a
// bar of 125 BPM.
void BM_RenderLoopTempoChange(benchmark::State& state)
{
    Engine e;
    e.putTwoSeconds(0, true);
    e.dsp->samplesPerBar = (int32_t)(kRate * 240.0 / 125.0);
    for (auto _ : state)
        renderPreCalc(*e.dsp, e.worker.preCalc, 0, 3);
    state.counters["frames"] = e.dsp->padPlayLength[0];
}
BENCHMARK(BM_RenderLoopTempoChange)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ effect stages

// A job over a two-second stereo one-shot; every iteration starts again from
// the same input (copied back outside the timing).
struct StageBench
{
    Engine e;
    std::vector<float> inL, inR;
    PreCalcJob job;

    StageBench()
        : job{*e.dsp,
              e.worker.preCalc,
              nullptr,
              0,
              4,
              PreCalcKind::OneShot,
              e.dsp->padPreCalc[0],
              0,
              (float)kRate,
              (float)kRate,
              lengths(),
              nullptr,
              nullptr,
              0}
    {
        inL.resize(kTwoSeconds);
        inR.resize(kTwoSeconds);
        for (int i = 0; i < kTwoSeconds; ++i)
        {
            inL[(size_t)i] = 0.6f * std::sin(0.0627f * (float)i);
            inR[(size_t)i] = 0.5f * std::sin(0.0411f * (float)i + 0.3f);
        }
        job.left = (float*)std::calloc(kTwoSeconds + kBufferPadFrames, sizeof(float));
        job.right = (float*)std::calloc(kTwoSeconds + kBufferPadFrames, sizeof(float));
        job.capacity = kTwoSeconds;
        job.sourceLeft = inL.data();
        job.sourceRight = inR.data();
        job.sourceReadable = kTwoSeconds;
    }
    ~StageBench()
    {
        std::free(job.left);
        std::free(job.right);
    }
    static PreCalcLengths lengths()
    {
        PreCalcLengths L;
        L.F = L.Lc = L.N = kTwoSeconds;
        return L;
    }
    void reset()
    {
        job.len = lengths();
        std::memcpy(job.left, inL.data(), inL.size() * sizeof(float));
        std::memcpy(job.right, inR.data(), inR.size() * sizeof(float));
    }
    template <typename Stage> void run(benchmark::State& state, Stage stage)
    {
        for (auto _ : state)
        {
            state.PauseTiming();
            reset();
            state.ResumeTiming();
            stage(job);
            benchmark::DoNotOptimize(job.left[100]);
        }
        state.counters["frames"] = job.len.N;
    }
};

// Pitch up a fifth, length kept (SoundTouch).
void BM_StagePitch(benchmark::State& state)
{
    StageBench b;
    b.job.settings.pitch = 0.5f + 7.f / 96.f;
    b.run(state, [](PreCalcJob& j) { preCalcPitchStretch(j); });
}
BENCHMARK(BM_StagePitch)->Unit(benchmark::kMillisecond);

// Stretch value: the one-shot slowed to 1.5 times its length (SoundTouch).
void BM_StageStretch(benchmark::State& state)
{
    StageBench b;
    b.job.settings.stretch = 0.5f + 7.02f / 64.f;
    b.run(state, [](PreCalcJob& j) { preCalcPitchStretch(j); });
}
BENCHMARK(BM_StageStretch)->Unit(benchmark::kMillisecond);

// The loop time stretch: the two-second loop (one bar at 120 BPM) into a bar
// at 125 BPM.
void BM_StageLoopStretch(benchmark::State& state)
{
    StageBench b;
    b.job.kind = PreCalcKind::Loop;
    b.job.loopMode = 2;
    constexpr int32_t bar = (int32_t)(kRate * 240.0 / 125.0);
    b.run(state,
          [](PreCalcJob& j)
          {
              j.len.N = bar;
              j.len.t = (double)kTwoSeconds / bar;
              preCalcLoopTimeStretch(j);
          });
}
BENCHMARK(BM_StageLoopStretch)->Unit(benchmark::kMillisecond);

void BM_StageSpread(benchmark::State& state)
{
    StageBench b;
    b.job.settings.spread = 0.8f;
    b.run(state, [](PreCalcJob& j) { preCalcSpread(j); });
}
BENCHMARK(BM_StageSpread)->Unit(benchmark::kMillisecond);

// The whole render of the one-shot with every effect on.
void BM_RenderFullChain(benchmark::State& state)
{
    Engine e;
    e.putTwoSeconds(0, false);
    benchhost::everyEffectOn(e.dsp->padPreCalc[0]);
    for (auto _ : state)
        renderPreCalc(*e.dsp, e.worker.preCalc, 0, 4);
    state.counters["frames"] = e.dsp->padPlayLength[0];
}
BENCHMARK(BM_RenderFullChain)->Unit(benchmark::kMillisecond);

// A host tempo change with 16 two-second loop pads (one bar at 120 BPM),
// rendered in place (a tempo change outside the audio callback; the retime
// worker makes the same renders aside): every pad is re-rendered for the new
// bar, alternately 125 and 120 BPM. Argument: the loop mode
// (0 resampled, 1 sliced, 2 stretched).
void BM_Retempo16Loops(benchmark::State& state)
{
    Engine e;
    MorvaDSP& d = *e.dsp;
    for (int p = 0; p < kNumPads; ++p)
    {
        e.putTwoSeconds(p, true);
        d.padLoopMode[p] = (int32_t)state.range(0);
        std::strcpy(d.padPaths[p], "loop.wav");
    }
    d.timeInfo = nullptr;
    double tempo = 120;
    for (auto _ : state)
    {
        tempo = tempo == 120 ? 125 : 120;
        d.hostTempo = tempo;
        for (int p = 0; p < kNumPads; ++p)
        {
            d.padTempoSeen[p] = tempo;
            d.applyTempoChange(p);
        }
    }
    state.counters["frames"] = d.padPlayLength[0];
}
BENCHMARK(BM_Retempo16Loops)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

std::string writeTenSecondWav()
{
    // 8000000 of the 24-bit full scale.
    constexpr double level = 8000000.0 / 8388607.0;
    return benchhost::writeStereoWav(
        benchDir() + "/ten-seconds-24.wav", 10 * kRate, 24,
        [](int32_t i, int c) { return (c ? std::cos(0.01 * i) : std::sin(0.01 * i)) * level; });
}

// Reading, the source pair and the mode-0 render of the loaded pad.
void BM_ImportWav24TenSeconds(benchmark::State& state)
{
    Engine e;
    const std::string path = writeTenSecondWav();
    for (auto _ : state)
        if (!e.worker.loadSampleFile(path.c_str(), 0, 1)) state.SkipWithError("load failed");
    state.counters["frames"] = e.dsp->padSourceFrames[0];
}
BENCHMARK(BM_ImportWav24TenSeconds)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ kit files

// 16 one-shot pads of two seconds of stereo: a decaying tone with noise, as
// recorded drums compress (a pure tone would flatter the inflation).
void putSixteenDrums(Engine& e)
{
    uint32_t x = 1;
    for (int p = 0; p < kNumPads; ++p)
    {
        e.putTwoSeconds(p, false);
        for (int i = 0; i < kTwoSeconds; ++i)
        {
            x = x * 1664525u + 1013904223u;
            const float noise = (float)(int32_t)x / 2147483648.f;
            const float decay = std::exp(-(float)i / (4000.f + 500.f * (float)p));
            e.dsp->sourceBuffers[p].left[i] =
                decay * (0.6f * std::sin(0.02f * (float)(p + 1) * (float)i) + 0.3f * noise);
            e.dsp->sourceBuffers[p].right[i] = 0.9f * e.dsp->sourceBuffers[p].left[i];
        }
        renderPreCalc(*e.dsp, e.worker.preCalc, p, 0);
    }
}

std::string kitPath()
{
    return benchDir() + "/bench.vdk";
}

void setPath(MorvaDSP& d, const std::string& path)
{
    std::memset(d.currentFile, 0, sizeof d.currentFile);
    std::strncpy(d.currentFile, path.c_str(), sizeof d.currentFile - 1);
}

void BM_KitSave16Pads(benchmark::State& state)
{
    Engine e;
    putSixteenDrums(e);
    setPath(*e.dsp, kitPath());
    for (auto _ : state)
        if (!e.dsp->saveKitFile()) state.SkipWithError("save failed");
    ByteBlock file;
    readWholeFile(kitPath().c_str(), (size_t)1 << 30, file);
    state.counters["MB"] = (double)file.size / 1e6;
}
BENCHMARK(BM_KitSave16Pads)->Unit(benchmark::kMillisecond);

// The whole load as the file command runs it: read, check, inflate, reset
// the pads, install and render every pad (goal: under 50 ms).
void BM_KitLoad16Pads(benchmark::State& state)
{
    Engine source;
    putSixteenDrums(source);
    setPath(*source.dsp, kitPath());
    if (!source.dsp->saveKitFile()) state.SkipWithError("save failed");
    Engine e;
    setPath(*e.dsp, kitPath());
    for (auto _ : state)
        if (!e.dsp->loadKitFile()) state.SkipWithError("load failed");
    state.counters["frames"] = e.dsp->padSourceFrames[15];
}
BENCHMARK(BM_KitLoad16Pads)->Unit(benchmark::kMillisecond);

// The inflation of the kit's sample block alone (16 x 2 s x 2 channels).
void BM_KitInflateSampleBlock(benchmark::State& state)
{
    Engine source;
    putSixteenDrums(source);
    setPath(*source.dsp, kitPath());
    if (!source.dsp->saveKitFile()) state.SkipWithError("save failed");
    ByteBlock file;
    readWholeFile(kitPath().c_str(), (size_t)1 << 30, file);
    const uint32_t z1 = readLe32(file.get() + file.size - 4);
    ByteBlock out;
    out.allocate((size_t)kNumPads * kTwoSeconds * 8, false);
    for (auto _ : state)
    {
        size_t produced = 0;
        inflateLimited(file.get() + z1, file.size - 4 - z1, out.get(), out.size, &produced,
                       nullptr);
        benchmark::DoNotOptimize(produced);
    }
}
BENCHMARK(BM_KitInflateSampleBlock)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    std::printf("one 512-frame block at 44.1 kHz: %.1f ms\n", 512.0 / 44100.0 * 1000.0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
