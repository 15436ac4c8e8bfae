// One tick of the editor's timer with the window open (headless) and pad 0
// holding a 10 s stereo sample, in milliseconds: with the sample page shown
// while the pad plays (the play trail moves, the display is redrawn), the
// same tick when the waveform must be rendered again (both overviews of the
// 10 s sample computed, both traces and the envelope rendered), and the LFO
// and credits pages. Goal: under 2 ms per tick, at 40 ms per tick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchHost.h"
#include "controls/SampleEditorDisplay.h"
#include "editor/ADEditor.h"
#include "engine/MorvaDSP.h"
#include "engine/TessiberEdit.h"
#include "state/ParamIndex.h"

using namespace morva;

namespace
{

constexpr int32_t kRate = benchhost::kRate;
constexpr int32_t kTenSeconds = 10 * kRate;

EditorParts makeEditor(TessiberEdit* effect)
{
    ADEditor* e = new ADEditor(effect);
    return {e, e};
}

// One instance with room for 30 s per pad, its window open without a display
// and a 10 s sample on the selected pad 0.
struct OpenWindow
{
    TessiberEdit* dsp = nullptr;
    ADEditor* editor = nullptr;
    SampleEditorDisplay* display = nullptr;

    OpenWindow()
    {
        benchhost::usePrefsIn("/tmp/morva-bench-editor", 30);
        dsp = new TessiberEdit(benchhost::host, makeEditor);
        editor = static_cast<ADEditor*>(dsp->getEditor());
        AEffect* e = dsp->getAeffect();
        e->dispatcher(e, effEditOpen, 0, 0, nullptr, 0);
        display = editor->sampleDisplay;

        dsp->resizeSourceBuffer(0, kTenSeconds, 6);
        for (int i = 0; i < kTenSeconds; ++i)
        {
            const float decay = std::exp(-0.00002f * (float)(i % 22050));
            dsp->sourceBuffers[0].left[i] = decay * std::sin(0.01f * (float)i);
            dsp->sourceBuffers[0].right[i] = decay * std::cos(0.013f * (float)i);
        }
        dsp->padSourceFrames[0] = kTenSeconds;
        dsp->padSourceRate[0] = kRate;
        dsp->padHasSample[0] = 1;
        dsp->padMode[0] = 0.f;
        editor->renderPreCalc(0, 0);
        dsp->setParameterAutomated(kParamAttack, 0.02f);
        dsp->setParameterAutomated(kParamDecay, 0.3f);
        dsp->setParameterAutomated(kParamHold, 0.2f);
        dsp->setParameterAutomated(kParamSustain, 0.6f);
        dsp->setParameterAutomated(kParamRelease, 0.3f);
        dsp->setParameter(kParamSelectedPad, 0.f);
        dsp->setParameter(kMsgRefresh, 10.f);
        editor->onTimer();
        editor->onTimer();
    }
    ~OpenWindow()
    {
        AEffect* e = dsp->getAeffect();
        e->dispatcher(e, effEditClose, 0, 0, nullptr, 0);
        delete dsp;
    }
    // The selected pad's voice moves on by one tick's worth of frames.
    void play(double& position)
    {
        position += 0.04 * kRate;
        if (position >= kTenSeconds) position = 0;
        dsp->voicePosition[0] = position;
    }
};

void BM_TickSamplePagePlaying(benchmark::State& state)
{
    OpenWindow w;
    double position = 0;
    for (auto _ : state)
    {
        w.play(position);
        w.editor->onTimer();
    }
    state.counters["page"] = w.display->page;
    state.counters["frames"] = w.dsp->padPlayLength[0];
}
BENCHMARK(BM_TickSamplePagePlaying)->Unit(benchmark::kMillisecond);

// As after a change of the sample start: both overviews and pictures again.
void BM_TickSamplePageWithWaveformRender(benchmark::State& state)
{
    OpenWindow w;
    double position = 0;
    for (auto _ : state)
    {
        w.play(position);
        w.editor->waveformState = 999;
        w.display->envelopeDirty = 1;
        w.editor->onTimer();
    }
    state.counters["page"] = w.display->page;
    state.counters["frames"] = w.dsp->padPlayLength[0];
}
BENCHMARK(BM_TickSamplePageWithWaveformRender)->Unit(benchmark::kMillisecond);

void BM_TickLfoPage(benchmark::State& state)
{
    OpenWindow w;
    w.dsp->padLfo[0].active = 1;
    w.display->setPage(kPageLfo);
    double position = 0;
    for (auto _ : state)
    {
        w.play(position);
        w.dsp->padLfo[0].phase = (float)std::fmod(position / kRate, 1.0);
        w.editor->onTimer();
    }
}
BENCHMARK(BM_TickLfoPage)->Unit(benchmark::kMillisecond);

void BM_TickCreditsPage(benchmark::State& state)
{
    OpenWindow w;
    w.display->setPage(kPageCredits);
    w.editor->onTimer(); // the picture is rendered once, outside the timing
    for (auto _ : state)
        w.editor->onTimer();
}
BENCHMARK(BM_TickCreditsPage)->Unit(benchmark::kMillisecond);

// The parts of a tick with a waveform render, one at a time.
template <class Part> void renderPart(benchmark::State& state, Part part)
{
    OpenWindow w;
    CBitmap bitmap(576, 164);
    COffscreenContext context(nullptr, &bitmap, true);
    for (auto _ : state)
        part(w, &context);
}
BENCHMARK_CAPTURE(renderPart, bothTraces,
                  [](OpenWindow& w, CDrawContext* c) { w.display->renderWaveform(c, false); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderPart, upperTrace,
                  [](OpenWindow& w, CDrawContext* c) { w.display->renderWaveform(c, true); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderPart, envelope,
                  [](OpenWindow& w, CDrawContext* c) { w.display->renderEnvelope(c); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderPart, overviews,
                  [](OpenWindow& w, CDrawContext*)
                  {
                      w.dsp->computeOverview();
                      w.dsp->computeSliceOverview();
                  })
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
