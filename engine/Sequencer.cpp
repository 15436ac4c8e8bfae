// The sequencer: the global sixteenth with swing and groove, every pad's own
// position (timing offset, micro-timing, pending step offset), step changes,
// pattern chains and queued pattern changes.
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"
#include "engine/PadSets.h"
#include "engine/SeqMath.h"
#include "engine/VoiceMath.h"
#include "engine/VoiceStep.h"

using namespace morva;

namespace
{

// Built-in grooves: quarter-note offsets per sixteenth, by sixteenth mod 32.
constexpr float kGroove6[32] = {0.014f, 0.033f, 0.008f, 0.025f, 0.021f, 0.017f, 0.033f, 0.018f,
                                0.013f, 0.042f, 0.017f, 0.05f,  0.017f, 0.021f, 0.017f, 0.008f,
                                0.019f, 0.033f, 0.017f, 0.017f, 0.017f, 0.025f, 0.017f, 0.017f,
                                0.021f, 0.037f, 0.011f, 0.042f, 0.011f, 0.022f, 0.025f, 0.017f};

// Sixteen values, repeated: index by sixteenth mod 16 (the same as mod 32).
constexpr float kGroove9[16] = {
    0.f, 0.27083f,    0.020833f,   0.22916f, 0.04166667f, 0.20833f, 0.f,         0.20833f,
    0.f, 0.29166667f, 0.04166667f, 0.20833f, 0.04166667f, 0.25f,    0.04166667f, 0.25f};

// Four values, repeated: index by sixteenth mod 4.
constexpr float kGroove12[4] = {0.f, 0.083333333333333f, 0.166666666666667f, 0.25f};

constexpr float kStepThreshold = 0.002f; // a level from which a step sounds

// The steps of a record that the sequencer may index, whatever a file holds.
int32_t safeLength(const PatternRecord& r)
{
    if (r.length < 1) return 1;
    if (r.length > kNumSteps) return kNumSteps;
    return r.length;
}

int32_t safeStart(const PatternRecord& r)
{
    if (r.startStep < 0) return 0;
    if (r.startStep >= kNumSteps) return kNumSteps - 1;
    return r.startStep;
}

} // namespace

bool MorvaDSP::patternQueued(int32_t pad) const
{
    return (uint32_t)pad < (uint32_t)kNumPads && padQueuedPattern[pad] != padPattern[pad];
}

int32_t MorvaDSP::playOrderStep(int32_t pad, int32_t count)
{
    if (pad < 0 || pad >= kNumPads) return 0;
    const PatternRecord& r = currentPattern(pad);
    // A record whose start and length overrun the 16 steps wraps inside them.
    return (floorMod(count, safeLength(r)) + safeStart(r)) % kNumSteps;
}

double MorvaDSP::swingOffset(int32_t s)
{
    const float a = shuffle;
    if (a == 0.f) return 0.0;
    const bool odd = (s & 1) != 0;
    const int32_t m4 = floorMod(s, 4);
    float v = 0.f;
    switch (grooveType)
    {
    case 0:
        v = odd ? 0.125f : 0.f;
        break;
    case 1:
        v = odd ? 0.020625f : 0.f;
        break;
    case 2:
        v = odd ? 0.04125f : 0.f;
        break;
    case 3:
        v = odd ? 0.0625f : 0.f;
        break;
    case 4:
        v = odd ? 0.0825f : 0.f;
        break;
    case 6:
        v = kGroove6[floorMod(s, 32)];
        break;
    case 7:
        if (!odd)
            v = m4 == 2 ? 0.010416667f : 0.f;
        else
            v = floorMod(s, 8) <= 3 ? 0.06125f : 0.125f;
        break;
    case 8:
        if (!odd)
            v = m4 == 2 ? 0.0208f : 0.f;
        else
            v = m4 == 1 ? 0.125f : 0.15f;
        break;
    case 9:
        v = kGroove9[floorMod(s, 16)] * 0.75f;
        break;
    case 10:
        v = m4 == 0 ? 0.f : 0.125f;
        break;
    case 11:
        v = m4 < 2 ? 0.f : 0.125f;
        break;
    case 12:
        v = kGroove12[m4];
        break;
    case 13:
        v = grooveTable[floorMod(s, 16)];
        break;
    default:
        v = 0.f;
        break; // 5 and anything unknown
    }
    float r = v * a;
    if (doubleTempo) r *= 2.f;
    return (double)r;
}

namespace
{

// A pad with steps: its own position for this sample, from the song
// position in songPos (time offset, then swing or micro-timing; held: the
// repeater's step lock, no swing). songPos becomes the pad's song position;
// the result is its sixteenth count after the step offset.
// What ownStepPosition worked with: the pad's count u (sixteenths after the
// time offset) and its whole s, and the count y after the swing or
// micro-timing offset and its whole fy.
struct StepParts
{
    double u, y, offset;
    int32_t s, fy;
};

inline int32_t ownStepPosition(MorvaDSP& e, int32_t p, bool held, double& songPos,
                               StepParts* parts = nullptr)
{
    songPos -= e.padTimingOffset[p];
    const int32_t s = voice::floorByRounding(songPos * 4.0);
    const double sw = held ? 0.0 : e.swingOffset(s);
    if (parts)
    {
        parts->u = songPos * 4.0;
        parts->s = s;
    }

    double micro = 0.0;
    if (e.padMicroTiming[p])
    {
        const PatternRecord& r = e.currentPattern(p);
        auto m = [&](int32_t k)
        { return (double)(r.lanes[kLaneMicroTiming][e.playOrderStep(p, k)] * 0.499f - 0.2495f); };
        const double here = m(s);
        if (here > 0.001)
        {
            micro = here;
            if (voice::floorByRounding((songPos - here) * 4.0) == e.padLastStep[p])
            {
                const double next = m(s + 1);
                if (next < -0.001) micro = next;
            }
        }
        else
        {
            const double next = m(s + 1);
            micro = next < -0.001 ? next : 0.0;
        }
    }

    double offset;
    if (sw > 0.0 && micro >= 0.0)
        offset = sw > micro ? sw : micro;
    else if (micro < 0.0)
        offset = voice::floorByRounding((songPos - micro) * 4.0) == e.padLastStep[p] ? 0.0 : micro;
    else if (micro > 0.0)
        offset = micro;
    else
        offset = sw;
    songPos -= offset;

    const int32_t fy = voice::floorByRounding(songPos * 4.0);
    if (parts)
    {
        parts->y = songPos * 4.0;
        parts->fy = fy;
        parts->offset = offset;
    }
    int32_t pos = fy - e.padStepOffset[p];
    if (pos < 0) pos += 16;
    return pos;
}

// Samples after this one for which the whole of a count c (v now) that
// grows by rise per sample surely stays v: the count stays below v + 1 by a
// margin far beyond the rounding of the song position's sums. 0 when unsure.
inline int32_t samplesBelowNext(double c, int32_t v, double rise)
{
    const double margin = 1e-9 + std::fabs(c) * 1e-12;
    const double room = ((double)v + 1.0) - c - margin;
    if (!(rise > 0.0 && rise < 1.0) || !(room > 0.0)) return 0;
    const double n = room / (rise * (1.0 + 1e-9));
    return n < 1e6 ? (int32_t)n : 1000000;
}

// The global sixteenth under the song position, after swing.
inline int32_t globalSixteenth(MorvaDSP& e)
{
    const double sp = e.songPosition;
    return voice::floorByRounding((sp - e.swingOffset(voice::floorByRounding(sp * 4.0))) * 4.0);
}

// The LFO step of every pad whose LFO runs, at one song position (the
// control tick's, when no step fires). The plain ones (no delay or rise, no
// pulse width, no pitch routing, shapes ramp to square) step four pads at a
// time, with the operations of voice::lfoStep on each lane; the others, and
// a lane whose cycle count is not in 0..2^31 or whose phase passes 1, step
// one by one (in the order of the pads: random shapes draw in it).
inline void lfoStepAll(MorvaDSP& e, double songPos)
{
    const MorvaDSP::LfoTickLanes& t = e.lfoTickLanes;
    assert(e.lfoTickLanesHold());
#if defined(MORVA_SSE2)
    const __m128d at = _mm_set1_pd(songPos);
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.f);
    const __m128 top = _mm_set1_ps(2147483648.f), full = _mm_set1_ps(65535.f);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    for (int p = 0; p < kNumPads; p += 4)
    {
        const uint32_t stepping = (t.running >> p) & 15u;
        if (!stepping) continue;
        LfoRecord* l = &e.padLfo[p];
        const uint32_t plain = (t.plain >> p) & 15u;
        uint32_t vector = 0;
        alignas(16) float outputs[4], phases[4];
        if (plain)
        {
            // The phase.
            const __m128 origin =
                _mm_setr_ps(l[0].phaseOrigin, l[1].phaseOrigin, l[2].phaseOrigin, l[3].phaseOrigin);
            const __m128d lo = _mm_sub_pd(at, _mm_cvtps_pd(origin));
            const __m128d hi = _mm_sub_pd(at, _mm_cvtps_pd(_mm_movehl_ps(origin, origin)));
            const __m128 x =
                _mm_and_ps(_mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)), magnitude);
            const __m128 cycles = _mm_mul_ps(x, _mm_load_ps(t.cyclesPerBeat + p));
            const __m128 inRange =
                _mm_and_ps(_mm_cmpgt_ps(cycles, zero), _mm_cmplt_ps(cycles, top));
            const __m128 phase = _mm_sub_ps(cycles, _mm_cvtepi32_ps(_mm_cvttps_epi32(cycles)));
            __m128 h = _mm_add_ps(phase, _mm_load_ps(t.phaseOffset + p));
            const __m128 below = _mm_cmplt_ps(h, zero);
            h = _mm_or_ps(_mm_and_ps(below, _mm_add_ps(h, one)), _mm_andnot_ps(below, h));
            vector =
                plain & (uint32_t)_mm_movemask_ps(_mm_andnot_ps(_mm_cmpgt_ps(h, one), inRange));
            // The wave: ramp, triangle, square, and the sine and cosine
            // tables (at tableIndex(h x 65535)).
            const __m128i shape = _mm_load_si128((const __m128i*)(t.shape + p));
            auto is = [&](int k)
            { return _mm_castsi128_ps(_mm_cmpeq_epi32(shape, _mm_set1_epi32(k))); };
            auto ramp = [&] { return _mm_sub_ps(one, h); };
            auto triangle = [&]
            { return _mm_and_ps(_mm_sub_ps(_mm_add_ps(h, h), one), magnitude); };
            auto square = [&] { return _mm_and_ps(_mm_cmple_ps(h, half), one); };
            __m128 out;
            // (Mostly the four pads have one shape.)
            const int32_t first = t.shape[p];
            const bool one4 = _mm_movemask_ps(is(first)) == 15;
            if (one4 && first == 1)
                out = triangle();
            else if (one4 && first == 0)
                out = ramp();
            else if (one4 && first == 4)
                out = square();
            else
                out = _mm_or_ps(_mm_and_ps(is(0), ramp()), _mm_or_ps(_mm_and_ps(is(1), triangle()),
                                                                     _mm_and_ps(is(4), square())));
            _mm_store_ps(outputs, out);
            _mm_store_ps(phases, phase);
            const uint32_t tables = vector & (uint32_t)_mm_movemask_ps(_mm_or_ps(is(2), is(3)));
            if (tables)
            {
                const __m128 v = _mm_mul_ps(h, full);
                const __m128 over = _mm_cmpge_ps(v, full);
                const __m128i index = _mm_or_si128(
                    _mm_and_si128(_mm_castps_si128(over), _mm_set1_epi32(65535)),
                    _mm_andnot_si128(_mm_castps_si128(over),
                                     _mm_and_si128(_mm_castps_si128(_mm_cmpge_ps(v, zero)),
                                                   _mm_cvttps_epi32(v))));
                alignas(16) int32_t at4[4];
                _mm_store_si128((__m128i*)at4, index);
                for (uint32_t m = tables; m; m &= m - 1)
                {
                    const int i = pads::lowest(m);
                    outputs[i] = (t.shape[p + i] == 2 ? e.sinTable : e.cosTable)[at4[i]];
                }
            }
        }
        if (vector == 15u)
        {
            // (The usual case, without a walk over the lanes.)
            l[0].phase = phases[0], l[0].output = outputs[0];
            l[1].phase = phases[1], l[1].output = outputs[1];
            l[2].phase = phases[2], l[2].output = outputs[2];
            l[3].phase = phases[3], l[3].output = outputs[3];
            continue;
        }
        for (uint32_t m = stepping; m; m &= m - 1)
        {
            const int i = pads::lowest(m);
            if ((vector >> i) & 1u)
            {
                l[i].phase = phases[i];
                l[i].output = outputs[i];
            }
            else
                voice::lfoStep(e, p + i, songPos);
        }
    }
#else
    for (uint32_t m = t.running; m; m &= m - 1)
        voice::lfoStep(e, pads::lowest(m), songPos);
#endif
}

// A step is never retriggered when micro-timing moves back by one.
inline bool stepChanges(int32_t pos, int32_t last)
{
    return pos != last && (last == INT32_MIN || pos != last - 1);
}

} // namespace

// Whether the side-by-side LFO values are those of the records.
bool MorvaDSP::lfoTickLanesHold() const
{
    const MorvaDSP& e = *this;
    const MorvaDSP::LfoTickLanes& t = e.lfoTickLanes;
    for (int p = 0; p < kNumPads; ++p)
        if (std::memcmp(&t.toFilter[p], &e.padLfo[p].toFilter, sizeof(float)) != 0 ||
            std::memcmp(&t.toReso[p], &e.padLfo[p].toReso, sizeof(float)) != 0)
            return false;
    if (!e.padLfoRunning) return t.running == 0; // (the block steps no LFO)
    for (int p = 0; p < kNumPads; ++p)
    {
        const LfoRecord& l = e.padLfo[p];
        const bool plain = l.active && !(l.delay > 0.f || l.rise > 0.f) && l.pwm == 0.5f &&
                           l.toPitch == 0.5f && l.shape >= 0 && l.shape <= 4;
        if (((t.running >> p) & 1u) != (l.active != 0) || ((t.plain >> p) & 1u) != plain)
            return false;
        if (plain && (t.shape[p] != l.shape ||
                      std::memcmp(&t.cyclesPerBeat[p], &l.cyclesPerBeat, sizeof(float)) != 0 ||
                      std::memcmp(&t.phaseOffset[p], &l.phaseOffset, sizeof(float)) != 0))
            return false;
    }
    return true;
}

void MorvaDSP::takeLfoTickLanes(bool blockStart)
{
    LfoTickLanes& t = lfoTickLanes;
    uint32_t running = 0, plain = 0, random = 0;
    for (int p = 0; p < kNumPads; ++p)
    {
        const LfoRecord& l = padLfo[p];
        t.toFilter[p] = l.toFilter;
        t.toReso[p] = l.toReso;
        running |= (uint32_t)(l.active != 0) << p;
    }
#if defined(MORVA_SSE2)
    // Four pads at a time (the groups with an LFO that runs).
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f);
    for (int p = 0; p < kNumPads; p += 4)
    {
        if (!((running >> p) & 15u)) continue;
        const LfoRecord* l = &padLfo[p];
        auto lanes = [l](float LfoRecord::*f)
        { return _mm_setr_ps(l[0].*f, l[1].*f, l[2].*f, l[3].*f); };
        const __m128i shape = _mm_setr_epi32(l[0].shape, l[1].shape, l[2].shape, l[3].shape);
        _mm_store_ps(t.cyclesPerBeat + p, lanes(&LfoRecord::cyclesPerBeat));
        _mm_store_ps(t.phaseOffset + p, lanes(&LfoRecord::phaseOffset));
        _mm_store_si128((__m128i*)(t.shape + p), shape);
        const __m128 timed = _mm_or_ps(_mm_cmpgt_ps(lanes(&LfoRecord::delay), zero),
                                       _mm_cmpgt_ps(lanes(&LfoRecord::rise), zero));
        const __m128 plainLanes = _mm_andnot_ps(
            timed,
            _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(lanes(&LfoRecord::pwm), half),
                                  _mm_cmpeq_ps(lanes(&LfoRecord::toPitch), half)),
                       _mm_castsi128_ps(_mm_and_si128(_mm_cmpgt_epi32(shape, _mm_set1_epi32(-1)),
                                                      _mm_cmplt_epi32(shape, _mm_set1_epi32(5))))));
        plain |= (uint32_t)_mm_movemask_ps(plainLanes) << p;
        random |=
            (uint32_t)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(shape, _mm_set1_epi32(5))))
            << p;
    }
    plain &= running;
    random &= running;
#else
    for (uint32_t m = running; m; m &= m - 1)
    {
        const int p = pads::lowest(m);
        const LfoRecord& l = padLfo[p];
        t.cyclesPerBeat[p] = l.cyclesPerBeat;
        t.phaseOffset[p] = l.phaseOffset;
        t.shape[p] = l.shape;
        random |= (uint32_t)(l.shape == 5) << p;
        plain |=
            ((uint32_t) !(l.delay > 0.f) & (uint32_t) !(l.rise > 0.f) & (uint32_t)(l.pwm == 0.5f) &
             (uint32_t)(l.toPitch == 0.5f) & (uint32_t)((uint32_t)l.shape <= 4u))
            << p;
    }
#endif
    if (blockStart)
    {
        padLfoRunning = running;
        t.random = random;
    }
    // (A block whose start saw no LFO run steps none.)
    t.running = padLfoRunning ? running : 0u;
    t.plain = padLfoRunning ? plain : 0u;
}

bool MorvaDSP::sequencerTick()
{
    for (int p = 0; p < kNumPads; ++p)
        padSongPos[p] = songPosition;
    repeatSameSixteenth = 1;

    const int32_t q = globalSixteenth(*this);
    const int32_t sixteenthBefore = quarterStepLast;
    quarterStepNow = q;

    if (q != quarterStepLast)
    {
        quarterStepLast = q;
        if (floorMod(q, 16) == 0) barSampleCounter = 0;
        if (repeatPeriod > 0 && !repeatStepLock) updateBlockTiming();
        if (metronomeOn && recordOn && floorMod(q, 4) == 0)
        {
            clickIncrement = (floorMod(q, 16) == 0 ? 55 : 42) * 65536;
            clickLength = truncToInt((double)(engineRate / 44100.f * 1500.f));
            clickCountdown = clickLength;
        }
    }

    // Under the repeater's step lock the repeating pads play a short window
    // in place of their own timeline.
    if (repeatStepLock)
    {
        if (q != repeatLastWindowStep)
        {
            repeatLastWindowStep = q;
            repeatSameSixteenth = 0;
            const int32_t qp = repeatPeriodQuantised;
            if (!repeatStopRequest && !repeatFineGrid && qp > 0 && samplesPerBar / qp == 16)
                for (int p = 0; p < kNumPads; ++p)
                    if (padRepeatFlag[p]) padLastStep[p] = -1;
        }
        double position = 0.0;
        const double bar = samplesPerBar > 0 ? (double)samplesPerBar : 1.0;
        if (!repeatFineGrid)
        {
            int32_t k = 1;
            if (repeatPeriodQuantised > 1)
                k = truncToInt((double)(16.f * (float)repeatPeriodQuantised / (float)bar + 0.5f));
            if (k < 1) k = 1;
            const double sixteenths = songPosition * 4.0;
            position = (double)floorMod(q, k) * 0.25 + (double)repeatLockedStart +
                       (sixteenths - (double)voice::floorByRounding(sixteenths)) * 0.25;
        }
        else
        {
            const float frames = (float)repeatCounterFirst + (float)repeatCounterThird;
            position = (double)truncToInt((double)(16.f * frames / (float)bar + 0.5f)) * 0.25;
        }
        for (int p = 0; p < kNumPads; ++p)
        {
            if (padRepeatFlag[p]) padSongPos[p] = position;
            if (!padHasSteps[p]) padStepPos[p] = voice::floorByRounding(padSongPos[p] * 4.0);
        }
    }

    // A pad without steps whose step stays at q only takes q as its step
    // position and steps its LFO, unless a step of a pad before it fired
    // (which may change any pad): until then those pads take the short way.
    uint32_t staying =
        repeatStepLock ? 0u : pads::stayingAt(q, padLastStep) & ~pads::with(padHasSteps);
    if (staying == 0xFFFFu)
    {
        // (Every pad: nothing fires.)
        for (int p = 0; p < kNumPads; ++p)
            padStepPos[p] = q;
        if (lfoTickLanes.running) lfoStepAll(*this, songPosition); // (all at the song position)
        stoppedReset = 0;
        return q == sixteenthBefore;
    }
    for (int p = 0; p < kNumPads; ++p)
    {
        if ((staying >> p) & 1u)
        {
            padStepPos[p] = q;
            if (padLfo[p].active) voice::lfoStep(*this, p, padSongPos[p]);
            continue;
        }
        const bool held = repeatStepLock && padRepeatFlag[p];
        if (padHasSteps[p])
        {
            const int32_t pos = ownStepPosition(*this, p, held, padSongPos[p]);
            padStepPos[p] = pos;

            if (held && padLastStep[p] != pos)
            {
                if (!repeatFineGrid && padLastStep[p] == pos + 1 && repeatSameSixteenth)
                    padLastStep[p] = pos; // the window wrapped back within one sixteenth
                else
                    padLastStep[p] = pos - 1; // fire at once
            }
        }
        else if (!repeatStepLock)
        {
            padStepPos[p] = q;
        }

        if (padLfo[p].active) voice::lfoStep(*this, p, padSongPos[p]);

        if (stepChanges(padStepPos[p], padLastStep[p]))
        {
            staying = 0;
            padStepPos[p] += padStepOffset[p] - padStepOffsetNew[p];
            padStepOffset[p] = padStepOffsetNew[p];

            padLastStep[p] = padStepPos[p];
            advanceStep(p);
            if (patternQueued(p)) applyPatternChange(p);

            padStepTriggered[p] = !(anySolo && !padSolo[p]) && !padMute[p];
            if (padStepTriggered[p]) triggerStep(p);
        }
    }

    stoppedReset = 0;
    return false;
}

bool MorvaDSP::sequencerTickQuiet(double* songPositions, QuietTickCache& cache)
{
    // The step lock and a new sixteenth have work beyond the positions.
    if (repeatStepLock) return false;
    const double sp = songPosition;
    const double rise = 4.0 * beatsPerSample; // sixteenths per sample
    const bool fresh = !cache.valid;
    const int32_t now = fresh ? 0 : cache.now + 1;

    // The global sixteenth: both wholes in globalSixteenth stay put up to
    // the sample the cache names.
    int32_t globalUntil = cache.globalUntil;
    if (fresh || now > globalUntil)
    {
        const int32_t s = voice::floorByRounding(sp * 4.0);
        const double y = (sp - swingOffset(s)) * 4.0;
        const int32_t q = voice::floorByRounding(y);
        if (q != quarterStepLast) return false;
        const int32_t a = samplesBelowNext(sp * 4.0, s, rise), b = samplesBelowNext(y, q, rise);
        globalUntil = now + (a < b ? a : b);
    }
    const int32_t q = quarterStepLast;

    // Pads without steps are at q, whose test against their last step stays
    // the same while q does.
    if (fresh)
    {
        const uint32_t steps = pads::with(padHasSteps);
        int32_t count = 0;
        for (uint32_t m = steps; m; m &= m - 1)
        {
            const int p = pads::lowest(m);
            cache.stepPads[count++] = (int8_t)p;
            cache.padUntil[p] = -1;
        }
        if (~(steps | pads::stayingAt(q, padLastStep)) & 0xFFFFu) return false;
        cache.stepPadCount = count;
        cache.padsUntil = -1;
    }

    // Pads with steps: evaluated in full, or, while their wholes surely stay
    // put, only their song position from the offsets they had (and their
    // step as it was).
    int32_t padsUntil = cache.padsUntil;
    int32_t stepPos[kNumPads];
    double stepSongPos[kNumPads];
    bool evaluated[kNumPads];
    if (now > padsUntil)
    {
        padsUntil = INT32_MAX;
        for (int i = 0; i < cache.stepPadCount; ++i)
        {
            const int p = cache.stepPads[i];
            evaluated[i] = now > cache.padUntil[p];
            if (!evaluated[i]) continue;
            double psp = sp;
            StepParts parts;
            const int32_t pos = ownStepPosition(*this, p, false, psp, &parts);
            if (stepChanges(pos, padLastStep[p])) return false;
            stepPos[i] = pos;
            stepSongPos[i] = psp;
            int32_t until = now; // micro-timing: every sample afresh
            if (!padMicroTiming[p])
            {
                const int32_t a = samplesBelowNext(parts.u, parts.s, rise);
                const int32_t b = samplesBelowNext(parts.y, parts.fy, rise);
                until = now + (a < b ? a : b);
            }
            cache.padUntil[p] = until;
            cache.padOffset[p] = parts.offset;
        }
        for (int i = 0; i < cache.stepPadCount; ++i)
        {
            const int32_t until = cache.padUntil[(int)cache.stepPads[i]];
            if (until < padsUntil) padsUntil = until;
        }
    }
    else
        for (int i = 0; i < cache.stepPadCount; ++i)
            evaluated[i] = false;

    // The sample is quiet: commit.
    cache.valid = true;
    cache.now = now;
    cache.globalUntil = globalUntil;
    cache.padsUntil = padsUntil;
    for (int p = 0; p < kNumPads; ++p)
        songPositions[p] = padSongPos[p] = sp;
    if (fresh)
        for (int p = 0; p < kNumPads; ++p)
            padStepPos[p] = q;
    for (int i = 0; i < cache.stepPadCount; ++i)
    {
        const int p = cache.stepPads[i];
        if (evaluated[i])
        {
            padStepPos[p] = stepPos[i];
            songPositions[p] = stepSongPos[i];
        }
        else
            songPositions[p] = (sp - padTimingOffset[p]) - cache.padOffset[p];
        padSongPos[p] = songPositions[p];
    }
    quarterStepNow = q;
    repeatSameSixteenth = 1;
    stoppedReset = 0;
    return true;
}

void MorvaDSP::advanceStep(int32_t pad)
{
    if ((uint32_t)pad >= (uint32_t)kNumPads) return;
    padStep[pad] = playOrderStep(pad, padLastStep[pad]);
    if (floorMod(padLastStep[pad], 16) == 0) chooseNextPattern(pad);
    padNextStep[pad] = playOrderStep(pad, padLastStep[pad] + 1);
}

void MorvaDSP::chooseNextPattern(int32_t pad)
{
    if (pad >= kNumPads)
    {
        // A request to bring the bar counter in line with the global sixteenth.
        barSampleCounter =
            quarterStepNow < 0 ? 0 : samplesPerBar / 16 * floorMod(quarterStepNow, 16);
        return;
    }
    if (pad < 0 || !chainPlay[pad]) return;
    if (repeatPeriod > 0 && padRepeatFlag[pad]) return; // a repeated pad keeps its pattern

    int32_t chain = padChain[pad];
    if (chain < 0 || chain >= kNumChains) chain = 0;
    int32_t n = chainLength[chain][pad];
    if (n > kNumPatternsPerChain) n = kNumPatternsPerChain;

    int32_t queued;
    if (n <= 0)
        queued = chainCurrentPattern[chain][pad];
    else if (!chainRandom[chain][pad])
        queued = floorMod(padLastStep[pad] / 16, n); // the bar number (0 for a stopped pad)
    else
    {
        int32_t r = std::rand() % n;
        if (r == padPattern[pad])
        {
            r = std::rand() % n;
            if (r == padPattern[pad]) r = (r + 1) % n;
        }
        queued = r;
        if (chainLink[chain])
        {
            for (int i = 0; i < pad; ++i)
            {
                if (padChain[i] == chain)
                {
                    queued = padQueuedPattern[i]; // linked pads follow the lowest pad
                    break;
                }
            }
        }
    }
    if (queued < 0) queued = 0;
    if (queued >= kNumPatternsPerChain) queued = kNumPatternsPerChain - 1;
    padQueuedPattern[pad] = queued;
}

void MorvaDSP::applyPatternChange(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    int32_t next = padQueuedPattern[pad];
    if (next < 0) next = 0;
    if (next >= kNumPatternsPerChain) next = kNumPatternsPerChain - 1;
    padPattern[pad] = next;
    int32_t chain = padChain[pad];
    if (chain < 0 || chain >= kNumChains) chain = 0;
    chainCurrentPattern[chain][pad] = (uint8_t)next;
    if (pad == selectedPad)
        setParameter(kMsgRefresh, 0.99f);
    else if (viewAll > 0)
        setParameter(kMsgRefresh, 10.f);
    updatePatternFlags(pad);
}

void MorvaDSP::updatePatternFlags(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    const PatternRecord& r = currentPattern(pad);
    bool steps = padTimingOffset[pad] != 0.0;
    bool micro = false;
    for (int s = 0; s < kNumSteps; ++s)
    {
        steps = steps || r.lanes[kLaneLevel][s] >= kStepThreshold;
        micro = micro || r.lanes[kLaneMicroTiming][s] != 0.5f;
    }
    padHasSteps[pad] = steps;
    padMicroTiming[pad] = micro;
}
