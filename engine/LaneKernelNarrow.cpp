// The fused per-frame chain on four lanes with SSE2: the 32-bit Windows
// build and x86 processors without AVX2. The operations of each lane are
// those of the eight-lane chain (LaneKernelBody.inc) and of the render
// loop's stages, in the same order, so all three give the same bits; they
// are written out here in the processor's own operations, with what does
// not change from frame to frame done once for the run:
//   - the envelope's gain when every lane holds its sustain;
//   - the pan gains, looked up again only when a lane's table index moves
//     (it stands still while the pan does);
//   - the volume smoother, skipped while every lane sits on its target;
//   - the choice of LFO shape, level routing and filter output, made once
//     for a group whose lanes all agree (built on its own for that case).
#include "engine/LaneKernel.h"
#include "engine/PanLaw.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <type_traits>

namespace
{

using morva::lanes::kMaxFrames;
using morva::lanes::LaneGroup;

inline __m128 pick(__m128 mask, __m128 yes, __m128 no)
{
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}
inline __m128i pickInt(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}
inline __m128d pickDouble(__m128d mask, __m128d yes, __m128d no)
{
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}
inline bool anyLane(__m128 m)
{
    return _mm_movemask_ps(m) != 0;
}
inline bool allLanes(__m128 m)
{
    return _mm_movemask_ps(m) == 15;
}
inline __m128 magnitude(__m128 x)
{
    return _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
}
inline __m128 truthOf(__m128i m)
{
    return _mm_castsi128_ps(m);
}
// Lane masks from four 32-bit words (set where the word is not 0, or
// where it equals a value).
inline __m128 setWhere(const int32_t* w)
{
    const __m128i v = _mm_loadu_si128((const __m128i*)w);
    return _mm_andnot_ps(truthOf(_mm_cmpeq_epi32(v, _mm_setzero_si128())),
                         truthOf(_mm_set1_epi32(-1)));
}
inline __m128 equalTo(const int32_t* w, int32_t value)
{
    return truthOf(_mm_cmpeq_epi32(_mm_loadu_si128((const __m128i*)w), _mm_set1_epi32(value)));
}
// Lanes 0, 1 of the first and second vector of doubles as two masks of
// 64 bits each.
inline __m128d wideMaskLow(__m128 m)
{
    return _mm_castps_pd(_mm_unpacklo_ps(m, m));
}
inline __m128d wideMaskHigh(__m128 m)
{
    return _mm_castps_pd(_mm_unpackhi_ps(m, m));
}
inline __m128 floatsOf(__m128d a, __m128d b)
{
    return _mm_movelh_ps(_mm_cvtpd_ps(a), _mm_cvtpd_ps(b));
}

// One step of the one-pole smoother for targets between 0 and 1, without
// the test that keeps a lane on its target there: from a value on its
// target the step lands within 1e-5 of it, and so on it. (Only the sign of
// a zero value can come out otherwise.)
inline __m128 smoothUnit(__m128 v, __m128 target, float keep)
{
    const __m128 n =
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(keep), v), _mm_mul_ps(_mm_set1_ps(1.f - keep), target));
    return pick(_mm_cmplt_ps(magnitude(_mm_sub_ps(n, target)), _mm_set1_ps(0.00001f)), target, n);
}

// One step of the one-pole smoother; a lane on its target stays there.
inline __m128 smooth(__m128 v, __m128 target, float keep)
{
    __m128 n =
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(keep), v), _mm_mul_ps(_mm_set1_ps(1.f - keep), target));
    n = pick(_mm_cmplt_ps(magnitude(_mm_sub_ps(n, target)), _mm_set1_ps(0.00001f)), target, n);
    return pick(_mm_cmpeq_ps(v, target), v, n);
}

// Between 0 and 1 (NaN gives 0).
inline __m128 clamp01(__m128 a)
{
    const __m128 nonNegative = _mm_and_ps(a, _mm_cmpge_ps(a, _mm_setzero_ps()));
    return _mm_min_ps(_mm_set1_ps(1.f), nonNegative);
}

// table[index] lane by lane.
inline __m128 lookup(const float* table, __m128i index)
{
    alignas(16) uint32_t i[4]; // (never negative)
    _mm_store_si128((__m128i*)i, index);
    const __m128 a = _mm_unpacklo_ps(_mm_load_ss(table + i[0]), _mm_load_ss(table + i[1]));
    const __m128 b = _mm_unpacklo_ps(_mm_load_ss(table + i[2]), _mm_load_ss(table + i[3]));
    return _mm_movelh_ps(a, b);
}

// The index into a table of 65536 entries for a phase h (0 for NaN).
inline __m128i tableIndex(__m128 h)
{
    const __m128 at = _mm_mul_ps(h, _mm_set1_ps(65535.f));
    const __m128i index =
        _mm_and_si128(_mm_cvttps_epi32(at), _mm_castps_si128(_mm_cmpge_ps(at, _mm_setzero_ps())));
    return pickInt(_mm_castps_si128(_mm_cmpge_ps(at, _mm_set1_ps(65535.f))), _mm_set1_epi32(65535),
                   index);
}

// Four rows (lane i: its samples at index - 1 .. index + 2) into four
// columns.
inline void transpose(__m128 q0, __m128 q1, __m128 q2, __m128 q3, __m128& s0, __m128& s1,
                      __m128& s2, __m128& s3)
{
    const __m128 t0 = _mm_unpacklo_ps(q0, q1), t1 = _mm_unpacklo_ps(q2, q3);
    const __m128 t2 = _mm_unpackhi_ps(q0, q1), t3 = _mm_unpackhi_ps(q2, q3);
    s0 = _mm_movelh_ps(t0, t1);
    s1 = _mm_movehl_ps(t1, t0);
    s2 = _mm_movelh_ps(t2, t3);
    s3 = _mm_movehl_ps(t3, t2);
}

// The 4-point interpolation between the four columns, weights of t: a, b,
// c and -d. (The last column's product is subtracted: the same bits as
// adding that of the negated weight, without the negation.)
struct Weights
{
    __m128 a, b, c, d;
    Weights() = default;
    explicit Weights(__m128 t)
    {
        const __m128 one = _mm_set1_ps(1.f), two = _mm_set1_ps(2.f), three = _mm_set1_ps(3.f);
        const __m128 h = _mm_mul_ps(_mm_set1_ps(0.5f), t);
        const __m128 g = _mm_mul_ps(h, t);
        const __m128 q = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(g, t), _mm_sub_ps(one, t)),
                                    _mm_sub_ps(three, _mm_mul_ps(two, t)));
        const __m128 q3 = _mm_mul_ps(three, q);
        a = _mm_add_ps(_mm_sub_ps(g, h), q);
        b = _mm_sub_ps(_mm_sub_ps(one, _mm_mul_ps(two, g)), q3);
        c = _mm_add_ps(_mm_add_ps(h, g), q3);
        d = q;
    }
    __m128 sum(__m128 s0, __m128 s1, __m128 s2, __m128 s3) const
    {
        return _mm_add_ps(_mm_sub_ps(_mm_mul_ps(a, s0), _mm_mul_ps(d, s3)),
                          _mm_add_ps(_mm_mul_ps(b, s1), _mm_mul_ps(c, s2)));
    }
};

// Two ticks of a state-variable filter with the same input x (already
// between -0.9999 and 0.9999), k = damping + f and m = f k: filterTwoTicks
// (FilterTick.h) in the processor's own operations. hi and no receive the
// last tick's high-pass and notch outputs when asked for (High, Notch).
template <bool High, bool Notch>
[[gnu::always_inline]] inline void filterTicks(__m128 x, __m128 fc, __m128 dm, __m128 dr, __m128 k,
                                               __m128 m, __m128& lo, __m128& ba, __m128& hi,
                                               __m128& no)
{
    const __m128 tiny = _mm_set1_ps(1e-18f);
    for (int tick = 0; tick < 2; ++tick)
    {
        const __m128 xl = _mm_sub_ps(x, lo);
        if (High && tick == 1) hi = _mm_sub_ps(xl, _mm_mul_ps(k, ba));
        if (Notch && tick == 1) no = _mm_sub_ps(x, _mm_mul_ps(dm, ba));
        const __m128 u = _mm_mul_ps(fc, xl);
        lo = _mm_add_ps(lo, _mm_mul_ps(fc, ba));
        const __m128 cubic = _mm_mul_ps(_mm_mul_ps(ba, ba), _mm_mul_ps(dr, ba));
        ba = _mm_sub_ps(
            _mm_add_ps(_mm_sub_ps(_mm_sub_ps(_mm_add_ps(ba, u), _mm_mul_ps(m, ba)), cubic), tiny),
            tiny);
    }
}

// A filter's input between -0.9999 and 0.9999 (NaN stays NaN).
inline __m128 clampInput(__m128 x)
{
    return _mm_max_ps(_mm_set1_ps(-0.9999f), _mm_min_ps(_mm_set1_ps(0.9999f), x));
}

// The memory lines that each lane's reads of the run fall in (at most
// eight a channel), asked of the processor ahead while the gains are
// worked out: lines asked for earlier, when the lanes were filled, are
// often gone again from the nearest cache by the time of the reads.
// (Inlined by force: GCC takes a function that only prefetches for one
// without effects and drops the calls to it.)
[[gnu::always_inline]] inline void prefetchReads(const LaneGroup& g, int32_t frames)
{
    for (int i = 0; i < 4; ++i)
    {
        const int32_t from = (int32_t)g.pos[i] - 1;
        const int32_t to = (int32_t)(g.pos[i] + g.rate[i] * frames) + 3;
        for (int32_t j = from < 0 ? 0 : from, k = 0; j < to && k < 8; j += 16, ++k)
        {
            __builtin_prefetch(g.left[i] + j);
            __builtin_prefetch(g.right[i] + j);
        }
    }
}

// What the passes hand on, frame by frame: the envelope's gain and the LFO
// (for the smoothing), the pan gains (for the reads), the filters' inputs
// and the output gain (for the filters and the output).
// (And the voices' steps for the reads: each frame's indices and
// fractions, then the weights in the place of the fractions.)
struct Frames4
{
    __m128 gain[kMaxFrames], lfo[kMaxFrames];
    __m128 panLeft[kMaxFrames], panRight[kMaxFrames];
    __m128 l[kMaxFrames], r[kMaxFrames], gv[kMaxFrames];
    struct Step
    {
        Weights w;
        alignas(16) uint32_t idx[4]; // (the positions are positive)
    } steps[kMaxFrames];
};

// The voices' positions, frame by frame, into the steps: the smoothing
// pass works them out beside its own chain, which leaves the processor
// time to spare. (The fraction waits in the place of the first weight.)
struct Positions
{
    __m128d posA, posB, rateA, rateB; // lanes 0, 1 and lanes 2, 3

    explicit Positions(const LaneGroup& g)
    {
        posA = _mm_loadu_pd(g.pos), posB = _mm_loadu_pd(g.pos + 2);
        rateA = _mm_loadu_pd(g.rate), rateB = _mm_loadu_pd(g.rate + 2);
    }
    void store(LaneGroup& g) const
    {
        _mm_storeu_pd(g.pos, posA);
        _mm_storeu_pd(g.pos + 2, posB);
    }
    [[gnu::always_inline]] inline void frame(Frames4& f, int32_t k)
    {
        posA = _mm_add_pd(posA, rateA);
        posB = _mm_add_pd(posB, rateB);
        const __m128i idxA = _mm_cvttpd_epi32(posA), idxB = _mm_cvttpd_epi32(posB);
        f.steps[k].w.a = floatsOf(_mm_sub_pd(posA, _mm_cvtepi32_pd(idxA)),
                                  _mm_sub_pd(posB, _mm_cvtepi32_pd(idxB)));
        _mm_store_si128((__m128i*)f.steps[k].idx, _mm_unpacklo_epi64(idxA, idxB));
    }
};

// The output of LFO shape 0 (ramp down), 1 (triangle), 4 (square) or 2, 3
// (from table) at the phase h.
[[gnu::always_inline]] inline __m128 shapeAt(int shape, __m128 h, const float* table)
{
    const __m128 half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.f), two = _mm_set1_ps(2.f);
    if (shape == 1) return magnitude(_mm_sub_ps(_mm_mul_ps(two, h), one)); // |2h - 1|
    if (shape == 0) return _mm_sub_ps(one, h);
    if (shape == 4) return _mm_and_ps(_mm_cmple_ps(h, half), one);
    return lookup(table, tableIndex(h));
}

// Whether a group's every lane holds its sustain for the run.
inline bool heldGroup(const LaneGroup& g)
{
    return !anyLane(_mm_or_ps(equalTo(g.envStage, 1), equalTo(g.envStage, 2)));
}

// The first pass: the envelope and the LFO. Steady: a group whose every
// lane holds its sustain and runs its LFO with one shape on its pan (not
// on its level) from the song position alone; the others take every case
// lane by lane.
template <bool Steady, bool LastOnly = false> void envelopeAndLfo(LaneGroup& g, Frames4& f)
{
    const int32_t frames = g.frames < kMaxFrames ? g.frames : kMaxFrames;
    const int32_t lfoFrom = g.lfoFrom;
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.f),
                 two = _mm_set1_ps(2.f);

    const double* column[4];
    bool anyColumn = false;
    for (int i = 0; i < 4; ++i)
    {
        column[i] = g.songPosColumn[i];
        anyColumn |= column[i] != nullptr;
    }
    const int32_t columnStride = g.songPosStride;
    prefetchReads(g, frames);

    // Envelope.
    const __m128 curved = equalTo(g.envStage, 1), linear = equalTo(g.envStage, 2);
    const bool anyCurved = anyLane(curved), anyLinear = anyLane(linear);
    const __m128d curvedA = wideMaskLow(curved), curvedB = wideMaskHigh(curved);
    __m128d productA = _mm_loadu_pd(g.envProduct), productB = _mm_loadu_pd(g.envProduct + 2);
    const __m128d multiplierA = _mm_loadu_pd(g.envMultiplier),
                  multiplierB = _mm_loadu_pd(g.envMultiplier + 2);
    const __m128d floorA = _mm_loadu_pd(g.envFloor), floorB = _mm_loadu_pd(g.envFloor + 2);
    const __m128d inverseA = _mm_loadu_pd(g.envInverse), inverseB = _mm_loadu_pd(g.envInverse + 2);
    const __m128d restA = _mm_loadu_pd(g.envOneMinusSustain),
                  restB = _mm_loadu_pd(g.envOneMinusSustain + 2);
    const __m128 sustain = _mm_loadu_ps(g.envSustain), slope = _mm_loadu_ps(g.envDecaySlope);
    const __m128d sustainA = _mm_cvtps_pd(sustain),
                  sustainB = _mm_cvtps_pd(_mm_movehl_ps(sustain, sustain));
    __m128 decayLevel = _mm_loadu_ps(g.envDecayLevel);
    __m128 level = _mm_loadu_ps(g.envLevel);
    const __m128 velocity = _mm_loadu_ps(g.velocity);
    const __m128 staged = _mm_or_ps(curved, linear);
    const bool held = Steady || (!anyCurved && !anyLinear);
    if (held && frames > 0) level = sustain;

    // LFO.
    const __m128 lfoOn = setWhere(g.lfoOn);
    const bool anyLfo = Steady || anyLane(lfoOn), allLfo = Steady || allLanes(lfoOn);
    __m128 phase = _mm_loadu_ps(g.lfoPhase);
    const __m128 phaseOffset = _mm_loadu_ps(g.lfoOffset),
                 cyclesPerBeat = _mm_loadu_ps(g.cyclesPerBeat);
    const __m128d originA = _mm_loadu_pd(g.phaseOrigin), originB = _mm_loadu_pd(g.phaseOrigin + 2);
    double songPos = g.songPos;
    const double beatsPerSample = g.beatsPerSample;
    __m128 lfoOut = _mm_loadu_ps(g.lfoOut);
    const __m128 isRamp = _mm_and_ps(equalTo(g.lfoShape, 0), lfoOn),
                 isTriangle = _mm_and_ps(equalTo(g.lfoShape, 1), lfoOn),
                 isSine = _mm_and_ps(equalTo(g.lfoShape, 2), lfoOn),
                 isCosine = _mm_and_ps(equalTo(g.lfoShape, 3), lfoOn),
                 isSquare = _mm_and_ps(equalTo(g.lfoShape, 4), lfoOn);
    const bool allTriangle = allLanes(isTriangle), anyRamp = anyLane(isRamp),
               anyTriangle = anyLane(isTriangle), anySquare = anyLane(isSquare),
               anyTable = anyLane(_mm_or_ps(isSine, isCosine));
    const int32_t steadyShape = g.lfoShape[0];
    const float* sinTable = g.sinTable;
    const float* cosTable = g.cosTable;

    for (int32_t k = 0; k < frames; ++k)
    {
        // Envelope level times velocity.
        if (!held)
        {
            if (anyCurved)
            {
                productA = pickDouble(curvedA, _mm_mul_pd(productA, multiplierA), productA);
                productB = pickDouble(curvedB, _mm_mul_pd(productB, multiplierB), productB);
                const __m128d lvA =
                    _mm_add_pd(sustainA, _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(productA, floorA), restA),
                                                    inverseA));
                const __m128d lvB =
                    _mm_add_pd(sustainB, _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(productB, floorB), restB),
                                                    inverseB));
                decayLevel = pick(curved, floatsOf(lvA, lvB), decayLevel);
            }
            if (anyLinear) decayLevel = pick(linear, _mm_add_ps(decayLevel, slope), decayLevel);
            level = pick(staged, decayLevel, sustain);
            f.gain[k] = _mm_mul_ps(level, velocity);
        }

        // LFO: the phase from the pad's song position.
        if (anyLfo && k >= lfoFrom)
        {
            if (k > lfoFrom) songPos += beatsPerSample;
            if (LastOnly && k + 1 < frames)
            {
                f.lfo[k] = lfoOut;
                continue;
            }
            __m128d padA = _mm_set1_pd(songPos), padB = padA;
            if (!Steady && anyColumn)
            {
                alignas(16) double at4[4] = {songPos, songPos, songPos, songPos};
                for (int i = 0; i < 4; ++i)
                    if (column[i]) at4[i] = column[i][(k - lfoFrom) * columnStride];
                padA = _mm_load_pd(at4);
                padB = _mm_load_pd(at4 + 2);
            }
            const __m128 x =
                magnitude(floatsOf(_mm_sub_pd(padA, originA), _mm_sub_pd(padB, originB)));
            const __m128 cycles = _mm_mul_ps(x, cyclesPerBeat);
            // The floor of a positive count: its truncation below 2^31, the
            // count itself from there on (every float is whole).
            const __m128 whole = pick(_mm_cmplt_ps(cycles, _mm_set1_ps(2147483648.f)),
                                      _mm_cvtepi32_ps(_mm_cvttps_epi32(cycles)), cycles);
            phase = _mm_sub_ps(cycles, whole);
            __m128 h = _mm_add_ps(phase, phaseOffset);
            h = _mm_add_ps(h, _mm_and_ps(_mm_cmplt_ps(h, zero), one)); // 1 added below 0
            h = _mm_sub_ps(h, _mm_and_ps(_mm_cmpgt_ps(h, one), one));  // 1 taken above 1
            __m128 out = half;
            if (Steady)
                out = shapeAt(steadyShape, h, steadyShape == 2 ? sinTable : cosTable);
            else
            {
                if (anyRamp) out = pick(isRamp, _mm_sub_ps(one, h), out);
                if (anyTriangle)
                {
                    const __m128 tri = magnitude(_mm_sub_ps(_mm_mul_ps(two, h), one)); // |2h - 1|
                    out = allTriangle ? tri : pick(isTriangle, tri, out);
                }
                if (anySquare) out = pick(isSquare, _mm_and_ps(_mm_cmple_ps(h, half), one), out);
                if (anyTable)
                {
                    const __m128i index = tableIndex(h);
                    out = pick(isSine, lookup(sinTable, index), out);
                    out = pick(isCosine, lookup(cosTable, index), out);
                }
            }
            lfoOut = allLfo ? out : pick(lfoOn, out, lfoOut);
        }
        f.lfo[k] = lfoOut;
    }

    _mm_storeu_pd(g.envProduct, productA);
    _mm_storeu_pd(g.envProduct + 2, productB);
    _mm_storeu_ps(g.envDecayLevel, decayLevel);
    _mm_storeu_ps(g.envLevel, level);
    _mm_storeu_ps(g.lfoPhase, phase);
    _mm_storeu_ps(g.lfoOut, lfoOut);
}

// The first pass for a steady group (steadyLanes) whose LFO phases stay
// plain (plainPhases): the envelope holds its sustain, and the LFO's
// shape, the floor of its counts of cycles (their truncation) and whether
// any phase offset is other than 0 are known ahead of the frames. The same
// bits as envelopeAndLfo<true>.
template <int Shape, bool Offsets> void steadyLfo(LaneGroup& g, Frames4& f)
{
    const int32_t frames = g.frames < kMaxFrames ? g.frames : kMaxFrames;
    const int32_t lfoFrom = g.lfoFrom;
    prefetchReads(g, frames);
    const __m128 one = _mm_set1_ps(1.f);
    const __m128 phaseOffset = _mm_loadu_ps(g.lfoOffset),
                 cyclesPerBeat = _mm_loadu_ps(g.cyclesPerBeat);
    const __m128d originA = _mm_loadu_pd(g.phaseOrigin), originB = _mm_loadu_pd(g.phaseOrigin + 2);
    const __m128d rise = _mm_set1_pd(g.beatsPerSample);
    const float* table = Shape == 2 ? g.sinTable : g.cosTable;
    __m128 phase = _mm_loadu_ps(g.lfoPhase);
    __m128 lfoOut = _mm_loadu_ps(g.lfoOut);

    int32_t k = 0;
    for (; k < frames && k < lfoFrom; ++k)
        f.lfo[k] = lfoOut;
    // The song position of frame k: lfoFrom's, risen once a frame after it.
    __m128d at = _mm_set1_pd(g.songPos);
    if (k < frames && k > lfoFrom) at = _mm_add_pd(at, rise);
#pragma GCC unroll 2
    for (; k < frames; at = _mm_add_pd(at, rise), ++k)
    {
        const __m128 cycles = _mm_mul_ps(
            magnitude(floatsOf(_mm_sub_pd(at, originA), _mm_sub_pd(at, originB))), cyclesPerBeat);
        phase = _mm_sub_ps(cycles, _mm_cvtepi32_ps(_mm_cvttps_epi32(cycles)));
        __m128 h = phase;
        if (Offsets)
        {
            h = _mm_add_ps(h, phaseOffset);
            h = _mm_sub_ps(h, _mm_and_ps(_mm_cmpgt_ps(h, one), one)); // 1 taken above 1
        }
        lfoOut = shapeAt(Shape, h, table);
        f.lfo[k] = lfoOut;
    }

    if (frames > 0) _mm_storeu_ps(g.envLevel, _mm_loadu_ps(g.envSustain));
    _mm_storeu_ps(g.lfoPhase, phase);
    _mm_storeu_ps(g.lfoOut, lfoOut);
}

// The second pass: one group's level and pan smoothing and its pan gains,
// frame by frame. The pan smoother is a chain from frame to frame; two
// groups run side by side (smoothRun2), so that their chains overlap, and
// the table lookups of the pan gains, off the chain, fill the time.
struct Smoothing4
{
    __m128 levelOn, gainCubed, levelShift, vol, panOn, panBase, panShift, pan, master, gv;
    __m128 panAt; // the pan of the gains (none yet: the first frame works them out)
    __m128 panLeft, panRight;
    bool anyLevel, anyPan, allPan;

    explicit Smoothing4(const LaneGroup& g)
    {
        levelOn = setWhere(g.levelOn);
        anyLevel = anyLane(levelOn);
        gainCubed = _mm_loadu_ps(g.gainCubed), levelShift = _mm_loadu_ps(g.levelShift);
        vol = _mm_loadu_ps(g.vol);
        panOn = setWhere(g.panOn);
        anyPan = anyLane(panOn), allPan = allLanes(panOn);
        panBase = _mm_loadu_ps(g.panBase), panShift = _mm_loadu_ps(g.panShift);
        pan = _mm_loadu_ps(g.pan);
        master = _mm_set1_ps(g.masterGain);
        gv = _mm_mul_ps(master, vol);
        panAt = _mm_set1_ps(__builtin_nanf(""));
        panLeft = panRight = _mm_setzero_ps();
    }
    void store(LaneGroup& g) const
    {
        _mm_storeu_ps(g.vol, vol);
        _mm_storeu_ps(g.pan, pan);
    }

    [[gnu::always_inline]] inline void frame(Frames4& f, int32_t k)
    {
        const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.f),
                     two = _mm_set1_ps(2.f);
        const __m128 lfo = f.lfo[k];

        // Level.
        __m128 target = gainCubed;
        if (anyLevel)
        {
            __m128 moved = _mm_mul_ps(
                gainCubed, _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(lfo, half), two),
                                                            levelShift),
                                                 _mm_set1_ps(8.f)),
                                      one));
            moved = _mm_and_ps(moved, _mm_cmpge_ps(moved, zero));
            moved = _mm_min_ps(two, moved);
            target = pick(levelOn, moved, gainCubed);
        }
        if (anyLane(_mm_cmpneq_ps(vol, target)))
        {
            vol = smooth(vol, target, 0.995f);
            gv = _mm_mul_ps(master, vol);
        }

        // Pan: left gain 1 + cos(pi pan), right gain 1 - cos(pi pan).
        __m128 panTarget = panBase;
        if (allPan)
            panTarget = _mm_add_ps(panBase, _mm_mul_ps(panShift, _mm_sub_ps(lfo, half)));
        else if (anyPan)
            panTarget = pick(
                panOn, _mm_add_ps(panBase, _mm_mul_ps(panShift, _mm_sub_ps(lfo, half))), panBase);
        pan = smoothUnit(pan, clamp01(panTarget), 0.98f);
        // (Without the LFO on the pan the gains stand still while the pan does.)
        if (anyPan || _mm_movemask_ps(_mm_cmpneq_ps(pan, panAt)) != 0)
        {
            panAt = pan;
            morva::voice::panGains(clamp01(pan), panLeft, panRight);
        }
        f.panLeft[k] = panLeft;
        f.panRight[k] = panRight;
        f.gv[k] = gv;
    }
};

// The smoothing of a group whose volume stands still for the run (no LFO
// on the level, every lane on its target: the output gain is the same in
// every frame) and whose every lane's pan follows the LFO from a pan
// between 0 and 1 (where the smoother keeps it: each step is a weighted
// mean of the pan and a target between 0 and 1, whose weights add up to
// exactly 1, so that the pan needs no clamping of its own); without Clamp,
// every target is known to lie between 0 and 1 as well (steadySmoothing).
// The same bits as Smoothing4 with less work per frame.
template <bool Clamp> struct SteadySmoothing4
{
    __m128 panBase, panShift, pan, gv;

    explicit SteadySmoothing4(const LaneGroup& g)
    {
        panBase = _mm_loadu_ps(g.panBase), panShift = _mm_loadu_ps(g.panShift);
        pan = _mm_loadu_ps(g.pan);
        gv = _mm_mul_ps(_mm_set1_ps(g.masterGain), _mm_loadu_ps(g.vol));
    }
    void store(LaneGroup& g) const { _mm_storeu_ps(g.pan, pan); }

    [[gnu::always_inline]] inline void frame(Frames4& f, int32_t k)
    {
        const __m128 half = _mm_set1_ps(0.5f);
        const __m128 target = _mm_add_ps(panBase, _mm_mul_ps(panShift, _mm_sub_ps(f.lfo[k], half)));
        pan = smoothUnit(pan, Clamp ? clamp01(target) : target, 0.98f);
        morva::voice::panGains(pan, f.panLeft[k], f.panRight[k]);
        f.gv[k] = gv;
    }
};

// The smoothing of a group whose volume and pan stand still for the run
// (stillSmoothing): the gains of the first frame in every frame, the same
// bits as Smoothing4.
struct StillSmoothing4
{
    __m128 panLeft, panRight, gv;

    explicit StillSmoothing4(const LaneGroup& g)
    {
        gv = _mm_mul_ps(_mm_set1_ps(g.masterGain), _mm_loadu_ps(g.vol));
        morva::voice::panGains(clamp01(_mm_loadu_ps(g.pan)), panLeft, panRight);
    }
    void store(LaneGroup&) const {}
    [[gnu::always_inline]] inline void frame(Frames4& f, int32_t k)
    {
        f.panLeft[k] = panLeft;
        f.panRight[k] = panRight;
        f.gv[k] = gv;
    }
};

// (With the voices' positions, Positions.)
template <class Smoothing> void smoothRun(LaneGroup& g, Frames4& f)
{
    const int32_t frames = g.frames < kMaxFrames ? g.frames : kMaxFrames;
    Smoothing s(g);
    Positions p(g);
    for (int32_t k = 0; k < frames; ++k)
    {
        s.frame(f, k);
        p.frame(f, k);
    }
    s.store(g);
    p.store(g);
}

template <class Smoothing> void smoothRun2(LaneGroup& g, Frames4& f, LaneGroup& h, Frames4& e)
{
    const int32_t frames = g.frames < kMaxFrames ? g.frames : kMaxFrames;
    Smoothing s(g), t(h);
    Positions p(g), q(h);
#pragma GCC unroll 2
    for (int32_t k = 0; k < frames; ++k)
    {
        s.frame(f, k);
        t.frame(e, k);
        p.frame(f, k);
        q.frame(e, k);
    }
    s.store(g);
    t.store(h);
    p.store(g);
    q.store(h);
}

// The last pass before the filters: the voices' reads.
template <bool Steady> void reads(LaneGroup& g, Frames4& f, bool clamped)
{
    const int32_t frames = g.frames < kMaxFrames ? g.frames : kMaxFrames;

    const float* left[4];
    const float* right[4];
    for (int i = 0; i < 4; ++i)
    {
        left[i] = g.left[i] - 1; // (the reads start one before the index)
        right[i] = g.right[i] - 1;
    }

    const bool held = Steady || heldGroup(g);
    const __m128 heldGain = _mm_mul_ps(_mm_loadu_ps(g.envSustain), _mm_loadu_ps(g.velocity));
    const __m128* gainAt = f.gain;
    const __m128* panLeftAt = f.panLeft;
    const __m128* panRightAt = f.panRight;
    __m128* xl = f.l;
    __m128* xr = f.r;

    // The weights of every frame (its position, index and fraction came
    // with the smoothing), then the reads and sums of one channel and of
    // the other. The work of each loop within a frame is short and every
    // frame's its own, so the processor runs many frames at once; in one
    // loop for all, the long chain from a position through its weights and
    // reads to the sums kept it to fewer.
    Frames4::Step* steps = f.steps;
    for (int32_t k = 0; k < frames; ++k)
        steps[k].w = Weights(steps[k].w.a);
    auto channel = [&](const float* const* from, const __m128* panAt, __m128* x, auto clamp)
    {
        for (int32_t k = 0; k < frames; ++k)
        {
            const uint32_t* at = steps[k].idx;
            __m128 s0, s1, s2, s3;
            transpose(_mm_loadu_ps(from[0] + at[0]), _mm_loadu_ps(from[1] + at[1]),
                      _mm_loadu_ps(from[2] + at[2]), _mm_loadu_ps(from[3] + at[3]), s0, s1, s2, s3);
            const __m128 v = _mm_mul_ps(
                _mm_mul_ps(steps[k].w.sum(s0, s1, s2, s3), held ? heldGain : gainAt[k]), panAt[k]);
            x[k] = clamp ? clampInput(v) : v;
        }
    };
    // With every lane filtered, the filters' inputs are clamped here, where
    // the frames are independent of each other.
    if (clamped)
    {
        channel(left, panLeftAt, xl, std::true_type());
        channel(right, panRightAt, xr, std::true_type());
    }
    else
    {
        channel(left, panLeftAt, xl, std::false_type());
        channel(right, panRightAt, xr, std::false_type());
    }
}

// One group's filters (two ticks each with the same input) and output over
// the run, frame by frame. Mode 1, 2, 3: every lane filtered, with the
// low, band or high-pass output; 4: every lane filtered, each with the
// output of its own mode; 0: lane by lane. The high-pass and notch outputs
// feed no later tick: only the last frame's are kept (the frames before
// leave them out of the state carried from frame to frame).
struct FilterLanes4
{
    __m128 filterOn, takeLow, takeBand, fc, dm, dr, dry, k, m;
    __m128 loL, baL, hiL, noL, loR, baR, hiR, noR;
    float* outL[4];
    float* outR[4];
    bool add;

    FilterLanes4() = default;
    explicit FilterLanes4(const LaneGroup& g) { setUp(g); }
    void setUp(const LaneGroup& g)
    {
        filterOn = setWhere(g.filterOn);
        takeLow = equalTo(g.filterMode, 1);
        takeBand = equalTo(g.filterMode, 2);
        fc = _mm_loadu_ps(g.f), dm = _mm_loadu_ps(g.damping), dr = _mm_loadu_ps(g.drive);
        dry = _mm_loadu_ps(g.dry);
        k = _mm_add_ps(dm, fc);
        m = _mm_mul_ps(fc, k);
        loL = _mm_loadu_ps(g.lowL), baL = _mm_loadu_ps(g.bandL), hiL = _mm_loadu_ps(g.highL);
        noL = _mm_loadu_ps(g.notchL);
        loR = _mm_loadu_ps(g.lowR), baR = _mm_loadu_ps(g.bandR), hiR = _mm_loadu_ps(g.highR);
        noR = _mm_loadu_ps(g.notchR);
        for (int i = 0; i < 4; ++i)
        {
            outL[i] = g.outL[i];
            outR[i] = g.outR[i];
        }
        add = g.add != 0;
    }
    // Four frames of a lane into its output.
    [[gnu::always_inline]] inline void put(float* out, __m128 v) const
    {
        if (add) v = _mm_add_ps(_mm_loadu_ps(out), v);
        _mm_storeu_ps(out, v);
    }
    // The mode that every lane shares (1, 2, 3), 4 (every lane filtered,
    // modes differ) or 0.
    int mode() const
    {
        if (!allLanes(filterOn)) return 0;
        if (allLanes(takeLow)) return 1;
        if (allLanes(takeBand)) return 2;
        return anyLane(_mm_or_ps(takeLow, takeBand)) ? 4 : 3;
    }
    void store(LaneGroup& g) const
    {
        _mm_storeu_ps(g.lowL, loL), _mm_storeu_ps(g.bandL, baL), _mm_storeu_ps(g.highL, hiL),
            _mm_storeu_ps(g.notchL, noL);
        _mm_storeu_ps(g.lowR, loR), _mm_storeu_ps(g.bandR, baR), _mm_storeu_ps(g.highR, hiR),
            _mm_storeu_ps(g.notchR, noR);
    }

    // Frame k's output (before the transpose) into ol, orr; Last: the
    // run's last frame, which keeps the high-pass and notch outputs.
    template <int Mode, bool Last>
    [[gnu::always_inline]] inline void frame(const Frames4& f, int32_t at, __m128& ol, __m128& orr)
    {
        // (With every lane filtered, the reads clamped the inputs.)
        __m128 l = f.l[at], r = f.r[at];
        const __m128 x = Mode == 0 ? clampInput(l) : l;
        const __m128 y = Mode == 0 ? clampInput(r) : r;
        constexpr bool High = Last || Mode == 0 || Mode == 3 || Mode == 4;
        __m128 lo = loL, ba = baL, hi = lo, no = lo;
        filterTicks<High, Last>(x, fc, dm, dr, k, m, lo, ba, hi, no);
        __m128 lo2 = loR, ba2 = baR, hi2 = lo2, no2 = lo2;
        filterTicks<High, Last>(y, fc, dm, dr, k, m, lo2, ba2, hi2, no2);
        if constexpr (Mode != 0)
        {
            loL = lo, baL = ba, loR = lo2, baR = ba2;
            if constexpr (Last) hiL = hi, noL = no, hiR = hi2, noR = no2;
            if constexpr (Mode == 4)
            {
                l = pick(takeLow, lo, pick(takeBand, ba, hi));
                r = pick(takeLow, lo2, pick(takeBand, ba2, hi2));
            }
            else
            {
                l = Mode == 1 ? lo : (Mode == 2 ? ba : hi);
                r = Mode == 1 ? lo2 : (Mode == 2 ? ba2 : hi2);
            }
        }
        else
        {
            const __m128 fl = pick(takeLow, lo, pick(takeBand, ba, hi));
            const __m128 fr = pick(takeLow, lo2, pick(takeBand, ba2, hi2));
            loL = pick(filterOn, lo, loL), baL = pick(filterOn, ba, baL);
            loR = pick(filterOn, lo2, loR), baR = pick(filterOn, ba2, baR);
            if constexpr (Last)
            {
                hiL = pick(filterOn, hi, hiL), noL = pick(filterOn, no, noL);
                hiR = pick(filterOn, hi2, hiR), noR = pick(filterOn, no2, noR);
            }
            l = pick(filterOn, fl, l);
            r = pick(filterOn, fr, r);
        }
        ol = _mm_mul_ps(_mm_mul_ps(l, dry), f.gv[at]);
        orr = _mm_mul_ps(_mm_mul_ps(r, dry), f.gv[at]);
    }
    // Four frames from at (frame by frame) into each lane's arrays.
    [[gnu::always_inline]] inline void putFour(int32_t at, const __m128* bl, const __m128* br) const
    {
        __m128 a0, a1, a2, a3;
        transpose(bl[0], bl[1], bl[2], bl[3], a0, a1, a2, a3);
        put(outL[0] + at, a0);
        put(outL[1] + at, a1);
        put(outL[2] + at, a2);
        put(outL[3] + at, a3);
        transpose(br[0], br[1], br[2], br[3], a0, a1, a2, a3);
        put(outR[0] + at, a0);
        put(outR[1] + at, a1);
        put(outR[2] + at, a2);
        put(outR[3] + at, a3);
    }
    // The frames from at to the end (one to four of them).
    template <int Mode> void last(const Frames4& f, int32_t at, int32_t frames)
    {
        __m128 bl[4], br[4];
        const int32_t n = frames - at;
        for (int32_t j = 0; j + 1 < n; ++j)
            frame<Mode, false>(f, at + j, bl[j], br[j]);
        frame<Mode, true>(f, frames - 1, bl[n - 1], br[n - 1]);
        if (n == 4)
        {
            putFour(at, bl, br);
            return;
        }
        for (int32_t j = 0; j < n; ++j)
        {
            alignas(16) float a[4], b[4];
            _mm_store_ps(a, bl[j]);
            _mm_store_ps(b, br[j]);
            for (int i = 0; i < 4; ++i)
            {
                outL[i][at + j] = add ? outL[i][at + j] + a[i] : a[i];
                outR[i][at + j] = add ? outR[i][at + j] + b[i] : b[i];
            }
        }
    }
};

// N groups side by side over the same frames, in one of the modes above
// (groups whose modes differ run in 4 or 0): each filter's chain from
// frame to frame is long, and the groups' chains overlap. The groups'
// outputs go out in their order.
template <int Mode, int N>
void filterRuns(LaneGroup* const* g, const Frames4* const* f, int32_t frames)
{
    FilterLanes4 s[N];
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n)
        s[n].setUp(*g[n]);
    int32_t at = 0;
    for (; at + 4 < frames; at += 4)
    {
        __m128 bl[N][4], br[N][4];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
#pragma GCC unroll 4
            for (int n = 0; n < N; ++n)
                s[n].template frame<Mode, false>(*f[n], at + j, bl[n][j], br[n][j]);
#pragma GCC unroll 4
        for (int n = 0; n < N; ++n)
            s[n].putFour(at, bl[n], br[n]);
    }
    if (at < frames)
#pragma GCC unroll 4
        for (int n = 0; n < N; ++n)
            s[n].template last<Mode>(*f[n], at, frames);
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n)
        s[n].store(*g[n]);
}

template <int N>
void filterRunsIn(int mode, LaneGroup* const* g, const Frames4* const* f, int32_t frames)
{
    if (mode == 1)
        filterRuns<1, N>(g, f, frames);
    else if (mode == 2)
        filterRuns<2, N>(g, f, frames);
    else if (mode == 3)
        filterRuns<3, N>(g, f, frames);
    else if (mode == 4)
        filterRuns<4, N>(g, f, frames);
    else
        filterRuns<0, N>(g, f, frames);
}

template <int Shape> void steadyLfoAny(LaneGroup& g, Frames4& f, int phases)
{
    if (phases == 1)
        steadyLfo<Shape, false>(g, f);
    else
        steadyLfo<Shape, true>(g, f);
}

// The first pass of group g; whether every LFO output of the run lies
// between 0 and 1 (unitLfo).
bool envelopeAndLfoAny(LaneGroup& g, Frames4& f, bool steady)
{
    const int phases = steady ? morva::lanes::plainPhases(g, 4) : 0;
    if (phases == 0)
    {
        if (steady)
            envelopeAndLfo<true>(g, f);
        else
        {
            // With the LFO on neither the level nor the pan of any lane, its
            // output goes to no frame: the last frame's, for the pad's
            // record, is all that counts (each frame's output comes from its
            // song position alone).
            if (anyLane(_mm_or_ps(setWhere(g.panOn), setWhere(g.levelOn))))
                envelopeAndLfo<false>(g, f);
            else
                envelopeAndLfo<false, true>(g, f);
        }
        return false;
    }
    const bool unit = morva::lanes::unitLfo(g, 4);
    switch (g.lfoShape[0])
    {
    case 0:
        steadyLfoAny<0>(g, f, phases);
        break;
    case 1:
        steadyLfoAny<1>(g, f, phases);
        break;
    case 2:
        steadyLfoAny<2>(g, f, phases);
        break;
    case 3:
        steadyLfoAny<3>(g, f, phases);
        break;
    default:
        steadyLfoAny<4>(g, f, phases);
    }
    return unit;
}

// (A group whose pan stands still takes no steady path: those move the
// pan by the LFO.)
void smoothRunAny(LaneGroup& g, Frames4& f, bool unit)
{
    const int steady = morva::lanes::steadySmoothing(g, 4, unit);
    if (steady == 2)
        smoothRun<SteadySmoothing4<false>>(g, f);
    else if (steady == 1)
        smoothRun<SteadySmoothing4<true>>(g, f);
    else if (morva::lanes::stillSmoothing(g, 4))
        smoothRun<StillSmoothing4>(g, f);
    else
        smoothRun<Smoothing4>(g, f);
}

void smoothRun2Any(LaneGroup& g, Frames4& f, bool unit, LaneGroup& h, Frames4& e, bool unitToo)
{
    const int steady = morva::lanes::steadySmoothing(g, 4, unit),
              steadyToo = morva::lanes::steadySmoothing(h, 4, unitToo);
    if (steady == 2 && steadyToo == 2)
        smoothRun2<SteadySmoothing4<false>>(g, f, h, e);
    else if (steady != 0 && steadyToo != 0)
        smoothRun2<SteadySmoothing4<true>>(g, f, h, e);
    else if (morva::lanes::stillSmoothing(g, 4) || morva::lanes::stillSmoothing(h, 4))
        smoothRunAny(g, f, unit), smoothRunAny(h, e, unitToo);
    else
        smoothRun2<Smoothing4>(g, f, h, e);
}

// (clamped: every lane filtered.)
void readsAny(LaneGroup& g, Frames4& f, bool steady, bool clamped)
{
    if (steady)
        reads<true>(g, f, clamped);
    else
        reads<false>(g, f, clamped);
}

} // namespace

void morva::lanes::runNarrowGroups(LaneGroup* groups, int count)
{
    // Two groups at a time: the envelope and the LFO of each, the smoothing
    // and pan gains of both side by side, the reads of each, then the
    // filters of both side by side (lane by lane where their modes differ).
    alignas(16) Frames4 f[2];
    for (int first = 0; first < count; first += 2)
    {
        LaneGroup& g = groups[first];
        const int32_t frames = g.frames < kMaxFrames ? g.frames : kMaxFrames;
        const bool steady = morva::lanes::steadyLanes(g, 4);
        const bool unit = envelopeAndLfoAny(g, f[0], steady);
        const int mode = FilterLanes4(g).mode();
        if (first + 1 == count)
        {
            smoothRunAny(g, f[0], unit);
            readsAny(g, f[0], steady, mode != 0);
            LaneGroup* const gs[1] = {&g};
            const Frames4* const fs[1] = {&f[0]};
            filterRunsIn<1>(mode, gs, fs, frames);
            continue;
        }
        LaneGroup& h = groups[first + 1];
        const bool steadyToo = morva::lanes::steadyLanes(h, 4);
        const bool unitToo = envelopeAndLfoAny(h, f[1], steadyToo);
        const bool sameFrames = h.frames == g.frames;
        if (sameFrames)
            smoothRun2Any(g, f[0], unit, h, f[1], unitToo);
        else
            smoothRunAny(g, f[0], unit), smoothRunAny(h, f[1], unitToo);
        const int other = FilterLanes4(h).mode();
        readsAny(g, f[0], steady, mode != 0);
        readsAny(h, f[1], steadyToo, other != 0);
        LaneGroup* const gs[2] = {&g, &h};
        const Frames4* const fs[2] = {&f[0], &f[1]};
        if (sameFrames) // (groups whose modes differ: each lane by its own)
            filterRunsIn<2>(mode == other ? mode : (mode && other ? 4 : 0), gs, fs, frames);
        else
        {
            filterRunsIn<1>(mode, gs, fs, frames);
            filterRunsIn<1>(other, gs + 1, fs + 1, h.frames < kMaxFrames ? h.frames : kMaxFrames);
        }
    }
}

#else

void morva::lanes::runNarrowGroups(LaneGroup* groups, int count)
{
    (void)groups, (void)count; // not built for SSE2: never chosen
}

#endif
