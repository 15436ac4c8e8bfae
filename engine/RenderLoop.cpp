// The per-sample render loop: transport, metronome, queued MIDI notes,
// control-rate work every 65 samples, and each pad's voice through level,
// pan, dynamics, filter and send into the sixteen outputs.
//
// The loop runs in runs of up to 65 frames. A frame at which something
// happens beyond the steady advance of the song position and the voices (a
// new sixteenth or a step change for some pad, a queued MIDI note, the
// control tick, the end of a repeater period, the step lock) has its
// transport, MIDI and control work done in full, and starts a run; every
// other frame has its transport work done up front (sequencerTickQuiet: the
// positions, without the LFO steps) and joins the run. Then, for the run:
//   1a. each pad's LFO and voice (the LFO either over the whole run first,
//       when it depends on the song position alone, or frame by frame
//       beside the voice when its delay or rise follows the voice);
//   1b. level, pan and dynamics, four pads to a vector;
//   2.  all 32 filters, frame by frame, four to a vector;
//   3.  send, dry fade and outputs, pad by pad.
// The dynamics key pad goes through 1a, 1b, its filter and the follower
// frame by frame before the others, which take the gain of their frame
// (pads before the key pad the gain before its frame, pads after it the
// gain after). What a pad computes at a frame depends only on its own
// state, the values that frame's transport work set and the dynamics gain,
// so each pad sees exactly the values it saw when every pad stepped frame
// by frame, and every output channel receives its terms in the same order:
// the output is the same to the bit. Changes that other threads make to a
// pad's parameters take effect at the next run rather than the next frame
// (an LFO's change to or from random values: at the next block).
//
// The outputs are only ever written, never read back: a host may hand
// several outputs the same buffer. Each run is summed in a local array and
// then stored into every output once.
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "common/TextFormat.h"
#include "engine/FilterTick.h"
#include "engine/LaneKernel.h"
#include "engine/MorvaDSP.h"
#include "engine/PadSets.h"
#include "engine/PanLaw.h"
#include "engine/RenderPath.h"
#include "engine/SeqMath.h"
#include "engine/VoiceStep.h"

using namespace morva;

namespace
{

constexpr int32_t kMaxRun = 65; // frames per run: from one control tick to the next
// (Only a run in which no pad takes part and no click sounds goes further:
// it renders and writes nothing.)

inline float cube(float x)
{
    return x * x * x;
}

// One step of a one-pole smoother, snapped onto its target when close. A
// value already on its target stays there (the step would snap back to it).
inline float smooth(float v, float target, float keep)
{
    if (v == target) return v;
    v = keep * v + (1.f - keep) * target;
    if (std::fabs(v - target) < 0.00001f) v = target;
    return v;
}

inline int32_t pairOf(int32_t c)
{
    return (c >= 0 && c <= 14) ? (c & ~1) : 0;
}

// Four lanes of floats (and their masks) in the compiler's portable vector
// types: the filter stage runs four filters per operation.
typedef float v4f __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));

inline v4f select(v4i mask, v4f yes, v4f no)
{
    return (v4f)(((v4i)yes & mask) | ((v4i)no & ~mask));
}
inline v4f splat(float x)
{
    return v4f{x, x, x, x};
}
inline v4i splat4i(int32_t x)
{
    return v4i{x, x, x, x};
}
// hi when x > hi, else x (also for NaN); lo when x < lo, else x.
inline v4f clampAbove(v4f x, v4f hi)
{
#if defined(MORVA_SSE2)
    return (v4f)_mm_min_ps((__m128)hi, (__m128)x); // hi < x ? hi : x
#else
    return select(x > hi, hi, x);
#endif
}
inline v4f clampBelow(v4f x, v4f lo)
{
#if defined(MORVA_SSE2)
    return (v4f)_mm_max_ps((__m128)lo, (__m128)x); // lo > x ? lo : x
#else
    return select(x < lo, lo, x);
#endif
}

// clamp01() lane by lane (NaN gives 0).
inline v4f clamp01x4(v4f a)
{
    // a where a >= 0, else +0 (also for NaN); then 1 where that is above 1.
    const v4f nonNegative = (v4f)((v4i)a & (v4i)(a >= splat(0.f)));
    return clampAbove(nonNegative, splat(1.f));
}

constexpr int kLanes = 2 * kNumPads; // filter 2p is pad p's left, 2p + 1 its right
constexpr int kVectors = kLanes / 4;

union FloatLanes
{
    v4f v[kVectors];
    float f[kLanes];
};
union MaskLanes
{
    v4i v[kVectors];
    int32_t i[kLanes];
};

// The 32 filters as parallel arrays for the duration of a run. The filter
// objects stay the state of record: the bank is loaded from them at the
// start of a run (after the control tick that sets their coefficients) and
// stored back at its end.
struct FilterBank
{
    FloatLanes low, band, high, notch, f, damp, drive;

    void load(const StateVariableFilter* fs)
    {
        for (int c = 0; c < kLanes; ++c)
        {
            low.f[c] = fs[c].low;
            band.f[c] = fs[c].band;
            high.f[c] = fs[c].high;
            notch.f[c] = fs[c].notch;
            f.f[c] = fs[c].f;
            damp.f[c] = fs[c].damping;
            drive.f[c] = fs[c].drive;
        }
    }
    void store(StateVariableFilter* fs) const
    {
        for (int c = 0; c < kLanes; ++c)
        {
            fs[c].low = low.f[c];
            fs[c].band = band.f[c];
            fs[c].high = high.f[c];
            fs[c].notch = notch.f[c];
        }
    }
};

// What the voice stage leaves for the output stage, per pad and frame.
enum PadState : uint8_t
{
    kPadSkip = 0,    // no sample
    kPadIdle = 1,    // idle with the filter off: dry fade 1, send level 0
    kPadVoice = 2,   // a voice or its tail sounds
    kPadRingOut = 3, // idle, the filter rings out
};

// Lanes of one group that hold pads side by side: four from lane, pad on,
// or one.
struct LaneSpan
{
    uint8_t group, lane, pad;
    bool four;
};

struct Run
{
    FloatLanes x[kMaxRun];                        // each pad's stereo sample, in the filter lanes
    alignas(16) float v[kMaxRun][kNumPads];       // the smoothed volume
    alignas(16) uint8_t state[kMaxRun][kNumPads]; // PadState
    double songPos[kMaxRun][kNumPads];            // each pad's song position, for its LFO
    float* acc[16];                               // the outputs, from the run's first frame
    const MorvaDSP::OutputPlan* outputs;          // where they are (see planOutputs)
    int32_t at;                                   // the run's first frame in the block
    float accStore[16][kMaxRun]; // the outputs that go through the run (then copied)
    float gainBefore[kMaxRun];   // dynamics gain before the key pad's frame
    float gainAfter[kMaxRun];    // and after it
    MaskLanes filterRun;         // the lane's filter runs in the wide stage
    MaskLanes takeLow;           // its output is the low-pass (mode 1)
    MaskLanes takeBand;          // its output is the band-pass (mode 2); else high-pass
    float click[kMaxRun];        // the metronome, on outputs 1 and 2
    bool anyClick;
    bool skip[kNumPads]; // the pad leaves the frame loop for the run (empty or at rest)
    uint32_t live;       // the pads that do not (a mask)
    uint32_t randomLfos; // the pads whose LFO draws random values (for the block)
    bool lane[kNumPads]; // the pad runs in the fused chain (a plainly playing voice)
    bool wide;           // the chain's eight-lane build runs (else the four-lane one)
    bool laneDirect;     // the chain adds into the outputs (no other pad comes between)
    alignas(16) float laneOut[kNumPads][2][kMaxRun]; // what the fused chain adds to its pair
    float laneSink[2][kMaxRun];                      // what its silent lanes give
    uint32_t usedMask;                               // the outputs that the run writes
    int32_t frames;
    int32_t lfoFrom; // first frame whose LFO step the pads run (frames before: done, or stopped)
    alignas(
        16) unsigned char laneGroups[kNumPads / 4][sizeof(lanes::LaneGroup)]; // the chain's groups
    bool lanesKept;           // the groups keep their fields for the next run of the same pads
    uint32_t keptLanes;       // of these pads (and 1 << 16 with the eight-lane build)
    LaneSpan spans[kNumPads]; // the groups' lanes (planLanes)
    int32_t spanCount;
    int32_t laneCount;  // (the lanes after them in the last group are silent)
    uint32_t stepLanes; // those of their pads that have steps
    bool plainTaken;    // plainSteady and plainLast hold (see takeSteadyPlain)
    uint32_t plainSteady;
    alignas(16) int32_t plainLast[kNumPads];
#if !defined(NDEBUG)
    alignas(16) unsigned char laneCheck[sizeof(lanes::LaneGroup)];
#endif
    double lfoSongPos; // the song position at frame lfoFrom
};

// ------------------------------------------------------------ frame work

// The host's cycle: the song position wraps back at the cycle end. Returns
// whether it did.
inline bool cycleWrap(MorvaDSP& e)
{
    const VstTimeInfo* ti = e.timeInfo;
    if (ti && (ti->flags & kVstTransportCycleActive) && ti->cycleEndPos > ti->ppqPos &&
        ti->ppqPos >= 0 && ti->cycleStartPos >= 0 && e.songPosition >= ti->cycleEndPos)
    {
        e.songPosition = ti->cycleStartPos + (e.songPosition - std::floor(e.songPosition));
        return true;
    }
    return false;
}

// A filter whose state has decayed far below audibility (every word below
// 1e-15) is set to exactly zero, so that a pad that has finished sounding
// comes to rest and leaves the frame loop; a state that is no longer finite
// (NaN or infinite, from whatever reached it) starts again from zero.
inline void settleFilter(StateVariableFilter& f)
{
    const float a = std::fabs(f.low), b = std::fabs(f.band), c = std::fabs(f.high),
                d = std::fabs(f.notch);
    const float m = a > b ? a : b, n = c > d ? c : d;
    const float most = m > n ? m : n;
    if (most < 1e-15f) f.low = f.band = f.high = f.notch = 0.f;
    if (!(a < 1e30f)) f.low = 0.f; // also NaN
    if (!(b < 1e30f)) f.band = 0.f;
    if (!(c < 1e30f)) f.high = 0.f;
    if (!(d < 1e30f)) f.notch = 0.f;
}

inline void settleSmoothed(float& v)
{
    if (!(std::fabs(v) < 1e30f)) v = 0.f; // NaN or infinite
}

// At the control tick: every state of pad p's render path that persists
// from frame to frame comes back from NaN or infinity within one period.
inline void settlePadState(MorvaDSP& e, int p)
{
    settleFilter(e.padFilters[2 * p]);
    settleFilter(e.padFilters[2 * p + 1]);
    settleSmoothed(e.volSmoothed[p]);
    settleSmoothed(e.panSmoothed[p]);
    settleSmoothed(e.sendSmoothed[p]);
    settleSmoothed(e.dryFade[p]);
    settleSmoothed(e.cutoffCurrent[p]);
    settleSmoothed(e.cutoffTarget[p]);
    settleSmoothed(e.envLevel[p]);
    settleSmoothed(e.envPrevLevel[p]);
}

#if defined(MORVA_SSE2)
// The smoothed values of settlePadState.
float (MorvaState::*const kSmoothed[])[kNumPads] = {
    &MorvaState::volSmoothed, &MorvaState::panSmoothed,   &MorvaState::sendSmoothed,
    &MorvaState::dryFade,     &MorvaState::cutoffCurrent, &MorvaState::cutoffTarget,
    &MorvaState::envLevel,    &MorvaState::envPrevLevel};

// settlePadState for the pads p + i of the set four (bit i for pad p + i),
// the smoothed values side by side and each filter's four state words at
// once.
[[gnu::noinline]] void settleFour(MorvaDSP& e, int p, uint32_t four)
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 huge = _mm_set1_ps(1e30f), tiny = _mm_set_ss(1e-15f);
    const __m128i bits = _mm_and_si128(_mm_set1_epi32((int32_t)four), _mm_setr_epi32(1, 2, 4, 8));
    const __m128 in = _mm_castsi128_ps(_mm_cmpgt_epi32(bits, _mm_setzero_si128()));
    for (float(MorvaState::*array)[kNumPads] : kSmoothed)
    {
        float* v = e.*array + p;
        const __m128 x = _mm_loadu_ps(v);
        // (NaN or infinite: not below 1e30 in magnitude.)
        const __m128 out = _mm_andnot_ps(_mm_cmplt_ps(_mm_and_ps(x, magnitude), huge), in);
        if (_mm_movemask_ps(out)) _mm_storeu_ps(v, _mm_andnot_ps(out, x));
    }
    for (uint32_t m = four; m; m &= m - 1)
    {
        StateVariableFilter* f = &e.padFilters[2 * (p + pads::lowest(m))];
        for (int c = 0; c < 2; ++c)
        {
            // low, band, high, notch: their largest magnitude as settleFilter
            // finds it (x > y ? x : y, as the processor's maximum takes it).
            const __m128 w = _mm_loadu_ps(&f[c].low);
            const __m128 a = _mm_and_ps(w, magnitude);
            const __m128 pairs = _mm_max_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)));
            const __m128 most = _mm_max_ss(pairs, _mm_movehl_ps(pairs, pairs));
            const __m128 out = _mm_cmpnlt_ps(a, huge);
            if (_mm_movemask_ps(_mm_cmplt_ss(most, tiny)) & 1)
                _mm_storeu_ps(&f[c].low, _mm_setzero_ps());
            else if (_mm_movemask_ps(out))
                _mm_storeu_ps(&f[c].low, _mm_andnot_ps(out, w));
        }
    }
}
#endif

// settlePadState for each pad of the set. Four pads at a time it first
// looks whether there is anything to do, on the bits of the magnitudes (as
// integers they order as the magnitudes do, NaN above infinity): whether
// any smoothed value or filter word is NaN, infinite or not below 1e30, and
// whether each filter has a word not below 1e-15. (The sign bit of a
// magnitude's bits plus 2^31 - b is set where they are not below b.)
void settlePads(MorvaDSP& e, uint32_t set)
{
#if defined(MORVA_SSE2)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128i top = _mm_set1_epi32(INT32_MIN);
    const __m128i hugeTo = _mm_sub_epi32(top, _mm_castps_si128(_mm_set1_ps(1e30f)));
    const __m128i tinyTo = _mm_sub_epi32(top, _mm_castps_si128(_mm_set1_ps(1e-15f)));
    auto magnitudeBits = [&](const float* v)
    { return _mm_castps_si128(_mm_and_ps(_mm_loadu_ps(v), magnitude)); };
    for (int p = 0; p < kNumPads; p += 4)
    {
        const uint32_t four = (set >> p) & 15u;
        if (!four) continue;
        __m128i wild = _mm_setzero_si128();
        for (float(MorvaState::*array)[kNumPads] : kSmoothed)
            wild = _mm_or_si128(wild, _mm_add_epi32(magnitudeBits(e.*array + p), hugeTo));
        // The eight filters of the four pads: their words four filters to a
        // vector of bytes (a byte's sign set where the word is not below
        // 1e-15).
        const StateVariableFilter* f = &e.padFilters[2 * p];
        __m128i words[8];
        for (int c = 0; c < 8; ++c)
        {
            const __m128i a = magnitudeBits(&f[c].low);
            wild = _mm_or_si128(wild, _mm_add_epi32(a, hugeTo));
            words[c] = _mm_add_epi32(a, tinyTo);
        }
        const uint32_t low = (uint32_t)_mm_movemask_epi8(_mm_packs_epi16(
            _mm_packs_epi32(words[0], words[1]), _mm_packs_epi32(words[2], words[3])));
        const uint32_t high = (uint32_t)_mm_movemask_epi8(_mm_packs_epi16(
            _mm_packs_epi32(words[4], words[5]), _mm_packs_epi32(words[6], words[7])));
        // (A nibble per filter: its first bit set where any of its four is.)
        uint32_t any = low | high << 16;
        any |= any >> 1;
        any |= any >> 2;
        // The filters of the pads of the set, two nibbles per pad (bit i of
        // four to bit 8 i, then to bit 8 i + 4 as well).
        const uint32_t theirs = ((four * 0x204081u) & 0x01010101u) * 0x11u;
        if (_mm_movemask_ps(_mm_castsi128_ps(wild)) || (any & theirs) != theirs)
            settleFour(e, p, four);
    }
#else
    for (uint32_t m = set; m; m &= m - 1)
        settlePadState(e, pads::lowest(m));
#endif
}

// Metronome click (started by the sequencer on each quarter).
inline float click(MorvaDSP& e)
{
    if (e.clickCountdown <= 0) return 0.f;
    --e.clickCountdown;
    const float x = e.clickLength > 0 ? (float)e.clickCountdown / (float)e.clickLength : 0.f;
    const int32_t k = (int32_t)((float)e.clickIncrement * x) & 0xFFFF;
    const float v = (e.cosTable[k] - 0.5f) * x;
    const float v2 = v * v;
    return 9.f * v2 * v2 * v;
}

} // namespace

// At the control tick, for each pad with a filter (defined here so that
// the tick's loop over the pads has it inline).
void MorvaDSP::modulateFilter(int32_t p)
{
    if (p < 0 || p >= kNumPads) return;
    const LfoRecord& l = padLfo[p];
    auto cube = [](float x) { return x * x * x; };

    if (l.toFilter != 0.5f)
        cutoffTarget[p] =
            padCut[p] * lane2Cutoff[p] + 2.f * cube(2.f * l.toFilter - 1.f) * (l.output - 0.5f);

    const float k = cutoffSmoothing[p];
    const float mode = padFilterModMode[p];
    float& current = cutoffCurrent[p];
    const float target = cutoffTarget[p];
    if (mode < 0.25f)
        current = target * (1.f - k) + current * k;
    else if (mode < 0.5f)
    {
        if (current > target)
            current = target * (1.f - k) + current * k;
        else
            current = target;
    }
    else
    {
        if (l.toFilter != 0.5f) current = 0.5f * current + 0.5f * target;
        if (mode < 0.75f || isLoopPad(p))
            current = k * current;
        else
            current = ((lane2Cutoff[p] - 0.5f) * (1.f - k) + k * envLevel[p]) * (target + 0.5f);
    }
    current = clamp01(current);

    float reso = padReso[p] * lane3Reso[p];
    if (l.toReso != 0.5f) reso += 2.f * cube(2.f * l.toReso - 1.f) * (l.output - 0.5f);
    reso = clamp01(reso);
    if (p == selectedPad)
    {
        meterCutoff = current;
        meterResonance = reso;
    }

    // The coefficients are set on the filters when the pad next runs (a pad
    // at rest or without a sample skips them).
    filterLanes.current[p] = current;
    filterLanes.q[p] = reso * 0.9f + 0.1f;
    filterCache[p].pending = true;

    const int32_t cc = midiOutCcGrid[0][p];
    if (cc >= 1 && cc <= 127)
    {
        const int32_t value = truncClamped((double)(current * 127.f), 0, 127);
        if (value != padLastCc[p])
        {
            padLastCc[p] = value;
            queueMidiOut(176, p, cc, value, blockFrame);
        }
    }
}

namespace
{

// Whether every lane of a mask is set; whether any is.
inline bool allLanes(v4i m)
{
#if defined(MORVA_SSE2)
    return _mm_movemask_ps((__m128)m) == 15;
#else
    return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}
inline bool anyLane(v4i m)
{
#if defined(MORVA_SSE2)
    return _mm_movemask_ps((__m128)m) != 0;
#else
    return (m[0] | m[1] | m[2] | m[3]) != 0;
#endif
}

inline v4f load4(const float* v)
{
    v4f x;
    std::memcpy(&x, v, sizeof x);
    return x;
}

// modulateFilter for each pad of the set, four pads to a vector (the same
// operations on each lane), then the meters and the cutoff controllers pad
// by pad in their order.
void modulateFilters(MorvaDSP& e, uint32_t pads)
{
    assert(e.lfoTickLanesHold());
    const v4i bit = {1, 2, 4, 8};
    const v4f half = splat(0.5f), one = splat(1.f), two = splat(2.f);
    for (int p = 0; p < kNumPads; p += 4)
    {
        const uint32_t group = (pads >> p) & 15u;
        if (!group) continue;
        const LfoRecord* l = &e.padLfo[p];
        const v4f toFilter = load4(e.lfoTickLanes.toFilter + p);
        const v4f toReso = load4(e.lfoTickLanes.toReso + p);
        const v4f output = {l[0].output, l[1].output, l[2].output, l[3].output};
        const v4i member = (splat4i((int32_t)group) & bit) != splat4i(0);
        const v4f lane2 = load4(e.lane2Cutoff + p), k = load4(e.cutoffSmoothing + p);
        const v4f mode = load4(e.padFilterModMode + p), before = load4(e.cutoffCurrent + p);

        const v4i moving = toFilter != half;
        const v4f f = two * toFilter - one;
        const v4f targetBefore = load4(e.cutoffTarget + p);
        const v4f target =
            select(moving, load4(e.padCut + p) * lane2 + two * (f * f * f) * (output - half),
                   targetBefore);
        const v4f keep = one - k;
        const v4f toward = target * keep + before * k;
        const v4i plainMode = mode < splat(0.25f);
        v4f current = toward;
        if (!allLanes(plainMode))
        {
            // Modes from 0.5: halfway to a moving target, then the decay (or,
            // on a one-shot pad from 0.75, the envelope's).
            const v4f halfway = select(moving, half * before + half * target, before);
            const v4f envelope =
                ((lane2 - half) * keep + k * load4(e.envLevel + p)) * (target + half);
            const v4i decays = (mode < splat(0.75f)) | (load4(e.padMode + p) >= splat(0.499999f));
            current = select(plainMode, toward,
                             select(mode < half, select(before > target, toward, target),
                                    select(decays, k * halfway, envelope)));
        }
        current = clamp01x4(current);

        v4f reso = load4(e.padReso + p) * load4(e.lane3Reso + p);
        const v4i resoMoving = toReso != half;
        if (anyLane(resoMoving))
        {
            const v4f r = two * toReso - one;
            reso = select(resoMoving, reso + two * (r * r * r) * (output - half), reso);
        }
        reso = clamp01x4(reso);
        const v4f q = reso * splat(0.9f) + splat(0.1f);

        // (Lanes of pads outside the set keep their values.)
        const v4f targetKept = group == 15u ? target : select(member, target, targetBefore);
        const v4f currentKept = group == 15u ? current : select(member, current, before);
        std::memcpy(e.cutoffTarget + p, &targetKept, sizeof targetKept);
        std::memcpy(e.cutoffCurrent + p, &currentKept, sizeof currentKept);
        alignas(16) float currents[4];
        std::memcpy(currents, &current, sizeof currents);
        MorvaDSP::FilterCoefficientLanes& lanes = e.filterLanes;
        const v4f currentSet =
            group == 15u ? current : select(member, current, load4(lanes.current + p));
        const v4f qSet = group == 15u ? q : select(member, q, load4(lanes.q + p));
        std::memcpy(lanes.current + p, &currentSet, sizeof currentSet);
        std::memcpy(lanes.q + p, &qSet, sizeof qSet);
        for (int i = 0; i < 4; ++i)
            if (group == 15u || ((group >> i) & 1u)) e.filterCache[p + i].pending = true;
        const uint32_t sel = (uint32_t)(e.selectedPad - p);
        if (sel < 4 && ((group >> sel) & 1u))
        {
            e.meterCutoff = currents[sel];
            e.meterResonance = reso[sel];
        }
        // The cutoff controllers (numbers 1 to 127) of the pads that send one.
        v4i cc;
        std::memcpy(&cc, e.midiOutCcGrid[0] + p, sizeof cc);
        const v4i sends = (cc >= splat4i(1)) & (cc <= splat4i(127)) & member;
        if (!anyLane(sends)) continue;
        for (int i = 0; i < 4; ++i)
        {
            if (!sends[i]) continue;
            const int pad = p + i;
            const int32_t value = truncClamped((double)(currents[i] * 127.f), 0, 127);
            if (value != e.padLastCc[pad])
            {
                e.padLastCc[pad] = value;
                e.queueMidiOut(176, pad, cc[i], value, e.blockFrame);
            }
        }
    }
}

// Steps 1 to 4 of a frame in full: transport, queued notes, control rate.
// Returns whether nothing happened there that the sequencer's quiet cache
// depends on (the positions moved on by the frame, the LFOs stepped, the
// control tick ran): no new sixteenth, no step, no pad with steps, no step
// lock or repeater, no cycle wrap, no note, no countdown.
bool fullFrame(MorvaDSP& e, float& clickOut)
{
    bool quiet = true;
    // 1. Transport.
    if (e.hostPlaying)
    {
        quiet = e.sequencerTick();
        e.songPosition += e.beatsPerSample;
        if (cycleWrap(e)) quiet = false;

        if (e.repeatPeriod > 0)
        {
            quiet = false;
            if (++e.repeatCounterFirst >= e.repeatPeriod)
            {
                if (e.repeatStepLock || e.repeatFineGrid)
                {
                    e.updateBlockTiming();
                    if (e.repeatFineGrid)
                        for (int p = 0; p < kNumPads; ++p)
                            if (e.padRepeatFlag[p]) e.padLastStep[p] = -1;
                }
                else
                    e.repeatCounterFirst %= e.repeatPeriod;
            }
            ++e.repeatCounterSecond;
            if (e.repeatPeriodSecond > 0 && e.repeatCounterSecond >= e.repeatPeriodSecond)
                e.repeatCounterSecond %= e.repeatPeriodSecond;
        }

        if (++e.barSampleCounter >= e.samplesPerBar) e.barSampleCounter = 0;
        clickOut = click(e);
    }

    // 2. Queued notes at their frame.
    if (e.midiInCount > 0)
    {
        const int32_t count = e.midiInCount < kMidiInQueueSize ? e.midiInCount : kMidiInQueueSize;
        for (int32_t k = 0; k < count; ++k)
        {
            MidiInEvent& ev = e.midiInQueue[k];
            if (ev.deltaFrames != e.blockFrame) continue;
            ev.deltaFrames = -1;
            quiet = false;
            e.handleMidiNote(ev.note, ev.channelCode, ev.velocity, ev.running);
        }
    }

    // 3. Control rate: once every 65 samples (after anything that happened
    // above, with the LFO values as they are now).
    if (++e.controlCounter > 64)
    {
        if (!quiet) e.takeLfoTickLanes();
        e.controlCounter = 0;
        settleSmoothed(e.masterGain);
        settleSmoothed(e.dynFollower);
        settleSmoothed(e.dynGain);
        if (e.masterGain != e.masterGainTarget)
        {
            e.masterGain = 0.935f * e.masterGain + 0.065f * e.masterGainTarget;
            if (std::fabs(e.masterGain - e.masterGainTarget) < 0.00001f)
                e.masterGain = e.masterGainTarget;
        }
        // Pad by pad: the state of each sounding one comes back if it went
        // non-finite (an empty pad's state stands still, and so does a
        // resting one's), the filter modulation of each with a filter, the
        // countdowns of each with a hit running. (The countdowns change
        // their own pad only, or end other pads' hits: no pad joins the
        // sets while they are walked.)
        const uint32_t settle = pads::with(e.padHasSample) & ~pads::with(e.padResting);
        const uint32_t filtered = pads::with(e.padFilterOn);
        const uint32_t counting = pads::bothAboveZero(e.padNoteState, e.padGateCountdown);
        if (!counting)
        {
            // (Each pad's own state only: the same in two passes.)
            if (settle) settlePads(e, settle);
            if (filtered) modulateFilters(e, filtered);
        }
        else
        {
            quiet = false;
            for (uint32_t m = settle | filtered | counting; m; m &= m - 1)
            {
                const int p = pads::lowest(m);
                const uint32_t bit = 1u << p;
                if (settle & bit) settlePadState(e, p);
                if (filtered & bit) e.modulateFilter(p);
                if (counting & bit) e.runStepCountdowns(p);
            }
        }
    }

    // 4.
    ++e.blockFrame;
    return quiet;
}

// The earliest frame from the current one on at which a queued note is due.
int32_t nextNoteFrame(const MorvaDSP& e)
{
    int32_t next = INT32_MAX;
    const int32_t count = e.midiInCount < kMidiInQueueSize ? e.midiInCount : kMidiInQueueSize;
    for (int32_t k = 0; k < count; ++k)
    {
        const int32_t d = e.midiInQueue[k].deltaFrames;
        if (d >= e.blockFrame && d < next) next = d;
    }
    return next;
}

// Whether the control tick would change nothing but its counter (so that
// its frame may pass as a quiet one): no LFO runs (the full frame steps
// them), no pad has steps, none to settle (a sample and not at rest), to
// modulate (a filter) or to count down, the master gain on its target and
// the gains finite.
bool idleTick(const MorvaDSP& e)
{
    if (e.lfoTickLanes.running || e.masterGain != e.masterGainTarget) return false;
    if (!(std::fabs(e.masterGain) < 1e30f) || !(std::fabs(e.dynFollower) < 1e30f) ||
        !(std::fabs(e.dynGain) < 1e30f))
        return false;
    const uint32_t settle = pads::with(e.padHasSample) & ~pads::with(e.padResting);
    return !(settle | pads::with(e.padFilterOn) | pads::with(e.padHasSteps) |
             pads::bothAboveZero(e.padNoteState, e.padGateCountdown));
}

// Steps 1 to 4 of a frame at which nothing happens beyond the steady
// advance (see the top of the file). Returns false, having changed nothing,
// for any other frame. songPos receives each pad's song position.
bool quietFrame(MorvaDSP& e, int32_t nextNote, MorvaDSP::QuietTickCache& tick, double* songPos,
                float& clickOut)
{
    if (e.controlCounter + 1 > 64 && !idleTick(e)) return false;
    if (e.blockFrame >= nextNote) return false;
    if (e.hostPlaying)
    {
        if (e.repeatPeriod > 0 && e.repeatCounterFirst + 1 >= e.repeatPeriod) return false;
        if (!e.sequencerTickQuiet(songPos, tick)) return false;
        e.songPosition += e.beatsPerSample;
        if (cycleWrap(e)) tick.valid = false; // the song position jumped

        if (e.repeatPeriod > 0)
        {
            ++e.repeatCounterFirst;
            ++e.repeatCounterSecond;
            if (e.repeatPeriodSecond > 0 && e.repeatCounterSecond >= e.repeatPeriodSecond)
                e.repeatCounterSecond %= e.repeatPeriodSecond;
        }
        if (++e.barSampleCounter >= e.samplesPerBar) e.barSampleCounter = 0;
        clickOut = click(e);
    }
    if (++e.controlCounter > 64) e.controlCounter = 0; // (an idle tick)
    ++e.blockFrame;
    return true;
}

// Each pad's song position at song position sp: (sp - timing) - offset
// where stepped is set, else sp (with SSE2 two pads at a time).
inline void songPositionsAt(double* to, double sp, const double* timing, const double* offset,
                            const int64_t* stepped)
{
#if defined(MORVA_SSE2)
    const __m128d at = _mm_set1_pd(sp);
    for (int p = 0; p < kNumPads; p += 2)
    {
        const __m128d own =
            _mm_sub_pd(_mm_sub_pd(at, _mm_load_pd(timing + p)), _mm_load_pd(offset + p));
        const __m128d mask = _mm_castsi128_pd(_mm_load_si128((const __m128i*)(stepped + p)));
        _mm_storeu_pd(to + p, _mm_or_pd(_mm_and_pd(mask, own), _mm_andnot_pd(mask, at)));
    }
#else
    for (int p = 0; p < kNumPads; ++p)
        to[p] = stepped[p] ? (sp - timing[p]) - offset[p] : sp;
#endif
}

// After a quiet frame: the frames after it that are surely quiet as well
// (at most room), done in one go. Nothing but the song position, the
// counters and the click moves there: no control tick and no queued note
// falls among them, the repeater's period does not end, the sequencer's
// cache says that no step and no sixteenth changes. songPos (rows of
// kNumPads, null when no pad needs them) and clicks (null without a click)
// receive what quietFrame would give. Stops after a cycle wrap.
int32_t surelyQuietFrames(MorvaDSP& e, int32_t nextNote, MorvaDSP::QuietTickCache& tick,
                          int32_t room, double (*songPos)[kNumPads], float* clicks)
{
    int32_t m = room;
    const int32_t toTick = 64 - e.controlCounter;
    // (Idle ticks may fall among them.)
    if (toTick < m && !idleTick(e)) m = toTick;
    if (nextNote != INT32_MAX && nextNote - e.blockFrame < m) m = nextNote - e.blockFrame;
    if (m <= 0) return 0;
    if (!e.hostPlaying)
    {
        e.controlCounter = (e.controlCounter + m) % 65;
        e.blockFrame += m;
        if (clicks)
            for (int32_t k = 0; k < m; ++k)
                clicks[k] = 0.f;
        return m;
    }
    if (!tick.valid || e.repeatStepLock) return 0;
    const int32_t until = tick.globalUntil < tick.padsUntil ? tick.globalUntil : tick.padsUntil;
    if (until - tick.now < m) m = until - tick.now;
    if (e.repeatPeriod > 0 && e.repeatPeriod - 1 - e.repeatCounterFirst < m)
        m = e.repeatPeriod - 1 - e.repeatCounterFirst;
    if (m <= 0) return 0;

    const VstTimeInfo* ti = e.timeInfo;
    const bool cycle = ti && (ti->flags & kVstTransportCycleActive);
    const double bps = e.beatsPerSample;
    // A pad with steps: behind the song position by its time offset and its
    // step's offset (the others at the song position).
    alignas(16) double timing[kNumPads], offset[kNumPads];
    alignas(16) int64_t stepped[kNumPads];
    if (songPos)
    {
        std::memset(timing, 0, sizeof timing);
        std::memset(offset, 0, sizeof offset);
        std::memset(stepped, 0, sizeof stepped);
    }
    if (songPos)
        for (int i = 0; i < tick.stepPadCount; ++i)
        {
            const int p = tick.stepPads[i];
            timing[p] = e.padTimingOffset[p];
            offset[p] = tick.padOffset[p];
            stepped[p] = tick.padOffset[p] == -1.0 ? 0 : -1; // (as if it had none)
        }
    double sp = e.songPosition, last = sp;
    int32_t k = 0;
    if (!songPos && !cycle)
    {
        // Only the song position moves (the bits of the additions one by one).
        last = repeatedSum(sp, bps, m - 1);
        sp = last + bps;
        k = m;
    }
    while (k < m)
    {
        if (songPos) songPositionsAt(songPos[k], sp, timing, offset, stepped);
        last = sp;
        sp += bps;
        ++k;
        if (cycle)
        {
            e.songPosition = sp;
            if (cycleWrap(e))
            {
                sp = e.songPosition;
                tick.valid = false;
                break;
            }
        }
    }
    e.songPosition = sp;
    if (tick.valid) tick.now += k;
    if (e.repeatPeriod > 0)
    {
        e.repeatCounterFirst += k;
        for (int32_t j = 0; j < k; ++j)
        {
            ++e.repeatCounterSecond;
            if (e.repeatPeriodSecond > 0 && e.repeatCounterSecond >= e.repeatPeriodSecond)
                e.repeatCounterSecond %= e.repeatPeriodSecond;
        }
    }
    // The bar counter k frames on, wrapping to 0 at the bar length.
    int32_t steps = k;
    if (steps > 0 && e.barSampleCounter + 1 >= e.samplesPerBar)
    {
        e.barSampleCounter = 0;
        --steps;
    }
    if (steps > 0 && e.samplesPerBar > 0)
        e.barSampleCounter = (int32_t)(((int64_t)e.barSampleCounter + steps) % e.samplesPerBar);
    else if (steps > 0)
        e.barSampleCounter = 0; // (a bar of no length: every frame wraps)
    if (clicks)
        for (int32_t j = 0; j < k; ++j)
            clicks[j] = click(e);
    e.controlCounter = (e.controlCounter + k) % 65;
    e.blockFrame += k;
    // Each pad's song position as the last of these frames left it.
    for (int p = 0; p < kNumPads; ++p)
        e.padSongPos[p] = last;
    for (int i = 0; i < tick.stepPadCount; ++i)
    {
        const int p = tick.stepPads[i];
        e.padSongPos[p] = (last - e.padTimingOffset[p]) - tick.padOffset[p];
    }
    return k;
}

// Runs of one frame: the MIDI export (its filters depend on the voice state
// frame by frame) and random LFOs on more than one pad (their draws from
// rand() follow the frame order across pads).
bool framesOneByOne(const MorvaDSP& e, const Run& run)
{
    const uint32_t random = run.randomLfos;
    return e.midiExporting || (random & (random - 1)) != 0;
}

// ------------------------------------------------------------ pad stages

// Stage 1a for pad p over frames [from, to) of the run: its LFO steps and
// its voice. Leaves in the run, per frame: the voice's samples in the pad's
// filter lanes (0 when nothing sounds), the LFO output in place of the
// volume (stage 1b puts the volume there), and the pad's state. The pad's
// state lives in locals for the run.
bool voicePhase(MorvaDSP& e, Run& run, int p, int32_t from, int32_t to)
{
    const bool lfoOn = e.hostPlaying && e.padLfo[p].active;
    const int32_t lfoFrom = from > run.lfoFrom ? from : run.lfoFrom;
    if (!e.padHasSample[p])
    {
        if (lfoOn)
            for (int32_t k = lfoFrom; k < to; ++k)
                voice::lfoStep(e, p, run.songPos[k][p]);
        for (int32_t k = from; k < to; ++k)
        {
            run.state[k][p] = kPadSkip;
            run.x[k].f[2 * p] = run.x[k].f[2 * p + 1] = 0.f;
        }
        run.filterRun.i[2 * p] = run.filterRun.i[2 * p + 1] = 0;
        return false;
    }

    const bool filterOn = e.padFilterOn[p] != 0;
    const uint8_t idleState = filterOn ? kPadRingOut : kPadIdle;
    const float* cosTable = e.cosTable;
    const float* sinTable = e.sinTable;
    const float baseRate = e.padBaseRate[p];
    LfoRecord lfo = e.padLfo[p];
    voice::VoiceRegs voice;
    voice.load(e, p);
    float lfoOut[kMaxRun];
    bool anyVoice = false;

    if (lfoOn && (lfo.delay > 0.f || lfo.rise > 0.f))
    {
        // The LFO follows the voice's progress: frame by frame.
        for (int32_t k = from; k < to; ++k)
        {
            if (k >= lfoFrom)
                voice::lfoStep(lfo, sinTable, cosTable, run.songPos[k][p], voice.pos, voice.start,
                               voice.length, baseRate, voice.rate);
            lfoOut[k] = lfo.output;
            const bool on = voice.voiceOn();
            const bool sounding = on || voice.tailOn();
            float l = 0.f, r = 0.f;
            if (sounding) voice.step(on, l, r);
            run.state[k][p] = sounding ? (uint8_t)kPadVoice : idleState;
            anyVoice |= sounding;
            run.x[k].f[2 * p] = l;
            run.x[k].f[2 * p + 1] = r;
        }
    }
    else
    {
        // The LFO over the run first (it depends on the song position
        // alone), then the voice.
        float rates[kMaxRun];
        const int32_t k0 = lfoOn ? (lfoFrom < to ? lfoFrom : to) : to;
        for (int32_t k = from; k < k0; ++k)
        {
            lfoOut[k] = lfo.output;
            rates[k] = voice.rate;
        }
        if (lfoOn)
            voice::lfoRunUntimed(lfo, sinTable, cosTable, &run.songPos[k0][p], kNumPads, to - k0,
                                 baseRate, voice.rate, lfoOut + k0, rates + k0);

        // Without pitch routing every frame plays at the voice's rate.
        const bool uniformRate = !lfoOn || lfo.toPitch == 0.5f;
        float vl[kMaxRun], vr[kMaxRun];
        for (int32_t k = from; k < to;)
        {
            if (voice.plain())
            {
                const int32_t m = voice.stepPlain(rates + k, to - k, uniformRate, vl + k, vr + k);
                for (int32_t j = k; j < k + m; ++j)
                    run.state[j][p] = kPadVoice;
                anyVoice = true;
                k += m;
                continue;
            }
            voice.rate = rates[k];
            const bool on = voice.voiceOn();
            const bool sounding = on || voice.tailOn();
            vl[k] = vr[k] = 0.f;
            if (sounding) voice.step(on, vl[k], vr[k]);
            run.state[k][p] = sounding ? (uint8_t)kPadVoice : idleState;
            anyVoice |= sounding;
            ++k;
        }
        for (int32_t k = from; k < to; ++k)
        {
            run.x[k].f[2 * p] = vl[k];
            run.x[k].f[2 * p + 1] = vr[k];
        }
    }

    for (int32_t k = from; k < to; ++k)
        run.v[k][p] = lfoOut[k];
    voice.store(e, p);
    if (lfoOn)
    {
        LfoRecord& out = e.padLfo[p];
        out.output = lfo.output;
        out.phase = lfo.phase;
        out.randomState = lfo.randomState;
        out.randomValue = lfo.randomValue;
    }

    // Only the MIDI export (one frame per run) leaves a voice unfiltered.
    const bool filtered = filterOn && !(e.midiExporting && anyVoice);
    const int32_t on = filtered ? -1 : 0;
    run.filterRun.i[2 * p] = run.filterRun.i[2 * p + 1] = on;
    const int mode = e.padFilterMode[p];
    run.takeLow.i[2 * p] = run.takeLow.i[2 * p + 1] = mode == 1 ? -1 : 0;
    run.takeBand.i[2 * p] = run.takeBand.i[2 * p + 1] = mode == 2 ? -1 : 0;
    return true;
}

// Stage 1b for one pad: level smoothing, and for a sounding frame pan and
// dynamics on its samples (the idle pad's pan settles on "Pan").
struct LevelAndPan
{
    int p;
    float gainCubed, levelAmount, levelShift, panAmount, panShift, pan0, panLane;
    const float* gain; // dynamics gain per frame, or null
    float vol, pan;

    void load(const MorvaDSP& e, int pad, const float* dynamics)
    {
        p = pad;
        gainCubed = e.volCubed[p];
        const LfoRecord& lfo = e.padLfo[p];
        levelAmount = lfo.toLevel;
        levelShift = cube(levelAmount - 0.5f);
        panAmount = lfo.toPan;
        panShift = cube(2.f * (panAmount - 0.5f));
        pan0 = e.padPan[p];
        panLane = e.lane5Pan[p];
        gain = dynamics && e.padDynamicsOn[p] ? dynamics : nullptr;
        vol = e.volSmoothed[p];
        pan = e.panSmoothed[p];
    }
    void store(MorvaDSP& e) const
    {
        e.volSmoothed[p] = vol;
        e.panSmoothed[p] = pan;
    }

    void frame(Run& run, int32_t k)
    {
        const float out = run.v[k][p]; // the LFO output, from stage 1a
        float target = gainCubed;
        if (levelAmount != 0.5f)
        {
            target *= (out - 0.5f) * 2.f * levelShift * 8.f + 1.f;
            if (!(target >= 0.f)) target = 0.f;
            if (target > 2.f) target = 2.f;
        }
        vol = smooth(vol, target, 0.995f);
        run.v[k][p] = vol;
        if (run.state[k][p] == kPadVoice)
        {
            // Pan: left gain 1 + cos(pi pan), right gain 1 - cos(pi pan).
            float panTarget = pan0 + panLane;
            if (panAmount != 0.5f) panTarget += panShift * (out - 0.5f);
            panTarget = clamp01(panTarget);
            pan = smooth(pan, panTarget, 0.98f);
            float gainL, gainR;
            voice::panGains(clamp01(pan), gainL, gainR);
            float l = run.x[k].f[2 * p] * gainL;
            float r = run.x[k].f[2 * p + 1] * gainR;
            if (gain)
            {
                l *= gain[k];
                r *= gain[k];
            }
            run.x[k].f[2 * p] = l;
            run.x[k].f[2 * p + 1] = r;
        }
        else
            pan = smooth(pan, pan0, 0.98f);
    }
};

// Stage 1b for the given pads over frames [from, to), one at a time.
void levelAndPanEach(MorvaDSP& e, Run& run, const int* pads, const float* const* gains, int count,
                     int32_t from, int32_t to)
{
    for (int j = 0; j < count; ++j)
    {
        LevelAndPan g;
        g.load(e, pads[j], gains[j]);
        for (int32_t k = from; k < to; ++k)
            g.frame(run, k);
        g.store(e);
    }
}

#if defined(MORVA_SSE2)

inline v4f vabs(v4f x)
{
    return (v4f)((v4i)x & splat4i(0x7fffffff));
}

// smooth() lane by lane.
inline v4f smooth4(v4f v, v4f target, float keep)
{
    v4f n = splat(keep) * v + splat(1.f - keep) * target;
    n = select(vabs(n - target) < splat(0.00001f), target, n);
    return select(v == target, v, n);
}

// Stage 1b for pads 4j .. 4j + 3, lane by lane the operations of
// LevelAndPan::frame. Lanes of pads that take no part compute along and
// are never written back.
struct LevelAndPan4
{
    int j, p0;
    v4f gainCubed, levelShift, panShift, pan0, panBase, vol, pan;
    v4i levelOn, panOn, use, useBefore, useAfter;
    bool anyDucked, anyLevel, anyPan, allUse;

    // take: the pads that take part; before and after: the ducked pads
    // that use the gain before or after the key pad's frame.
    void load(const MorvaDSP& e, int group, const bool* take, const bool* before, const bool* after)
    {
        j = group;
        p0 = 4 * j;
        anyDucked = false;
        for (int i = 0; i < 4; ++i)
        {
            const int p = p0 + i;
            const LfoRecord& lfo = e.padLfo[p];
            gainCubed[i] = e.volCubed[p];
            levelOn[i] = lfo.toLevel != 0.5f ? -1 : 0;
            levelShift[i] = cube(lfo.toLevel - 0.5f);
            panOn[i] = lfo.toPan != 0.5f ? -1 : 0;
            panShift[i] = cube(2.f * (lfo.toPan - 0.5f));
            pan0[i] = e.padPan[p];
            panBase[i] = e.padPan[p] + e.lane5Pan[p];
            vol[i] = e.volSmoothed[p];
            pan[i] = e.panSmoothed[p];
            use[i] = take[i] ? -1 : 0;
            useBefore[i] = before[i] ? -1 : 0;
            useAfter[i] = after[i] ? -1 : 0;
            anyDucked |= before[i] || after[i];
        }
        anyLevel = (levelOn[0] | levelOn[1] | levelOn[2] | levelOn[3]) != 0;
        anyPan = (panOn[0] | panOn[1] | panOn[2] | panOn[3]) != 0;
        allUse = (use[0] & use[1] & use[2] & use[3]) != 0;
    }
    void store(MorvaDSP& e, const bool* take) const
    {
        for (int i = 0; i < 4; ++i)
        {
            if (!take[i]) continue;
            e.volSmoothed[p0 + i] = vol[i];
            e.panSmoothed[p0 + i] = pan[i];
        }
    }

    void frame(Run& run, int32_t k)
    {
        // Level: the pad's gain, moved by the LFO's level routing.
        const v4f half = splat(0.5f);
        const v4f out = *(const v4f*)&run.v[k][p0]; // the LFO outputs, from stage 1a
        v4f target = gainCubed;
        if (anyLevel)
        {
            v4f moved =
                gainCubed * ((out - half) * splat(2.f) * levelShift * splat(8.f) + splat(1.f));
            moved = (v4f)((v4i)moved & (v4i)(moved >= splat(0.f)));   // +0 below 0 and for NaN
            moved = (v4f)_mm_min_ps(_mm_set1_ps(2.f), (__m128)moved); // 2 above 2
            target = select(levelOn, moved, gainCubed);
        }
        // (A volume on its target stays there.)
        if (_mm_movemask_ps((__m128)(v4f)(vol == target)) != 15) vol = smooth4(vol, target, 0.995f);
        *(v4f*)&run.v[k][p0] = allUse ? vol : select(use, vol, out);

        // Pan of the sounding pads (the others settle on "Pan").
        int32_t states;
        std::memcpy(&states, &run.state[k][p0], 4);
        const __m128i zero = _mm_setzero_si128();
        const __m128i st =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(states), zero), zero);
        const v4i sounding = (v4i)_mm_cmpeq_epi32(st, _mm_set1_epi32(kPadVoice)) & use;
        v4f panTarget = panBase;
        if (anyPan) panTarget = select(panOn, panBase + panShift * (out - half), panBase);
        panTarget = select(sounding, clamp01x4(panTarget), pan0);
        pan = smooth4(pan, panTarget, 0.98f);
        v4f gainL, gainR;
        voice::panGains(clamp01x4(pan), gainL, gainR);

        // The pads' samples: lanes (L0, R0, L1, R1) and (L2, R2, L3, R3).
        v4f& xa = run.x[k].v[2 * j];
        v4f& xb = run.x[k].v[2 * j + 1];
        const __m128 a = (__m128)xa, b = (__m128)xb;
        v4f l = (v4f)_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        v4f r = (v4f)_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        v4f nl = l * gainL;
        v4f nr = r * gainR;
        if (anyDucked)
        {
            const v4f g = select(useBefore, splat(run.gainBefore[k]),
                                 select(useAfter, splat(run.gainAfter[k]), splat(1.f)));
            nl *= g;
            nr *= g;
        }
        l = select(sounding, nl, l);
        r = select(sounding, nr, r);
        xa = (v4f)_mm_unpacklo_ps((__m128)l, (__m128)r);
        xb = (v4f)_mm_unpackhi_ps((__m128)l, (__m128)r);
    }
};

#endif

// Stage 1b for the pads that have a sample (take), except the key pad.
void levelAndPan(MorvaDSP& e, Run& run, const bool* take, int key, int32_t from, int32_t to)
{
    const bool keyPad = key >= 0 && key < kNumPads;
#if defined(MORVA_SSE2)
    // The groups side by side, frame by frame: their smoothing chains overlap.
    LevelAndPan4 groups[kNumPads / 4];
    bool use[kNumPads];
    int count = 0;
    for (int j = 0; j < kNumPads / 4; ++j)
    {
        bool before[4], after[4], any = false;
        for (int i = 0; i < 4; ++i)
        {
            const int p = 4 * j + i;
            use[p] = take[p] && !(keyPad && p == key);
            const bool ducked = use[p] && key >= 0 && e.padDynamicsOn[p];
            after[i] = ducked && keyPad && p > key;
            before[i] = ducked && !after[i];
            any |= use[p];
        }
        if (any) groups[count++].load(e, j, use + 4 * j, before, after);
    }
    for (int32_t k = from; k < to; ++k)
        for (int g = 0; g < count; ++g)
            groups[g].frame(run, k);
    for (int g = 0; g < count; ++g)
        groups[g].store(e, use + 4 * groups[g].j);
#else
    int pads[kNumPads];
    const float* gains[kNumPads];
    int count = 0;
    for (int p = 0; p < kNumPads; ++p)
    {
        if (!take[p] || (keyPad && p == key)) continue;
        pads[count] = p;
        gains[count] = key < 0 ? nullptr : (keyPad && p > key ? run.gainAfter : run.gainBefore);
        ++count;
    }
    levelAndPanEach(e, run, pads, gains, count, from, to);
#endif
}

// Two filter ticks with the same input (filterTwoTicks) on one lane; the
// output by the pad's mode.
inline float filterLane(FilterBank& fb, int c, float in, int mode)
{
    float x = in > 0.9999f ? 0.9999f : in;
    x = x < -0.9999f ? -0.9999f : x;
    const float fc = fb.f.f[c], dm = fb.damp.f[c], dr = fb.drive.f[c];
    const float k = dm + fc;
    float lo = fb.low.f[c], ba = fb.band.f[c], hi = 0.f, no = 0.f;
    voice::filterTwoTicks(x, fc, dm, dr, k, fc * k, lo, ba, hi, no);
    fb.low.f[c] = lo;
    fb.band.f[c] = ba;
    fb.high.f[c] = hi;
    fb.notch.f[c] = no;
    return mode == 1 ? lo : (mode == 2 ? ba : hi);
}

// The key pad over the run, frame by frame: voice, its own filter, and the
// dynamics follower whose gain the other pads use (pads before it in the
// frame after, pads after it in the same frame).
void keyPadRun(MorvaDSP& e, Run& run, FilterBank& fb, int key)
{
    const int mode = e.padFilterMode[key];
    for (int32_t k = 0; k < run.frames; ++k)
    {
        run.gainBefore[k] = e.dynGain;
        if (voicePhase(e, run, key, k, k + 1))
        {
            const float* gain = run.gainBefore;
            levelAndPanEach(e, run, &key, &gain, 1, k, k + 1);
        }
        float l = run.x[k].f[2 * key], r = run.x[k].f[2 * key + 1];
        if (run.filterRun.i[2 * key])
        {
            l = filterLane(fb, 2 * key, l, mode);
            r = filterLane(fb, 2 * key + 1, r, mode);
            run.x[k].f[2 * key] = l;
            run.x[k].f[2 * key + 1] = r;
        }

        float follower = e.dynFollower;
        if (run.state[k][key] != kPadSkip)
        {
            float peak = 0.f;
            if (run.state[k][key] == kPadVoice)
            {
                const float al = std::fabs(l), ar = std::fabs(r);
                peak = al > ar ? al : ar;
            }
            if (peak > follower)
                follower += (peak - follower) * e.dynAttack;
            else
                follower *= e.dynRelease;
            float g = 1.f;
            if (follower > e.dynThreshold && e.dynThreshold > 0.f)
            {
                const float den = (follower / e.dynThreshold - 1.f) * e.dynRatio + 1.f;
                if (den > 0.0001f) g = 1.f / den;
            }
            e.dynGain = g;
        }
        // 6.
        e.dynFollower = follower < 1e-10f ? 0.f : follower;
        run.gainAfter[k] = e.dynGain;
    }
    // Filtered already: the wide stage leaves these lanes alone.
    run.filterRun.i[2 * key] = run.filterRun.i[2 * key + 1] = 0;
}

// Two filter ticks with the same input on four lanes (lo, ba: the state);
// hi and no receive the last tick's high-pass and notch outputs.
inline void filterTicks(v4f in, v4f fc, v4f dm, v4f dr, v4f& lo, v4f& ba, v4f& hi, v4f& no)
{
    const v4f x = clampBelow(clampAbove(in, splat(0.9999f)), splat(-0.9999f));
    const v4f k = dm + fc;
    voice::filterTwoTicks(x, fc, dm, dr, k, fc * k, lo, ba, hi, no);
}

// Stage 2: the filters at twice the rate (two ticks with the same input,
// filterTwoTicks) in every lane that runs;
// the other lanes keep their state and their sample. Frame by frame, the
// vectors of a frame being independent of each other. A vector whose four
// lanes all run with one output takes the short way; the high-pass and
// notch outputs, which no tick reads, are kept from the last frame only.
void filterRun(Run& run, FilterBank& fb)
{
    enum : uint8_t
    {
        kOff,
        kLow,
        kBand,
        kHigh,
        kMixed
    };
    uint8_t kind[kVectors];
    bool any = false;
    for (int k = 0; k < kVectors; ++k)
    {
        const v4i on = run.filterRun.v[k];
        const v4i lowM = run.takeLow.v[k], bandM = run.takeBand.v[k];
        const bool allOn = (on[0] & on[1] & on[2] & on[3]) != 0;
        const bool allLow = (lowM[0] & lowM[1] & lowM[2] & lowM[3]) != 0;
        const bool allBand = (bandM[0] & bandM[1] & bandM[2] & bandM[3]) != 0;
        const bool allHigh =
            !(lowM[0] | lowM[1] | lowM[2] | lowM[3] | bandM[0] | bandM[1] | bandM[2] | bandM[3]);
        if (!(on[0] | on[1] | on[2] | on[3]))
            kind[k] = kOff;
        else if (allOn && allLow)
            kind[k] = kLow;
        else if (allOn && allBand)
            kind[k] = kBand;
        else if (allOn && allHigh)
            kind[k] = kHigh;
        else
            kind[k] = kMixed;
        any |= kind[k] != kOff;
    }
    if (!any || run.frames <= 0) return;

    v4f hi[kVectors], no[kVectors];
    for (int k = 0; k < kVectors; ++k)
    {
        hi[k] = fb.high.v[k];
        no[k] = fb.notch.v[k];
    }
    for (int32_t i = 0; i < run.frames; ++i)
    {
        FloatLanes& x = run.x[i];
#pragma GCC unroll 8
        for (int k = 0; k < kVectors; ++k)
        {
            const uint8_t m = kind[k];
            if (m == kOff) continue;
            const v4f in = x.v[k];
            v4f lo = fb.low.v[k], ba = fb.band.v[k];
            filterTicks(in, fb.f.v[k], fb.damp.v[k], fb.drive.v[k], lo, ba, hi[k], no[k]);
            if (m == kMixed)
            {
                const v4i on = run.filterRun.v[k];
                fb.low.v[k] = select(on, lo, fb.low.v[k]);
                fb.band.v[k] = select(on, ba, fb.band.v[k]);
                const v4f out = select(run.takeLow.v[k], lo, select(run.takeBand.v[k], ba, hi[k]));
                x.v[k] = select(on, out, in);
            }
            else
            {
                fb.low.v[k] = lo;
                fb.band.v[k] = ba;
                x.v[k] = m == kLow ? lo : (m == kBand ? ba : hi[k]);
            }
        }
    }
    for (int k = 0; k < kVectors; ++k)
    {
        if (kind[k] == kOff) continue;
        const v4i on = run.filterRun.v[k];
        fb.high.v[k] = kind[k] == kMixed ? select(on, hi[k], fb.high.v[k]) : hi[k];
        fb.notch.v[k] = kind[k] == kMixed ? select(on, no[k], fb.notch.v[k]) : no[k];
    }
}

// Stage 3 for pad p over the run: send, dry fade and the output pair.
void outputRun(MorvaDSP& e, Run& run, int p)
{
    const int32_t n = run.frames;
    const float s = e.lane8Send[p] + e.padSend[p];
    float send = e.sendSmoothed[p];
    float dry = e.dryFade[p];
    const int32_t c = pairOf(e.outputPair[p]);
    const float mg = e.masterGain;
    const bool split = e.repeatPeriod > 0 && e.padRepeatFlag[p];
    const float rs = e.repeatSendLevel;
    float* outL = run.acc[c];
    float* outR = run.acc[c + 1];
    float* sendL = run.acc[14];
    float* sendR = run.acc[15];
    for (int32_t k = 0; k < n; ++k)
    {
#if defined(MORVA_SSE2)
        const bool sendOff = !(s > 0.03124f);
        // Without a send, with no send tail and the dry fade recovered, four
        // sounding frames at a time: the products of the frame-by-frame code.
        while (
            sendOff && !(send > 0.05f) && !(dry < 0.95f) && k + 4 <= n &&
            ((run.state[k][p] | run.state[k + 1][p] | run.state[k + 2][p] | run.state[k + 3][p]) &
             ~1) == 2 &&
            ((run.state[k][p] & run.state[k + 1][p] & run.state[k + 2][p] & run.state[k + 3][p]) &
             2))
        {
            const float* x0 = &run.x[k].f[2 * p];
            constexpr int kStride = kLanes; // floats from one frame's lanes to the next's
            const __m128 l =
                _mm_mul_ps(_mm_setr_ps(x0[0], x0[kStride], x0[2 * kStride], x0[3 * kStride]),
                           _mm_set1_ps(dry));
            const __m128 r = _mm_mul_ps(
                _mm_setr_ps(x0[1], x0[kStride + 1], x0[2 * kStride + 1], x0[3 * kStride + 1]),
                _mm_set1_ps(dry));
            const __m128 g =
                _mm_mul_ps(_mm_set1_ps(mg), _mm_setr_ps(run.v[k][p], run.v[k + 1][p],
                                                        run.v[k + 2][p], run.v[k + 3][p]));
            if (split)
            {
                const __m128 keep = _mm_set1_ps(1.f - rs), share = _mm_set1_ps(rs);
                _mm_storeu_ps(outL + k, _mm_add_ps(_mm_loadu_ps(outL + k),
                                                   _mm_mul_ps(_mm_mul_ps(l, g), keep)));
                _mm_storeu_ps(outR + k, _mm_add_ps(_mm_loadu_ps(outR + k),
                                                   _mm_mul_ps(_mm_mul_ps(r, g), keep)));
                _mm_storeu_ps(sendL + k, _mm_add_ps(_mm_loadu_ps(sendL + k),
                                                    _mm_mul_ps(_mm_mul_ps(l, share), g)));
                _mm_storeu_ps(sendR + k, _mm_add_ps(_mm_loadu_ps(sendR + k),
                                                    _mm_mul_ps(_mm_mul_ps(r, share), g)));
            }
            else
            {
                _mm_storeu_ps(outL + k, _mm_add_ps(_mm_loadu_ps(outL + k), _mm_mul_ps(l, g)));
                _mm_storeu_ps(outR + k, _mm_add_ps(_mm_loadu_ps(outR + k), _mm_mul_ps(r, g)));
            }
            k += 4;
        }
        if (k >= n) break;
#endif
        const uint8_t st = run.state[k][p];
        if (st == kPadSkip) continue;
        if (st == kPadIdle)
        {
            dry = 1.f;
            send = 0.f;
            continue;
        }
        float l = run.x[k].f[2 * p], r = run.x[k].f[2 * p + 1];
        const float v = run.v[k][p];
        if (s > 0.03124f)
        {
            const float nl = s < 1.f ? s : 1.f;
            const float level = (s < 0.5f ? s : 0.5f) * 2.f;
            send = 0.95f * send + 0.05f * level;
            sendL[k] += send * l * v;
            sendR[k] += send * r * v;
            if (nl > 0.5f)
            {
                const float d = 1.f - (nl - 0.5f) * 2.f;
                dry = dry > 0.01f ? 0.95f * dry + 0.05f * d : d;
            }
            else if (dry < 0.95f)
                dry += 0.05f;
        }
        else
        {
            if (dry < 0.95f) dry += 0.05f;
            if (send > 0.05f)
            {
                send -= 0.05f;
                sendL[k] += send * l * v;
                sendR[k] += send * r * v;
            }
        }
        l *= dry;
        r *= dry;

        const float g = mg * v;
        if (split)
        {
            outL[k] += l * g * (1.f - rs);
            outR[k] += r * g * (1.f - rs);
            sendL[k] += l * rs * g;
            sendR[k] += r * rs * g;
        }
        else
        {
            outL[k] += l * g;
            outR[k] += r * g;
        }
    }
    e.sendSmoothed[p] = send;
    e.dryFade[p] = dry;
}

// Pad p's voice plays plainly for up to frames frames from now, so that the
// fused chain can run it: a one-shot voice forward at one rate (not 1, no
// pitch routing) whose reads all lie inside the sample, with no crossfade
// or fade-in, in its decay or hold for all of the frames; its LFO, if it
// runs, follows the song position alone (no delay or rise, PWM, random
// shape, phase offset within 0..1); no dynamics, no send, its dry fade
// recovered, no repeater split.
[[maybe_unused]] bool playsPlainly(const MorvaDSP& e, int p, int key, int32_t frames)
{
    if (!e.padHasSample[p] || e.midiExporting || p == key) return false;
    if (key >= 0 && e.padDynamicsOn[p]) return false;
    if (!(e.voicePosition[p] >= 0) || e.voiceLength[p] <= 0) return false;
    if (voice::loopPad(e, p) || e.padReverse[p] || e.crossfadeCountdown[p] > 0 ||
        e.voiceFadeIn[p] > 0)
        return false;
    const StereoBufferPair& b = e.playBuffers[p];
    if (!b.left || !b.right) return false;

    const LfoRecord& l = e.padLfo[p];
    const bool lfoOn = e.hostPlaying && l.active;
    if (lfoOn)
    {
        if (l.delay > 0.f || l.rise > 0.f || l.pwm != 0.5f || l.shape == 5) return false;
        if (!(l.phaseOffset >= 0.f && l.phaseOffset <= 1.f) || l.toPitch != 0.5f) return false;
    }

    const float rate = e.voiceRate[p];
    if (!(rate > 0.f && rate < 64.f) || rate == 1.f) return false;
    const double pos = e.voicePosition[p];
    const int32_t n = voice::playFrames(e, p);
    if (!(pos + (double)rate >= 1.0)) return false;
    if (!(pos + (double)(frames + 1) * (double)rate < (double)(n - 2))) return false;

    if (e.envAttackLeft[p] > 0) return false;
    if (e.envDecayLeft[p] > 0)
    {
        if (e.envDecayLeft[p] <= frames) return false;
    }
    else if (e.envHoldLeft[p] <= frames)
        return false;

    const float s = e.lane8Send[p] + e.padSend[p];
    if (s > 0.03124f || e.sendSmoothed[p] > 0.05f || e.dryFade[p] < 0.95f) return false;
    if (e.repeatPeriod > 0 && e.padRepeatFlag[p]) return false;
    return true;
}

#if defined(MORVA_SSE2)
// What of playsPlainly stays the same until something happens (a note, a
// step, a setting at the block start): the pads whose play pair is there and
// whose LFO, if it runs, follows the song position alone; and each pad's
// last frame that a read may reach (its play frames less 2, in 32 bits).
void takeSteadyPlain(const MorvaDSP& e, Run& run)
{
    const bool hostPlaying = e.hostPlaying != 0;
    uint32_t steady = 0;
    for (int p = 0; p < kNumPads; ++p)
    {
        const StereoBufferPair& b = e.playBuffers[p];
        const LfoRecord& l = e.padLfo[p];
        const bool lfo = !(hostPlaying && l.active) ||
                         !(l.delay > 0.f || l.rise > 0.f || l.pwm != 0.5f || l.shape == 5 ||
                           !(l.phaseOffset >= 0.f && l.phaseOffset <= 1.f) || l.toPitch != 0.5f);
        steady |= (uint32_t)(b.left && b.right && lfo) << p;
        run.plainLast[p] = (int32_t)((uint32_t)voice::playFrames(e, p) - 2u);
    }
    run.plainSteady = steady;
    run.plainTaken = true;
}
#endif

// The pads among those given that play plainly (playsPlainly), with SSE2
// four pads at a time.
uint32_t plainPads(const MorvaDSP& e, [[maybe_unused]] Run& run, int key, int32_t frames,
                   uint32_t among)
{
#if defined(MORVA_SSE2)
    if (e.midiExporting || !among) return 0;
    uint32_t flags = pads::with(e.padHasSample) & ~pads::with(e.padReverse);
    if (key >= 0) flags &= ~pads::with(e.padDynamicsOn) & ~(key < kNumPads ? 1u << key : 0u);
    if (e.repeatPeriod > 0) flags &= ~pads::with(e.padRepeatFlag);
    if (!run.plainTaken) takeSteadyPlain(e, run);
    among &= flags & run.plainSteady;
    const __m128i zeroI = _mm_setzero_si128();
    const __m128d span = _mm_set1_pd((double)(frames + 1)), one = _mm_set1_pd(1.0);
    auto ints = [](const int32_t* v) { return _mm_loadu_si128((const __m128i*)v); };
    auto floats = [](const float* v) { return _mm_loadu_ps(v); };
    auto mask = [](__m128i m) { return (uint32_t)_mm_movemask_ps(_mm_castsi128_ps(m)); };
    // Two lanes of doubles (their masks of 64 bits) as the bits of pads 0, 1.
    auto pairBits = [](__m128d m) { return (uint32_t)_mm_movemask_pd(m); };
    uint32_t plain = 0;
    for (int p = 0; p < kNumPads; p += 4)
    {
        if (!((among >> p) & 15u)) continue;
        const __m128i framesI = _mm_set1_epi32(frames);
        // The voice: sounding, one-shot forward, no crossfade or fade-in.
        uint32_t m =
            mask(_mm_cmpgt_epi32(ints(e.voiceLength + p), zeroI)) &
            ~mask(_mm_cmpgt_epi32(ints(e.crossfadeCountdown + p), zeroI)) &
            ~mask(_mm_cmpgt_epi32(ints(e.voiceFadeIn + p), zeroI)) &
            (uint32_t)_mm_movemask_ps(_mm_cmpnge_ps(floats(e.padMode + p), _mm_set1_ps(0.499999f)));
        // The envelope: no attack, and its decay or hold lasts the frames.
        const __m128i decay = ints(e.envDecayLeft + p);
        const __m128i decaying = _mm_cmpgt_epi32(decay, zeroI);
        const __m128i lasts = _mm_or_si128(
            _mm_and_si128(decaying, _mm_cmpgt_epi32(decay, framesI)),
            _mm_andnot_si128(decaying, _mm_cmpgt_epi32(ints(e.envHoldLeft + p), framesI)));
        m &= ~mask(_mm_cmpgt_epi32(ints(e.envAttackLeft + p), zeroI)) & mask(lasts);
        // No send, no send tail, the dry fade recovered.
        const __m128 send = _mm_add_ps(floats(e.lane8Send + p), floats(e.padSend + p));
        m &= (uint32_t)_mm_movemask_ps(
            _mm_and_ps(_mm_and_ps(_mm_cmpngt_ps(send, _mm_set1_ps(0.03124f)),
                                  _mm_cmpngt_ps(floats(e.sendSmoothed + p), _mm_set1_ps(0.05f))),
                       _mm_cmpnlt_ps(floats(e.dryFade + p), _mm_set1_ps(0.95f))));
        // One rate, not 1.
        const __m128 rate = floats(e.voiceRate + p);
        m &= (uint32_t)_mm_movemask_ps(_mm_and_ps(
            _mm_and_ps(_mm_cmpgt_ps(rate, _mm_setzero_ps()), _mm_cmplt_ps(rate, _mm_set1_ps(64.f))),
            _mm_cmpneq_ps(rate, _mm_set1_ps(1.f))));
        // Every read of the run inside the sample.
        const __m128i last = _mm_load_si128((const __m128i*)(run.plainLast + p));
        const __m128d lastA = _mm_cvtepi32_pd(last);
        const __m128d lastB = _mm_cvtepi32_pd(_mm_unpackhi_epi64(last, last));
        for (int h = 0; h < 2; ++h)
        {
            const __m128d pos = _mm_loadu_pd(e.voicePosition + p + 2 * h);
            const __m128 r = h == 0 ? rate : _mm_movehl_ps(rate, rate);
            const __m128d rateD = _mm_cvtps_pd(r);
            const __m128d ok = _mm_and_pd(
                _mm_and_pd(_mm_cmpge_pd(pos, _mm_setzero_pd()),
                           _mm_cmpge_pd(_mm_add_pd(pos, rateD), one)),
                _mm_cmplt_pd(_mm_add_pd(pos, _mm_mul_pd(span, rateD)), h == 0 ? lastA : lastB));
            m &= ~((3u & ~pairBits(ok)) << (2 * h));
        }
        plain |= (m & 15u) << p;
    }
    return plain & among;
#else
    uint32_t plain = 0;
    for (uint32_t m = among; m; m &= m - 1)
        plain |= (uint32_t)playsPlainly(e, pads::lowest(m), key, frames) << pads::lowest(m);
    return plain;
#endif
}

static_assert(offsetof(StateVariableFilter, notch) == offsetof(StateVariableFilter, low) + 12);

#if !defined(MORVA_SSE2)
// A pad with a sample whose LFO draws no random values leaves the frame
// loop for the run when it is at rest, nothing it would compute there
// changing anything: voice and tail ended, its filter off or settled on
// exactly zero, its volume and pan on their targets, no send or dry fade
// moving. The dynamics key pad stays, and so does every pad during the
// MIDI export.
bool restsThisRun(const MorvaDSP& e, int p, int key)
{
    const LfoRecord& lfo = e.padLfo[p];
    if (p == key || e.midiExporting) return false;
    if (e.voicePosition[p] >= 0 && e.voiceLength[p] > 0) return false;
    if (e.crossfadeCountdown[p] > 0 && e.voiceTailPos[p] >= 0) return false;
    if (lfo.toLevel != 0.5f || e.volSmoothed[p] != e.volCubed[p]) return false;
    if (e.panSmoothed[p] != e.padPan[p]) return false;
    if (e.padFilterOn[p])
    {
        // The eight state words (low, band, high, notch of both), the sign
        // aside.
        uint32_t bits = 0;
        for (int c = 2 * p; c < 2 * p + 2; ++c)
        {
            uint32_t w[4];
            std::memcpy(w, &e.padFilters[c].low, sizeof w);
            bits |= w[0] | w[1] | w[2] | w[3];
        }
        if (bits << 1) return false;
        const float s = e.lane8Send[p] + e.padSend[p];
        return !(s > 0.03124f) && !(e.sendSmoothed[p] > 0.05f) && !(e.dryFade[p] < 0.95f);
    }
    return e.dryFade[p] == 1.f && e.sendSmoothed[p] == 0.f;
}
#endif

// Of the pads among (with a sample, their LFO drawing no random values),
// those that rest this run (restsThisRun; with SSE2 four pads at a time).
uint32_t restingPads(const MorvaDSP& e, int key, uint32_t among)
{
    if (e.midiExporting || !among) return 0;
    uint32_t rest = 0;
#if defined(MORVA_SSE2)
    const __m128 zero = _mm_setzero_ps();
    const __m128d zeroD = _mm_setzero_pd();
    const uint32_t filtered = pads::with(e.padFilterOn);
    for (int p = 0; p < kNumPads; p += 4)
    {
        if (!((among >> p) & 15u)) continue;
        auto doubles = [](const double* v, __m128d lo)
        {
            // v[0..3] >= 0 as four lanes
            const __m128d a = _mm_cmpge_pd(_mm_loadu_pd(v), lo);
            const __m128d b = _mm_cmpge_pd(_mm_loadu_pd(v + 2), lo);
            return _mm_shuffle_ps(_mm_castpd_ps(a), _mm_castpd_ps(b), _MM_SHUFFLE(2, 0, 2, 0));
        };
        auto above = [](const int32_t* v)
        {
            return _mm_castsi128_ps(
                _mm_cmpgt_epi32(_mm_loadu_si128((const __m128i*)v), _mm_setzero_si128()));
        };
        auto floats = [](const float* v) { return _mm_loadu_ps(v); };
        const __m128 voice =
            _mm_and_ps(doubles(e.voicePosition + p, zeroD), above(e.voiceLength + p));
        const __m128 tail =
            _mm_and_ps(above(e.crossfadeCountdown + p), doubles(e.voiceTailPos + p, zeroD));
        const __m128 toLevel = _mm_setr_ps(e.padLfo[p].toLevel, e.padLfo[p + 1].toLevel,
                                           e.padLfo[p + 2].toLevel, e.padLfo[p + 3].toLevel);
        const __m128 settled =
            _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(toLevel, _mm_set1_ps(0.5f)),
                                  _mm_cmpeq_ps(floats(e.volSmoothed + p), floats(e.volCubed + p))),
                       _mm_cmpeq_ps(floats(e.panSmoothed + p), floats(e.padPan + p)));
        const __m128 send = floats(e.sendSmoothed + p), dry = floats(e.dryFade + p);
        // With the filter on: no send, no send tail, the dry fade recovered.
        const __m128 quietFiltered = _mm_and_ps(
            _mm_and_ps(_mm_cmpngt_ps(_mm_add_ps(floats(e.lane8Send + p), floats(e.padSend + p)),
                                     _mm_set1_ps(0.03124f)),
                       _mm_cmpngt_ps(send, _mm_set1_ps(0.05f))),
            _mm_cmpnlt_ps(dry, _mm_set1_ps(0.95f)));
        // Without: the dry fade at 1, no send level.
        const __m128 quietPlain =
            _mm_and_ps(_mm_cmpeq_ps(dry, _mm_set1_ps(1.f)), _mm_cmpeq_ps(send, zero));
        uint32_t group = (uint32_t)_mm_movemask_ps(_mm_andnot_ps(_mm_or_ps(voice, tail), settled));
        const uint32_t withFilter = (filtered >> p) & 15u;
        group &= ((uint32_t)_mm_movemask_ps(quietFiltered) & withFilter) |
                 ((uint32_t)_mm_movemask_ps(quietPlain) & ~withFilter);
        // Filters settled on zero: the eight state words, the sign aside.
        for (uint32_t m = group & withFilter; m; m &= m - 1)
        {
            const int i = pads::lowest(m);
            const StateVariableFilter* f = &e.padFilters[2 * (p + i)];
            const __m128i words = _mm_or_si128(_mm_loadu_si128((const __m128i*)&f[0].low),
                                               _mm_loadu_si128((const __m128i*)&f[1].low));
            const __m128i noSign = _mm_slli_epi32(words, 1);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(noSign, _mm_setzero_si128())) != 0xFFFF)
                group &= ~(1u << i);
        }
        rest |= group << p;
    }
#else
    for (uint32_t m = among; m; m &= m - 1)
    {
        const int p = pads::lowest(m);
        rest |= (uint32_t)restsThisRun(e, p, key) << p;
    }
#endif
    if (key >= 0 && key < kNumPads) rest &= ~(1u << key);
    return rest & among;
}

// Which pads take part in the run (decided after its first frame: the
// frames after it change no pad), and the filter coefficients of the
// last control tick for those that do. Returns whether any of them needs
// the song position at every frame (an LFO that runs).
bool choosePads(MorvaDSP& e, Run& run, int32_t room)
{
    const int key = e.dynamicsKeyPad;
    const RenderPath path = renderPath();
    const bool fused = path != RenderPath::Staged;
    run.wide = path == RenderPath::Wide;
    // Pads without a sample leave the frame loop, and so do resting ones;
    // pads whose LFO draws random values stay (their draws follow the
    // frames).
    const uint32_t drawing = e.hostPlaying ? run.randomLfos : 0u;
    const uint32_t loaded = pads::with(e.padHasSample);
    const uint32_t resting = restingPads(e, key, loaded & ~drawing);
    run.live = (loaded | drawing) & ~resting;
    // The filter coefficients, four pads at a time where all four are due.
    uint32_t pending = 0;
    if constexpr (sizeof e.filterCache == kNumPads)
    {
        // (One flag a pad, side by side.)
        uint8_t flags[kNumPads];
        std::memcpy(flags, e.filterCache, sizeof flags);
        pending = pads::with(flags) & run.live;
    }
    else
        for (uint32_t m = run.live; m; m &= m - 1)
            pending |= (uint32_t)e.filterCache[pads::lowest(m)].pending << pads::lowest(m);
    for (int p = 0; p < kNumPads && pending; p += 4)
        if (((pending >> p) & 15u) == 15u)
        {
            e.applyFilterCoefficients4(p);
            pending &= ~(15u << p);
        }
    for (uint32_t m = pending; m; m &= m - 1)
        e.applyFilterCoefficients(pads::lowest(m));
    const uint32_t plain = fused ? plainPads(e, run, key, room, run.live) : 0u;
    pads::flag(run.skip, ~run.live);
    pads::flag(run.lane, plain);
#if !defined(NDEBUG)
    for (uint32_t m = run.live; m; m &= m - 1)
        assert(run.lane[pads::lowest(m)] == (fused && playsPlainly(e, pads::lowest(m), key, room)));
#endif
    std::memcpy(e.padResting, run.skip, sizeof run.skip);
    // (The fused chain takes a pad's song positions from the quiet frames
    // when it has steps: their swing offset may change.)
    if (!e.hostPlaying) return false;
    uint32_t lfos = 0;
    for (uint32_t m = run.live & (~plain | pads::with(e.padHasSteps)); m; m &= m - 1)
        lfos |= (uint32_t)(e.padLfo[pads::lowest(m)].active != 0) << pads::lowest(m);
    return lfos != 0;
}

// Which outputs the run writes; clears them and adds the metronome.
void planRun(MorvaDSP& e, Run& run)
{
    uint32_t used = run.anyClick ? 3u : 0u;
    const uint32_t among = run.live & pads::with(e.padHasSample);
#if defined(MORVA_SSE2)
    if (among)
    {
        // Four pads at a time: each pad's pair as its two bits (3 << pairOf, as
        // 3 times the power of two of a float's exponent), and whether it sends.
        uint32_t sending = e.repeatPeriod > 0 ? pads::with(e.padRepeatFlag) : 0u;
        const __m128i zero = _mm_setzero_si128();
        __m128i pairs = zero;
        for (int p = 0; p < kNumPads; p += 4)
        {
            const uint32_t four = (among >> p) & 15u;
            if (!four) continue;
            const __m128i member = _mm_cmpgt_epi32(
                _mm_and_si128(_mm_set1_epi32((int32_t)four), _mm_setr_epi32(1, 2, 4, 8)), zero);
            const __m128i c = _mm_loadu_si128((const __m128i*)(e.outputPair + p));
            const __m128i inRange =
                _mm_andnot_si128(_mm_cmplt_epi32(c, zero), _mm_cmplt_epi32(c, _mm_set1_epi32(15)));
            const __m128i pair = _mm_and_si128(_mm_and_si128(c, _mm_set1_epi32(~1)), inRange);
            const __m128i power = _mm_cvttps_epi32(
                _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(pair, _mm_set1_epi32(127)), 23)));
            pairs = _mm_or_si128(
                pairs, _mm_and_si128(member, _mm_add_epi32(power, _mm_add_epi32(power, power))));
            const __m128 s = _mm_add_ps(_mm_loadu_ps(e.lane8Send + p), _mm_loadu_ps(e.padSend + p));
            const __m128 send =
                _mm_or_ps(_mm_cmpgt_ps(s, _mm_set1_ps(0.03124f)),
                          _mm_cmpgt_ps(_mm_loadu_ps(e.sendSmoothed + p), _mm_set1_ps(0.05f)));
            sending |= (uint32_t)_mm_movemask_ps(send) << p;
        }
        pairs = _mm_or_si128(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(1, 0, 3, 2)));
        pairs = _mm_or_si128(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 3, 0, 1)));
        used |= (uint32_t)_mm_cvtsi128_si32(pairs);
        if (sending & among) used |= 3u << 14;
    }
#else
    for (uint32_t m = among; m; m &= m - 1)
    {
        const int p = pads::lowest(m);
        used |= 3u << pairOf(e.outputPair[p]);
        const float s = e.lane8Send[p] + e.padSend[p];
        if (s > 0.03124f || e.sendSmoothed[p] > 0.05f || (e.repeatPeriod > 0 && e.padRepeatFlag[p]))
            used |= 3u << 14;
    }
#endif
    run.usedMask = used;
    if (!used) return;
    // (An output of the host's own is silent where the run writes it.)
    const MorvaDSP::OutputPlan& o = *run.outputs;
    const uintptr_t at = sizeof(float) * (uintptr_t)run.at;
    for (int c = 0; c < 16; ++c)
        run.acc[c] = reinterpret_cast<float*>(o.base[c] + (at & o.mask[c]));
    for (uint32_t m = used & o.throughRun; m; m &= m - 1)
        std::memset(run.acc[pads::lowest(m)], 0, sizeof(float) * (size_t)run.frames);
    if (run.anyClick)
        for (int32_t k = 0; k < run.frames; ++k)
        {
            run.acc[0][k] += run.click[k];
            run.acc[1][k] += run.click[k];
        }
}

// The silent lane of a group that has fewer pads than lanes.
alignas(16) const float kSilence[8] = {};

// The memory lines of pad p's samples that its voice reads in the run
// after this one (at most eight a channel), asked of the processor ahead:
// the chain reads four or eight voices at once, in short stretches, which
// the processor's own prefetching follows badly. (The chain asks for the
// lines of its run's reads again, into the nearest cache, just before.)
// (Inlined by force: GCC takes a function that only prefetches for one
// without effects and drops the calls to it.)
[[gnu::always_inline]] inline void prefetchNextRun(const MorvaDSP& e, int p, const Run& run)
{
    const StereoBufferPair& b = e.playBuffers[p];
    const double pos = e.voicePosition[p], span = (double)e.voiceRate[p] * (double)run.frames;
    const int32_t n = voice::playFrames(e, p);
    if (!(pos >= 0.0 && span >= 0.0 && pos + 2.0 * span < (double)n)) return;
    // (Lines of 16 frames from from to to, as far as the sample goes.)
    const int32_t from = (int32_t)(pos + span), to = (int32_t)(pos + 2.0 * span) + 3;
    const int32_t lines = ((to < n ? to : n) - from + 15) >> 4;
    const float* l = b.left + from;
    const float* r = b.right + from;
    for (int32_t k = 0; k < (lines < 8 ? lines : 8); ++k)
    {
        __builtin_prefetch(l + 16 * k);
        __builtin_prefetch(r + 16 * k);
    }
}

// Pads p .. p + N - 1 into lanes i .. i + N - 1 of group g: the fields
// that change only where something happens (a note, a step, a setting at
// the block start) or when the pad leaves the chain, kept in the group
// from run to run while they hold (see lanesRun). The fields that lie side
// by side in the pads' arrays go N at a time, the others pad by pad.
template <int N> void keptLanes(const MorvaDSP& e, lanes::LaneGroup& g, int i, int p)
{
    auto copy = [&](auto* to, const auto* from) { std::memcpy(to + i, from + p, N * sizeof *to); };
    copy(g.envSustain, e.envSustain);
    copy(g.envDecaySlope, e.envDecaySlope);
    copy(g.velocity, e.voiceVelocity);
    copy(g.gainCubed, e.volCubed);
    copy(g.dry, e.dryFade);
    const bool hostPlaying = e.hostPlaying;
    for (int k = 0; k < N; ++k)
    {
        const int q = p + k, j = i + k;
        const StereoBufferPair& b = e.playBuffers[q];
        g.left[j] = b.left;
        g.right[j] = b.right;
        g.rate[j] = (double)e.voiceRate[q];

        g.envMultiplier[j] = e.envCurveMultiplier[q][1];
        g.envFloor[j] = e.envCurveFloor[q][1];
        g.envInverse[j] = e.envCurveInverse[q][1];
        g.envOneMinusSustain[j] = 1.0 - e.envSustain[q];

        const LfoRecord& l = e.padLfo[q];
        g.lfoOn[j] = hostPlaying && l.active;
        g.lfoShape[j] = l.shape;
        g.lfoOffset[j] = l.phaseOffset;
        g.cyclesPerBeat[j] = l.cyclesPerBeat;
        g.phaseOrigin[j] = (double)l.phaseOrigin;
        g.songPosColumn[j] = nullptr; // (see runLanes)

        g.levelOn[j] = l.toLevel != 0.5f;
        g.levelShift[j] = cube(l.toLevel - 0.5f);
        g.panOn[j] = l.toPan != 0.5f;
        g.panBase[j] = e.padPan[q] + e.lane5Pan[q];
        g.panShift[j] = cube(2.f * (l.toPan - 0.5f));

        g.filterOn[j] = e.padFilterOn[q] != 0;
        g.filterMode[j] = e.padFilterMode[q];
    }
}

// The filter states of pads p .. p + N - 1 (low, band, high and notch of
// each pad's two filters) into lanes i .. i + N - 1 of group g; with SSE2
// four pads side by side at once.
template <int N> inline void statesIn(const MorvaDSP& e, lanes::LaneGroup& g, int i, int p)
{
    const StateVariableFilter* f = &e.padFilters[2 * p];
#if defined(MORVA_SSE2)
    if constexpr (N == 4)
    {
        static_assert(offsetof(StateVariableFilter, notch) ==
                      offsetof(StateVariableFilter, low) + 12);
        for (int c = 0; c < 2; ++c)
        {
            __m128 a = _mm_loadu_ps(&f[c].low), b = _mm_loadu_ps(&f[2 + c].low);
            __m128 d = _mm_loadu_ps(&f[4 + c].low), h = _mm_loadu_ps(&f[6 + c].low);
            _MM_TRANSPOSE4_PS(a, b, d, h);
            _mm_storeu_ps((c ? g.lowR : g.lowL) + i, a);
            _mm_storeu_ps((c ? g.bandR : g.bandL) + i, b);
            _mm_storeu_ps((c ? g.highR : g.highL) + i, d);
            _mm_storeu_ps((c ? g.notchR : g.notchL) + i, h);
        }
        return;
    }
#endif
    for (int k = 0; k < N; ++k)
    {
        const StateVariableFilter& fl = f[2 * k];
        const StateVariableFilter& fr = f[2 * k + 1];
        const int j = i + k;
        g.lowL[j] = fl.low, g.bandL[j] = fl.band, g.highL[j] = fl.high, g.notchL[j] = fl.notch;
        g.lowR[j] = fr.low, g.bandR[j] = fr.band, g.highR[j] = fr.high, g.notchR[j] = fr.notch;
    }
}

// And back, for the lanes whose filter is on.
template <int N> inline void statesOut(MorvaDSP& e, const lanes::LaneGroup& g, int i, int p)
{
    StateVariableFilter* f = &e.padFilters[2 * p];
#if defined(MORVA_SSE2)
    if constexpr (N == 4)
    {
        const __m128i off =
            _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i*)(g.filterOn + i)), _mm_setzero_si128());
        if (!_mm_movemask_epi8(off))
        {
            for (int c = 0; c < 2; ++c)
            {
                __m128 a = _mm_loadu_ps((c ? g.lowR : g.lowL) + i);
                __m128 b = _mm_loadu_ps((c ? g.bandR : g.bandL) + i);
                __m128 d = _mm_loadu_ps((c ? g.highR : g.highL) + i);
                __m128 h = _mm_loadu_ps((c ? g.notchR : g.notchL) + i);
                _MM_TRANSPOSE4_PS(a, b, d, h);
                _mm_storeu_ps(&f[c].low, a);
                _mm_storeu_ps(&f[2 + c].low, b);
                _mm_storeu_ps(&f[4 + c].low, d);
                _mm_storeu_ps(&f[6 + c].low, h);
            }
            return;
        }
    }
#endif
    for (int k = 0; k < N; ++k)
    {
        const int j = i + k;
        if (!g.filterOn[j]) continue;
        StateVariableFilter& fl = f[2 * k];
        StateVariableFilter& fr = f[2 * k + 1];
        fl.low = g.lowL[j], fl.band = g.bandL[j], fl.high = g.highL[j], fl.notch = g.notchL[j];
        fr.low = g.lowR[j], fr.band = g.bandR[j], fr.high = g.highR[j], fr.notch = g.notchR[j];
    }
}

// The same for the fields that the chain changes, that the control tick
// changes (the LFO steps, the filter coefficients, the settling of states
// that went non-finite), and those of the run itself: filled at every run.
template <int N> void runLanes(const MorvaDSP& e, Run& run, lanes::LaneGroup& g, int i, int p)
{
    auto copy = [&](auto* to, const auto* from) { std::memcpy(to + i, from + p, N * sizeof *to); };
    copy(g.pos, e.voicePosition);
    copy(g.envDecayLevel, e.envDecayLevel);
    copy(g.envLevel, e.envLevel);
    copy(g.vol, e.volSmoothed);
    copy(g.pan, e.panSmoothed);
    const int32_t decaying = e.linearEnvelopes != 0 ? 2 : 1;
    const bool lfoFrames = run.lfoFrom < run.frames;
#if defined(MORVA_SSE2)
    if constexpr (N == 4)
    {
        const __m128i decay = _mm_loadu_si128((const __m128i*)(e.envDecayLeft + p));
        _mm_storeu_si128(
            (__m128i*)(g.envStage + i),
            _mm_and_si128(_mm_cmpgt_epi32(decay, _mm_setzero_si128()), _mm_set1_epi32(decaying)));
    }
#endif
    for (int k = 0; k < N; ++k)
    {
        const int q = p + k, j = i + k;
        prefetchNextRun(e, q, run);

#if defined(MORVA_SSE2)
        if constexpr (N != 4)
#endif
            g.envStage[j] = e.envDecayLeft[q] > 0 ? decaying : 0;
        g.envProduct[j] = e.envCurveProduct[q][1];

        const LfoRecord& l = e.padLfo[q];
        g.lfoOut[j] = l.output;
        g.lfoPhase[j] = l.phase;
        // A pad with steps: its own song positions, as the quiet frames gave
        // them (the others' stay null, from keptLanes).
        if (run.stepLanes)
            g.songPosColumn[j] = g.lfoOn[j] && e.padHasSteps[q] && lfoFrames
                                     ? &run.songPos[run.lfoFrom][q]
                                     : nullptr;

        const StateVariableFilter& fl = e.padFilters[2 * q];
        g.f[j] = fl.f;
        g.damping[j] = fl.damping;
        g.drive[j] = fl.drive;

        if (run.laneDirect)
        {
            const int32_t c = pairOf(e.outputPair[q]);
            g.outL[j] = run.acc[c];
            g.outR[j] = run.acc[c + 1];
        }
        else
        {
            g.outL[j] = run.laneOut[q][0];
            g.outR[j] = run.laneOut[q][1];
        }
    }
    statesIn<N>(e, g, i, p);
}

void silentLane(Run& run, lanes::LaneGroup& g, int i)
{
    g.left[i] = g.right[i] = kSilence;
    g.pos[i] = 1.5;
    g.rate[i] = 0.0;
    g.envStage[i] = 0;
    g.envProduct[i] = g.envMultiplier[i] = g.envFloor[i] = g.envInverse[i] = 0.0;
    g.envOneMinusSustain[i] = 0.0;
    g.envSustain[i] = g.envDecayLevel[i] = g.envDecaySlope[i] = g.envLevel[i] = 0.f;
    g.velocity[i] = 0.f;
    g.lfoOn[i] = 0;
    g.lfoShape[i] = 6;
    g.lfoPhase[i] = g.lfoOffset[i] = g.cyclesPerBeat[i] = 0.f;
    g.songPosColumn[i] = nullptr;
    g.phaseOrigin[i] = 0.0;
    g.lfoOut[i] = 0.5f;
    g.levelOn[i] = g.panOn[i] = 0;
    g.gainCubed[i] = g.levelShift[i] = g.vol[i] = 0.f;
    g.panBase[i] = g.panShift[i] = g.pan[i] = 0.5f;
    // (Filtered in the group's first mode, from silence: it stays silent,
    // and the group can run its filters in that mode alone.)
    g.filterOn[i] = 1;
    g.filterMode[i] = i > 0 ? g.filterMode[0] : 1;
    g.f[i] = g.damping[i] = g.drive[i] = 0.f;
    g.lowL[i] = g.bandL[i] = g.highL[i] = g.notchL[i] = 0.f;
    g.lowR[i] = g.bandR[i] = g.highR[i] = g.notchR[i] = 0.f;
    g.dry[i] = 0.f;
    g.outL[i] = run.laneSink[0];
    g.outR[i] = run.laneSink[1];
}

// What the chain changed, back into pads p .. p + N - 1 from lanes i ..
// i + N - 1 (the fields side by side in the pads' arrays N at a time).
template <int N>
void storeLanes(MorvaDSP& e, const Run& run, const lanes::LaneGroup& g, int i, int p)
{
    auto copy = [&](auto* to, const auto* from) { std::memcpy(to + p, from + i, N * sizeof *to); };
    copy(e.voicePosition, g.pos);
    copy(e.envLevel, g.envLevel);
    copy(e.volSmoothed, g.vol);
    copy(e.panSmoothed, g.pan);
    const bool lfoFrames = run.lfoFrom < run.frames;
#if defined(MORVA_SSE2)
    if constexpr (N == 4)
    {
        // The envelope's countdown (the decay's where it runs, else the
        // hold's), and the decay's state where it runs.
        const __m128i decay = _mm_loadu_si128((const __m128i*)(e.envDecayLeft + p));
        const __m128i hold = _mm_loadu_si128((const __m128i*)(e.envHoldLeft + p));
        const __m128i decaying = _mm_cmpgt_epi32(decay, _mm_setzero_si128());
        const __m128i frames = _mm_set1_epi32(run.frames);
        _mm_storeu_si128((__m128i*)(e.envDecayLeft + p),
                         _mm_sub_epi32(decay, _mm_and_si128(decaying, frames)));
        _mm_storeu_si128((__m128i*)(e.envHoldLeft + p),
                         _mm_sub_epi32(hold, _mm_andnot_si128(decaying, frames)));
        if (const int m = _mm_movemask_ps(_mm_castsi128_ps(decaying)))
            for (int k = 0; k < 4; ++k)
                if ((m >> k) & 1)
                {
                    e.envCurveProduct[p + k][1] = g.envProduct[i + k];
                    e.envDecayLevel[p + k] = g.envDecayLevel[i + k];
                }
    }
#endif
    for (int k = 0; k < N; ++k)
    {
        const int q = p + k, j = i + k;
#if defined(MORVA_SSE2)
        if constexpr (N != 4)
#endif
        {
            if (e.envDecayLeft[q] > 0)
            {
                e.envDecayLeft[q] -= run.frames;
                e.envCurveProduct[q][1] = g.envProduct[j];
                e.envDecayLevel[q] = g.envDecayLevel[j];
            }
            else
                e.envHoldLeft[q] -= run.frames;
        }
        if (g.lfoOn[j] && lfoFrames)
        {
            e.padLfo[q].phase = g.lfoPhase[j];
            e.padLfo[q].output = g.lfoOut[j];
        }
    }
    statesOut<N>(e, g, i, p);
}

// The lanes of the run's groups (see lanesRun), one stretch of side by side
// pads after the other: four in one group that lie side by side in the
// pads' arrays too (their fields go to and from the lanes four at a time),
// else one.
void planLanes(Run& run, uint32_t chosen, int width)
{
    int pads[kNumPads];
    int count = 0;
    for (uint32_t m = chosen; m; m &= m - 1)
        pads[count++] = pads::lowest(m);
    int n = 0;
    for (int at = 0; at < count; ++n)
    {
        const bool four = at % 4 == 0 && at + 4 <= count && pads[at + 3] == pads[at] + 3;
        run.spans[n] = {(uint8_t)(at / width), (uint8_t)(at % width), (uint8_t)pads[at], four};
        at += four ? 4 : 1;
    }
    run.spanCount = n;
    run.laneCount = count;
}

// The fields of one group that are the same for each of its runs (see
// runLanes for those filled at every run).
void groupRun(const MorvaDSP& e, const Run& run, lanes::LaneGroup& g)
{
    g.frames = run.frames;
    g.lfoFrom = run.lfoFrom;
    g.sinTable = e.sinTable;
    g.cosTable = e.cosTable;
    g.masterGain = e.masterGain;
    g.songPos = run.lfoSongPos;
    g.beatsPerSample = e.beatsPerSample;
    g.songPosStride = kNumPads;
    g.add = run.laneDirect;
}

// The pads that play plainly, in groups of the chain's width. The groups
// keep the fields of keptLanes from one run to the next while the same
// pads play plainly and nothing happens at the full frames between (the
// block's first run fills them all).
void lanesRun(MorvaDSP& e, Run& run)
{
    const bool wide = run.wide;
    const int width = wide ? 8 : 4;
    // Every pad that the run hears in the chain: it adds them into their
    // outputs itself, in their order (else each into its own arrays, and
    // the mix adds them among the others).
    const uint32_t chosen = pads::with(run.lane);
    run.laneDirect = (run.live & pads::with(e.padHasSample)) == chosen;
    if (!chosen)
    {
        run.lanesKept = false;
        return;
    }
    const uint32_t lanes = chosen | (wide ? 1u << 16 : 0u);
    const bool kept = run.lanesKept && run.keptLanes == lanes;
    if (!kept)
    {
        planLanes(run, chosen, width);
        run.stepLanes = chosen & pads::with(e.padHasSteps);
    }
    lanes::LaneGroup* groups = reinterpret_cast<lanes::LaneGroup*>(run.laneGroups);
    const int count = run.laneCount, groupCount = (count + width - 1) / width;
    for (int j = 0; j < groupCount; ++j)
    {
        if (!kept)
        {
#if !defined(NDEBUG)
            // (Cleared first, so that a group filled at once and one kept
            // from run to run compare alike.)
            std::memset(run.laneGroups[j], 0, sizeof run.laneGroups[j]);
#endif
            new (run.laneGroups[j]) lanes::LaneGroup;
        }
        groupRun(e, run, groups[j]);
    }
    for (int k = 0; k < run.spanCount; ++k)
    {
        const LaneSpan s = run.spans[k];
        lanes::LaneGroup& g = groups[s.group];
        if (s.four)
        {
            if (!kept) keptLanes<4>(e, g, s.lane, s.pad);
            runLanes<4>(e, run, g, s.lane, s.pad);
        }
        else
        {
            if (!kept) keptLanes<1>(e, g, s.lane, s.pad);
            runLanes<1>(e, run, g, s.lane, s.pad);
        }
    }
    for (int at = count; at < groupCount * width; ++at)
        silentLane(run, groups[at / width], at % width);
#if !defined(NDEBUG)
    // A kept group holds what filling it at once gives.
    if (kept)
        for (int j = 0; j < groupCount; ++j)
        {
            lanes::LaneGroup& whole = *reinterpret_cast<lanes::LaneGroup*>(run.laneCheck);
            std::memset(run.laneCheck, 0, sizeof run.laneCheck);
            groupRun(e, run, whole);
            for (int k = 0; k < run.spanCount; ++k)
                for (int i = 0; i < (run.spans[k].four ? 4 : 1); ++i)
                    if (run.spans[k].group == j)
                    {
                        keptLanes<1>(e, whole, run.spans[k].lane + i, run.spans[k].pad + i);
                        runLanes<1>(e, run, whole, run.spans[k].lane + i, run.spans[k].pad + i);
                    }
            for (int at = count; at < groupCount * width; ++at)
                if (at / width == j) silentLane(run, whole, at % width);
            assert(std::memcmp(&whole, &groups[j], sizeof whole) == 0);
        }
#endif
    run.keptLanes = lanes;
    run.lanesKept = true;
    if (wide)
        lanes::runWideGroups(groups, groupCount);
    else
        lanes::runNarrowGroups(groups, groupCount);
    for (int k = 0; k < run.spanCount; ++k)
    {
        const LaneSpan s = run.spans[k];
        if (s.four)
            storeLanes<4>(e, run, groups[s.group], s.lane, s.pad);
        else
            storeLanes<1>(e, run, groups[s.group], s.lane, s.pad);
    }
}

// What a pad of the fused chain adds to its output pair.
void laneOutput(MorvaDSP& e, Run& run, int p)
{
    const int32_t c = pairOf(e.outputPair[p]);
    float* outL = run.acc[c];
    float* outR = run.acc[c + 1];
    const float* l = run.laneOut[p][0];
    const float* r = run.laneOut[p][1];
    int32_t k = 0;
    for (; k + 4 <= run.frames; k += 4)
    {
        v4f a, b, x, y;
        std::memcpy(&a, outL + k, 16);
        std::memcpy(&b, outR + k, 16);
        std::memcpy(&x, l + k, 16);
        std::memcpy(&y, r + k, 16);
        a += x;
        b += y;
        std::memcpy(outL + k, &a, 16);
        std::memcpy(outR + k, &b, 16);
    }
    for (; k < run.frames; ++k)
    {
        outL[k] += l[k];
        outR[k] += r[k];
    }
}

// All pads over the run into run.acc.
void padsRun(MorvaDSP& e, Run& run)
{
    planRun(e, run);
    if (!run.live)
    {
        run.lanesKept = false;
        return;
    }
    lanesRun(e, run);
    const int key = e.dynamicsKeyPad;
    const bool keyPad = key >= 0 && key < kNumPads;
    if (keyPad || (run.live & ~pads::with(run.lane)))
    {
        // The stages, for the pads that the fused chain does not take.
        FilterBank bank;
        bank.load(e.padFilters);
        if (keyPad)
            keyPadRun(e, run, bank, key);
        else if (key >= 0)
            for (int32_t k = 0; k < run.frames; ++k)
                run.gainBefore[k] = e.dynGain;

        bool take[kNumPads];
        for (int p = 0; p < kNumPads; ++p)
        {
            take[p] = false;
            if (run.skip[p] || run.lane[p])
                run.filterRun.i[2 * p] = run.filterRun.i[2 * p + 1] = 0;
            else if (!(keyPad && p == key))
                take[p] = voicePhase(e, run, p, 0, run.frames);
        }
        levelAndPan(e, run, take, key, 0, run.frames);
        filterRun(run, bank);
        bank.store(e.padFilters);
    }
    // 6. (Without a key pad the follower does not move.)
    if (!keyPad) e.dynFollower = e.dynFollower < 1e-10f ? 0.f : e.dynFollower;

    // (With every pad of the run in the chain, the chain wrote the outputs.)
    if (!run.laneDirect)
        for (uint32_t m = run.live; m; m &= m - 1)
        {
            const int p = pads::lowest(m);
            if (run.lane[p])
                laneOutput(e, run, p);
            else if (e.padHasSample[p])
                outputRun(e, run, p);
        }
}

// Where the runs write the outputs: straight into those of the host's
// buffers that share none of the block's frames with another output (hosts
// point several outputs at one buffer, or at overlapping ones); the others
// into the run's accStore, copied into the host's buffers (where it has
// one) after the run, output after output.
void planOutputs(MorvaDSP::OutputPlan& o, float* const* out, int32_t frames, Run& run)
{
    const uintptr_t bytes = sizeof(float) * (size_t)frames;
    uint32_t own = 0;
    for (int c = 0; c < 16; ++c)
        own |= (uint32_t)(out[c] != nullptr) << c;
    for (int c = 0; c < 16; ++c)
        for (int d = c + 1; d < 16; ++d)
        {
            const uintptr_t a = (uintptr_t)out[c], b = (uintptr_t)out[d];
            if (out[c] && out[d] && a < b + bytes && b < a + bytes) own &= ~(1u << c | 1u << d);
        }
    o.throughRun = ~own & 0xFFFFu;
    o.copied = 0;
    for (int c = 0; c < 16; ++c)
    {
        const bool straight = (own >> c) & 1u;
        o.base[c] = (uintptr_t)(straight ? out[c] : run.accStore[c]);
        o.mask[c] = straight ? ~(uintptr_t)0 : 0; // (moves on with the run's first frame)
        o.copied |= (uint32_t)(!straight && out[c]) << c;
        o.seen[c] = out[c];
    }
    o.frames = frames;
}

} // namespace

void MorvaDSP::renderBlock(float** outputs, int32_t frames)
{
    if (frames <= 0) return;
    if (outputs)
        for (int c = 0; c < 16; ++c)
            if (outputs[c]) std::memset(outputs[c], 0, sizeof(float) * (size_t)frames);
    renderCleared(outputs, frames);
}

void MorvaDSP::renderCleared(float** outputs, int32_t frames)
{
    if (frames <= 0) return;
    [[maybe_unused]] const voice::DenormalsOff denormalsOff;
    float* out[16];
    for (int c = 0; c < 16; ++c)
        out[c] = outputs ? outputs[c] : nullptr;

    static_assert(sizeof(Run) <= kRenderScratchBytes && alignof(Run) <= 16);
    Run& run = *new (renderScratch) Run; // a plain record: nothing to construct or destroy
    run.lanesKept = run.plainTaken = false;
    // (Worked out again only when the host's buffers change.)
    if (frames > outputPlan.frames || std::memcmp(out, outputPlan.seen, sizeof out) != 0)
        planOutputs(outputPlan, out, frames, run);
    run.outputs = &outputPlan;
    // The LFOs that run, and those of them that draw random values (for
    // the block: no change that the block itself makes switches an LFO on
    // or off, or changes its shape).
    takeLfoTickLanes(true);
    run.randomLfos = lfoTickLanes.random;
    // The sequencer's quiet cache lives on from run to run while nothing
    // happens at the full frames (see fullFrame): what it holds (the pads
    // with steps, their last steps and offsets, the swing, the tempo) the
    // pads' rendering leaves as it is.
    MorvaDSP::QuietTickCache tick;
    // No pad took part in the last run, and nothing has happened since that
    // could bring one back: a pad leaves its rest only by a note, a step, a
    // countdown or a parameter set (at a block start, or by a note), all of
    // which make a frame eventful, and a pad without a sample only by a load
    // (between blocks).
    bool stillAtRest = false;
    int32_t done = 0;
    while (done < frames)
    {
        const int32_t room = frames - done < kMaxRun ? frames - done : kMaxRun;

        // The run's first frame, in full unless it is quiet.
        float clk = 0.f;
        run.lfoSongPos = songPosition;
        if (quietFrame(*this, nextNoteFrame(*this), tick, run.songPos[0], clk))
            run.lfoFrom = 0;
        else
        {
            // (The tick steps every LFO, or the transport stands.)
            const bool eventless = fullFrame(*this, clk);
            if (eventless && tick.valid)
                ++tick.now; // the cache's positions moved on by the frame
            else if (!eventless)
            {
                tick.valid = false; // anything may have changed
                takeLfoTickLanes();
                run.lanesKept = run.plainTaken = false;
            }
            else
                tick.valid = false;
            stillAtRest = stillAtRest && eventless;
            run.lfoFrom = 1;
            run.lfoSongPos = songPosition;
        }
        // (A cycle wrap ends the run: the song position jumps.)
        bool wrapped = hostPlaying && run.lfoFrom == 0 && !tick.valid;
        run.click[0] = clk;
        const bool anyClick = clk != 0.f || clickCountdown > 0;
        // (While every pad stays at rest, the last run's choice holds.)
        const bool songPositions = !stillAtRest && choosePads(*this, run, room);
        stillAtRest = run.live == 0;

        // The quiet frames after it.
        int32_t n = 1;
        if (!framesOneByOne(*this, run))
        {
            const int32_t nextNote = nextNoteFrame(*this);
            // (After a quiet first frame, or a full one at which nothing
            // happened with the cache kept, the frames that are surely quiet
            // come first.)
            bool afterQuiet = tick.valid;
            // A run in which no pad takes part and no click sounds writes
            // nothing to the outputs: while the ticks are idle it may go on
            // past the control period, as far as the frames stay quiet (its
            // rows of positions and clicks, which nothing reads, stop at the
            // last).
            const bool unbounded = run.live == 0 && !anyClick && !songPositions && idleTick(*this);
            const int32_t reach = unbounded ? frames - done : room;
            while (n < reach && !wrapped)
            {
                if (!afterQuiet)
                {
                    const int32_t row = n < kMaxRun ? n : kMaxRun - 1;
                    clk = 0.f;
                    if (!quietFrame(*this, nextNote, tick, run.songPos[row], clk)) break;
                    run.click[row] = clk;
                    ++n;
                    if (hostPlaying && !tick.valid) break; // a cycle wrap
                }
                afterQuiet = false;
                n += surelyQuietFrames(*this, nextNote, tick, reach - n,
                                       songPositions ? run.songPos + n : nullptr,
                                       anyClick ? run.click + n : nullptr);
                wrapped = hostPlaying && !tick.valid;
            }
        }
        run.frames = n;
        run.at = done;
        run.anyClick = anyClick;

        // 5. and 6. The pads. (A run longer than the control period has
        // nothing to render or write.)
        assert(n <= kMaxRun || (!run.live && !run.anyClick));
        padsRun(*this, run);
        assert(n <= kMaxRun || !run.usedMask);

        for (uint32_t m = run.usedMask & outputPlan.copied; m; m &= m - 1)
        {
            const int c = pads::lowest(m);
            std::memcpy(out[c] + done, run.acc[c], sizeof(float) * (size_t)n);
        }
        done += n;
    }
}
