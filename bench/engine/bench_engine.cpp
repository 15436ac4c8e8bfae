// Cost of the sound path: processReplacing at 44.1 kHz in blocks of 512
// frames with all 16 pads sounding pitched one-shot samples through their
// low-pass filters, the LFO moving cutoff and pan, every pad hit on every
// beat by MIDI notes; the same kit played by its patterns (16 pads with
// steps and swing: the sequencer's per-sample work); the same kit once its
// pads have finished sounding (16 loaded, silent pads), and an instance
// with nothing loaded, both with the transport running. Beside them, a plain
// reference loop: 16 stereo voices with linear interpolation and one
// state-variable filter each. The figure is CPU time per voice-frame
// (time / (16 x frames)); the run ends with the figures, the ratio of the
// first to the reference and the cost per block of the silent and the empty
// instance against the sounding kit.
//
// The figures are each scene's fastest of five repetitions, the scenes'
// repetitions interleaved in a random order, so that a busy machine slows
// the engine and the reference alike and the best run of each stands for
// what it costs (the console shows the repetitions' mean, median, spread
// and minimum). Flags of the benchmark library given on the command line
// take precedence (--benchmark_repetitions=1: one run of each).
//
// bench_engine --blocks=N renders N blocks of each without timing, for
// instruction counts (bench/engine/callgrind.sh).
#include <benchmark/benchmark.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/RenderPath.h"
#include "engine/TessiberEdit.h"

using namespace morva;

namespace
{

constexpr int kFrames = 512;
constexpr int kVoices = 16;
constexpr double kRate = 44100.0;
constexpr double kTempo = 120.0;
constexpr int kBeatFrames = 22050; // one quarter note at 120 BPM
constexpr int kSampleFrames = 3 * 44100;

VstTimeInfo hostTime{};

// The repetitions' fastest run, beside their mean and median.
double fastest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

VstIntPtr VSTCALLBACK benchHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return (VstIntPtr)kRate;
    case audioMasterGetBlockSize:
        return kFrames;
    case audioMasterGetProductString:
    case audioMasterGetVendorString:
        std::strcpy((char*)ptr, "Bench");
        return 1;
    case audioMasterGetTime:
        return (VstIntPtr)&hostTime;
    default:
        return 0;
    }
}

// A noisy tone so that the filter has work to do (made once for all rigs).
const std::vector<float>& tone(int frames, float hz, unsigned seed)
{
    static std::map<std::pair<int, std::pair<float, unsigned>>, std::vector<float>> made;
    std::vector<float>& v = made[{frames, {hz, seed}}];
    if (!v.empty()) return v;
    v.resize(frames);
    for (int i = 0; i < frames; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float)(seed >> 8) / 16777216.f - 0.5f;
        v[i] = 0.3f * std::sin(2.0 * 3.14159265358979 * hz * i / kRate) + 0.1f * noise;
    }
    return v;
}

struct EngineRig
{
    std::unique_ptr<TessiberEdit> effect;
    std::vector<std::vector<float>> out;
    float* ptrs[16];
    VstMidiEvent notes[kVoices];
    std::vector<unsigned char> eventBlock;
    VstEvents* events = nullptr;
    long frame = 0;

    // What the rig plays: MIDI notes on every beat; the pads' patterns (a
    // hit on every beat, with swing) in place of the notes; one hit at the
    // start and then nothing (the pads fall silent before the measurement);
    // no samples at all.
    enum Kind
    {
        kNotes,
        kSequenced,
        kSilent,
        kEmpty
    };
    Kind kind;
    bool sequenced;

    explicit EngineRig(Kind k = kNotes)
        : out(16, std::vector<float>(kFrames)), kind(k), sequenced(k == kSequenced)
    {
        hostTime = VstTimeInfo{};
        hostTime.sampleRate = kRate;
        hostTime.tempo = kTempo;
        hostTime.flags = kVstTransportPlaying | kVstTempoValid | kVstPpqPosValid;
        effect = std::make_unique<TessiberEdit>(benchHost, nullptr);
        TessiberEdit& e = *effect;
        for (int c = 0; c < 16; ++c)
            ptrs[c] = out[c].data();

        for (int p = 0; p < kVoices && kind != kEmpty; ++p)
        {
            // What a sample load leaves in the pad.
            const auto& l = tone(kSampleFrames, 80.f + 37.f * p, 1u + p);
            const auto& r = tone(kSampleFrames, 81.f + 37.f * p, 100u + p);
            e.resizeSourceBuffer(p, kSampleFrames, 0);
            e.resizePlayBuffer(p, kSampleFrames);
            for (StereoBufferPair* pair : {&e.sourceBuffers[p], &e.playBuffers[p]})
            {
                std::memcpy(pair->left, l.data(), sizeof(float) * kSampleFrames);
                std::memcpy(pair->right, r.data(), sizeof(float) * kSampleFrames);
            }
            e.padSourceFrames[p] = kSampleFrames;
            e.padSampleLength[p] = (float)kSampleFrames;
            e.padHasSample[p] = 1;
        }
        // (An instance with nothing loaded keeps its initial settings.)
        for (int p = 0; p < kVoices && kind != kEmpty; ++p)
        {
            e.setParameter(kParamPitch + p, 0.35f + 0.02f * p); // -4 .. +3 semitones
            e.setParameter(kParamFine + p, 0.45f);              // never exactly rate 1
            e.setParameter(kParamHold + p, 1.f);                // sound for the whole beat
            e.setParameter(kParamCutoff + p, 0.6f);
            e.setParameter(kParamResonance + p, 0.4f);
            e.setParameter(kParamLfo + 16 * p + kLfoToFilter, 0.8f);
            e.setParameter(kParamLfo + 16 * p + kLfoToPan, 0.25f);
            e.setParameter(kParamLfo + 16 * p + kLfoRate, 0.3f + 0.01f * p);
            e.outputPair[p] = (p % 8) * 2;
        }
        if (kind != kEmpty) e.setParameter(kParamFilterTypeAll, 0.34f); // low-pass on every pad
        if (sequenced)
        {
            static const float lanes[kNumLanes] = {0.f, 0.f, 0.5f, 0.5f, 0.f, 0.5f, 1.f, 0.5f, 0.f};
            for (int p = 0; p < kVoices; ++p)
            {
                PatternRecord& r = e.currentPattern(p);
                for (int st = 0; st < kNumSteps; ++st)
                {
                    for (int l = 0; l < kNumLanes; ++l)
                        r.lanes[l][st] = lanes[l];
                    r.lanes[kLaneLevel][st] = st % 4 == p % 4 ? 0.8f : 0.f;
                    r.stepTypes[st] = 0;
                    r.stepEnables[st] = 1;
                }
                r.startStep = 0;
                r.length = 16;
                e.updatePatternFlags(p);
            }
            e.setParameter(kParamShuffle, 0.3f);
        }

        std::memset(notes, 0, sizeof notes);
        // NOLINTNEXTLINE(bugprone-sizeof-expression): the list's trailing array of event pointers
        eventBlock.assign(sizeof(VstEvents) + kVoices * sizeof(VstEvent*), 0);
        events = reinterpret_cast<VstEvents*>(eventBlock.data());
        for (int p = 0; p < kVoices; ++p)
        {
            notes[p].type = kVstMidiType;
            notes[p].byteSize = sizeof(VstMidiEvent);
            notes[p].midiData[0] = (char)0x90;
            notes[p].midiData[1] = (char)(60 + p);
            notes[p].midiData[2] = (char)(70 + 3 * p);
            events->events[p] = reinterpret_cast<VstEvent*>(&notes[p]);
        }
        // Warm up: every pad sounding before the measurement starts (or,
        // for the silent kit, every pad hit once and then fallen silent:
        // voices, tails and filters done).
        const int warmUp = kind == kSilent ? 12 * kBeatFrames / kFrames : 8;
        for (int b = 0; b < warmUp; ++b)
            block();
    }

    void block()
    {
        // Every pad is hit on each beat that falls inside this block.
        const long beat = ((frame + kBeatFrames - 1) / kBeatFrames) * kBeatFrames;
        const bool hits = kind == kNotes || ((kind == kSilent || kind == kEmpty) && frame == 0);
        if (hits && beat < frame + kFrames)
        {
            for (auto& n : notes)
                n.deltaFrames = (VstInt32)(beat - frame);
            events->numEvents = kVoices;
            effect->processEvents(events);
        }
        hostTime.samplePos = (double)frame;
        hostTime.ppqPos = (double)frame / kBeatFrames;
        AEffect* a = effect->getAeffect();
        a->processReplacing(a, nullptr, ptrs, kFrames);
        frame += kFrames;
    }
};

// Blocks of one rig for as long as the benchmark runs; the voices still
// sounding at the end as a counter.
void measure(benchmark::State& state, EngineRig::Kind kind, RenderPath path = RenderPath::Wide)
{
    setRenderPath(path); // (Wide where the processor has it)
    EngineRig rig(kind);
    for (auto _ : state)
    {
        rig.block();
        benchmark::DoNotOptimize(rig.out[0].data());
        benchmark::ClobberMemory();
    }
    setRenderPath(RenderPath::Wide);
    int sounding = 0;
    for (int p = 0; p < kVoices; ++p)
        sounding += rig.effect->voicePosition[p] >= 0;
    state.counters["voices"] = sounding;
    state.SetItemsProcessed(state.iterations() * kVoices * kFrames);
}

void BM_EngineProcessReplacing(benchmark::State& state)
{
    measure(state, EngineRig::kNotes);
}
BENCHMARK(BM_EngineProcessReplacing)->ComputeStatistics("min", fastest);

// The same with the four-lane SSE2 build of the fused chain, as on
// processors without AVX2 and in the 32-bit Windows build.
void BM_EngineNarrow(benchmark::State& state)
{
    measure(state, EngineRig::kNotes, RenderPath::Narrow);
}
BENCHMARK(BM_EngineNarrow)->ComputeStatistics("min", fastest);

// The same kit played by its patterns: the sequencer's per-sample work for
// 16 pads with steps.
void BM_EngineSequenced(benchmark::State& state)
{
    measure(state, EngineRig::kSequenced);
}
BENCHMARK(BM_EngineSequenced)->ComputeStatistics("min", fastest);

// The kit after its pads have finished sounding, and an instance with
// nothing loaded: both should cost next to nothing.
void BM_EngineSilentPads(benchmark::State& state)
{
    measure(state, EngineRig::kSilent);
}
BENCHMARK(BM_EngineSilentPads)->ComputeStatistics("min", fastest);

void BM_EngineNothingLoaded(benchmark::State& state)
{
    measure(state, EngineRig::kEmpty);
}
BENCHMARK(BM_EngineNothingLoaded)->ComputeStatistics("min", fastest);

// The reference: what 16 pitched stereo voices with a filter cost when
// written in the most direct way.
struct RefVoice
{
    const float* l;
    const float* r;
    double pos = 0;
    float rate = 1;
    float gainL = 0.5f, gainR = 0.5f;
    float f = 0.1f, q = 0.5f;
    float lowL = 0, bandL = 0, lowR = 0, bandR = 0;
};

// The reference's 16 voices and its two output channels.
void setUpReference(std::vector<std::vector<float>>& samples, std::vector<RefVoice>& voices)
{
    for (int p = 0; p < kVoices; ++p)
    {
        samples.push_back(tone(kSampleFrames + 2, 80.f + 37.f * p, 1u + p));
        samples.push_back(tone(kSampleFrames + 2, 81.f + 37.f * p, 100u + p));
        voices[p].l = samples[2 * p].data();
        voices[p].r = samples[2 * p + 1].data();
        voices[p].rate = std::pow(2.f, (float)(p - 8) / 12.f);
        voices[p].f = 0.05f + 0.01f * p;
    }
}

// One block of the reference, inlined into its callers with their locals.
[[gnu::always_inline]] inline void
referenceBlock(std::vector<RefVoice>& voices, std::vector<float>& outL, std::vector<float>& outR)
{
    std::fill(outL.begin(), outL.end(), 0.f);
    std::fill(outR.begin(), outR.end(), 0.f);
    for (RefVoice& v : voices)
    {
        for (int i = 0; i < kFrames; ++i)
        {
            v.pos += v.rate;
            if (v.pos >= kSampleFrames) v.pos -= kSampleFrames;
            const int k = (int)v.pos;
            const float t = (float)(v.pos - k);
            const float l = v.l[k] + (v.l[k + 1] - v.l[k]) * t;
            const float r = v.r[k] + (v.r[k + 1] - v.r[k]) * t;
            v.lowL += v.f * v.bandL;
            const float highL = l - v.lowL - v.q * v.bandL;
            v.bandL += v.f * highL;
            v.lowR += v.f * v.bandR;
            const float highR = r - v.lowR - v.q * v.bandR;
            v.bandR += v.f * highR;
            outL[i] += v.lowL * v.gainL;
            outR[i] += v.lowR * v.gainR;
        }
    }
}

void BM_ReferenceLoop(benchmark::State& state)
{
    std::vector<std::vector<float>> samples;
    std::vector<RefVoice> voices(kVoices);
    setUpReference(samples, voices);
    std::vector<float> outL(kFrames), outR(kFrames);
    for (auto _ : state)
    {
        referenceBlock(voices, outL, outR);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVoices * kFrames);
}
BENCHMARK(BM_ReferenceLoop)->ComputeStatistics("min", fastest);

// Prints the usual table and keeps CPU nanoseconds per voice-frame: the
// repetitions' fastest, or the one run without repetitions.
class VoiceFrameReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> nsPerVoiceFrame;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const bool fastestRun =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if (!(run.run_type == Run::RT_Iteration || fastestRun) || run.iterations == 0) continue;
            const double ns =
                run.cpu_accumulated_time / (double)run.iterations * 1e9 / (kVoices * kFrames);
            const std::string& name = run.run_name.function_name;
            if (fastestRun || !nsPerVoiceFrame.count(name)) nsPerVoiceFrame[name] = ns;
        }
    }
};

} // namespace

// A fixed number of blocks of each, for instruction counts under callgrind
// (bench/engine/callgrind.sh reads these functions' inclusive costs).
// One function per scene: callgrind.sh reads each one's inclusive cost. GCC keeps
// each one whole (noipa: not inlined, cloned or analysed across the call); clang,
// which has no noipa, at least keeps it out of line.
#if defined(__clang__)
#define MORVA_NOIPA [[gnu::noinline]]
#else
#define MORVA_NOIPA [[gnu::noipa]]
#endif
#define MORVA_COUNT_BLOCKS(name)                                                                   \
    MORVA_NOIPA void name(EngineRig& rig, int blocks)                                              \
    {                                                                                              \
        for (int b = 0; b < blocks; ++b)                                                           \
        {                                                                                          \
            rig.block();                                                                           \
            benchmark::DoNotOptimize(rig.out[0].data());                                           \
            benchmark::ClobberMemory();                                                            \
        }                                                                                          \
    }
MORVA_COUNT_BLOCKS(morvaCountEngineBlocks)
MORVA_COUNT_BLOCKS(morvaCountNarrowBlocks)
MORVA_COUNT_BLOCKS(morvaCountSequencedBlocks)
MORVA_COUNT_BLOCKS(morvaCountSilentBlocks)
MORVA_COUNT_BLOCKS(morvaCountEmptyBlocks)
#undef MORVA_COUNT_BLOCKS

MORVA_NOIPA void morvaCountReferenceBlocks(std::vector<RefVoice>& voices, std::vector<float>& outL,
                                           std::vector<float>& outR, int blocks)
{
    for (int b = 0; b < blocks; ++b)
    {
        referenceBlock(voices, outL, outR);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
}

int main(int argc, char** argv)
{
    // --blocks=N: no timing, N blocks of each scene and of the reference.
    // (--blocks=N SCENE: that scene alone: engine, narrow, sequenced, silent, empty.)
    if ((argc == 2 || argc == 3) && std::strncmp(argv[1], "--blocks=", 9) == 0)
    {
        const int blocks = std::atoi(argv[1] + 9);
        auto want = [&](const char* scene)
        { return argc == 2 || std::strcmp(argv[2], scene) == 0; };
        if (want("engine"))
        {
            EngineRig engine;
            morvaCountEngineBlocks(engine, blocks);
        }
        if (want("narrow") && renderPath() == RenderPath::Wide)
        {
            setRenderPath(RenderPath::Narrow);
            EngineRig narrow;
            morvaCountNarrowBlocks(narrow, blocks);
            setRenderPath(RenderPath::Wide);
        }
        if (want("sequenced"))
        {
            EngineRig patterns(EngineRig::kSequenced);
            morvaCountSequencedBlocks(patterns, blocks);
        }
        if (want("silent"))
        {
            EngineRig silent(EngineRig::kSilent);
            morvaCountSilentBlocks(silent, blocks);
        }
        if (want("empty"))
        {
            EngineRig empty(EngineRig::kEmpty);
            morvaCountEmptyBlocks(empty, blocks);
        }
        std::vector<std::vector<float>> samples;
        std::vector<RefVoice> voices(kVoices);
        setUpReference(samples, voices);
        std::vector<float> outL(kFrames), outR(kFrames);
        morvaCountReferenceBlocks(voices, outL, outR, blocks);
        std::printf("%d blocks of %d frames, %d voices\n", blocks, kFrames, kVoices);
        return 0;
    }
    // Five interleaved repetitions of every scene unless the command line
    // says otherwise (its flags come after these and take precedence).
    std::vector<char*> args{argv[0]};
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleaved[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_display_aggregates_only=true";
    args.insert(args.end(), {repetitions, interleaved, aggregates});
    args.insert(args.end(), argv + 1, argv + argc);
    int count = (int)args.size();
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    VoiceFrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& m = reporter.nsPerVoiceFrame;
    auto get = [&](const char* name)
    {
        auto i = m.find(name);
        return i == m.end() ? -1.0 : i->second;
    };
    const double engine = get("BM_EngineProcessReplacing");
    const double reference = get("BM_ReferenceLoop");
    const double sequenced = get("BM_EngineSequenced");
    const double silent = get("BM_EngineSilentPads");
    const double empty = get("BM_EngineNothingLoaded");
    const double narrow = get("BM_EngineNarrow");
    setRenderPath(RenderPath::Wide);
    const bool wide = renderPath() == RenderPath::Wide;
    if (narrow >= 0)
        std::printf("%-14s %.2f ns per voice-frame (goal: at most 7)\n",
                    renderPathName(RenderPath::Narrow), narrow);
    if (engine >= 0 && wide)
        std::printf("%-14s %.2f ns per voice-frame (goal: at most 4.5)\n",
                    renderPathName(RenderPath::Wide), engine);
    if (sequenced >= 0)
        std::printf("sequenced: %.2f ns per voice-frame (the kit played by its patterns)\n",
                    sequenced);
    if (reference >= 0) std::printf("reference: %.2f ns per voice-frame\n", reference);
    if (narrow >= 0 && reference > 0)
        std::printf("ratio:     %.2f with SSE2 (goal: at most 1.2)\n", narrow / reference);
    if (engine > 0 && silent >= 0)
        std::printf("silent:    %.1f %% of the sounding kit per block (goal: at most 5)\n",
                    100.0 * silent / engine);
    if (engine > 0 && empty >= 0)
        std::printf("empty:     %.1f %% of the sounding kit per block (goal: at most 2)\n",
                    100.0 * empty / engine);
    benchmark::Shutdown();
    return 0;
}
