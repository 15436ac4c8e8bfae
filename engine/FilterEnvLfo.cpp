// Filter mode, envelope curve coefficients and the per-pad LFO.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"
#include "engine/PadSets.h"
#include "engine/VoiceMath.h" // (MORVA_SSE2)
#include "engine/VoiceStep.h"

using namespace morva;

void MorvaDSP::updateFilterMode(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    // Adding one half before truncating rounds to the nearest of four modes: a type of 0.1 gives
    // 0.8 and so mode 0, 0.5 gives mode 2 and 1.0 gives mode 3. Values beyond either end are
    // clamped.
    const int32_t mode = truncClamped((double)(padFilterType[pad] * 3.f + 0.5f), 0, 3);
    padFilterMode[pad] = (uint8_t)mode;
    padFilterOn[pad] = mode != 0;
}

// Turns the curve settings into factors for an exponential that runs by one multiplication per
// step. The multiplier raised to the stage's length equals the floor, so the product goes from 1
// to the floor in exactly that length, and (product - floor) * inverse goes from 1 to 0. Call it
// again after a change of curve or of decay or release length, since both enter the result.
void MorvaDSP::computeEnvelopeCurves(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    constexpr double kPi = 3.14159265358979323846;
    for (int s = 1; s <= 2; ++s)
    {
        double b = envelopeCurves[pad][s];
        if (!(b > 0.0)) b = 1e-14; // also NaN
        // Exactly one half would give c = 0.5 and log(1) = 0, and so a division by zero in k; the
        // nudge yields an almost straight line instead.
        if (b == 0.5) b = 0.49999999999999;
        if (b >= 1.0) b = 0.99999999999999;
        double c;
        if (b <= 0.5)
            c = (2 * b) * (2 * b) * (2 * b) / 2;
        else
            c = 1 - (2 * (1 - b)) * (2 * (1 - b)) * (2 * (1 - b)) / 2;
        // Keeps the logarithm below finite, because cubing a tiny b gives a c far smaller than
        // 1e-14.
        if (c < 1e-14) c = 1e-14;
        if (c > 0.99999999999999) c = 0.99999999999999;
        // For b = 0.1, c is 0.004, 1 / c - 1 is 249 and k about 0.569, which makes the floor 1 /
        // 249², about 0.000016. Above one half k turns negative: the floor and multiplier exceed 1
        // and the inverse is negative, so the scaled curve still falls from 1 to 0, bent the other
        // way.
        const double k = kPi / std::log(1 / c - 1);
        double length = s == 1 ? envDecayLen[pad] : envReleaseLen[pad];
        if (!(length >= 1.0)) length = 1.0; // a zero-length stage never divides by zero
        envCurveK[pad][s] = k;
        envCurveFloor[pad][s] = std::exp(-2 * kPi / k);
        envCurveInverse[pad][s] = 1 / (1 - envCurveFloor[pad][s]);
        envCurveMultiplier[pad][s] = std::exp(-2 * kPi / (length * k));
        envCurveProduct[pad][s] = 1;
    }
    const float c0 = envelopeCurves[pad][0];
    // Both branches meet at exponent 1 for a setting of 0.5; a setting of 0 gives 9 and a setting
    // of 1 gives 0.25.
    envAttackExponent[pad] = c0 < 0.5f ? (0.5f - c0) * 16.f + 1.f : 1.f / ((c0 - 0.5f) * 6.f + 1.f);
}

void MorvaDSP::updateLfoRate(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    LfoRecord& l = padLfo[pad];
    const float v = l.rate;
    if (l.freeRate)
    {
        // Cubing gives fine control at the slow end: a rate of 0.5 gives 12 cycles per beat and
        // 1.0 gives 96.
        l.cyclesPerBeat = v * v * v * 96.f;
        return;
    }
    const float b = v * 42.f;
    // Every three units of b double the speed. Rate 0.5 makes b 21 and n 7, so c is 128 and the
    // result 2 cycles per beat. The upper clamp of 30 keeps the shift within a 32-bit int.
    const int32_t n = truncClamped((double)(b / 3.f + 0.5f), 0, 30);
    float c = (float)(1 << n);
    const int32_t step = truncToInt((double)(b + 0.5f));
    // The remainder of a negative number is negative in C++, so adding 3 and taking it again keeps
    // m between 0 and 2.
    const int32_t m = ((step % 3) + 3) % 3;
    if (l.tripletSteps && m == 2)
        c *= 1.5f;
    else if (l.dottedSteps && m >= 1)
        c *= 1.33333f;
    l.cyclesPerBeat = c / 64.f;
}

void MorvaDSP::updateLfoActive(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    const LfoRecord& l = padLfo[pad];
    // Exact comparison works because 0.5 has an exact float value and initPadLfo writes just that.
    // Since updateLfo skips inactive pads, this has to run after a destination changes.
    padLfo[pad].active = l.toPan != 0.5f || l.toPitch != 0.5f || l.toFilter != 0.5f ||
                         l.toReso != 0.5f || l.toLevel != 0.5f || l.toStart != 0.5f;
}

void MorvaDSP::updateLfo(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    if (!padLfo[pad].active) return;
    voice::lfoStep(*this, pad, padSongPos[pad]);
}

MorvaDSP::FilterCoefficientLanes::FilterCoefficientLanes()
{
    // NaN is unequal to everything, so the first refresh of each pad computes both values whatever
    // the inputs are.
    for (int p = 0; p < kNumPads; ++p)
        hzOf[p] = dampingOf[p] = std::numeric_limits<float>::quiet_NaN();
}

namespace
{

// The mapped cutoffs stand for the mapper as it is now: if it changed, none
// is mapped yet.
inline void followMapper(MorvaDSP::FilterCoefficientLanes& c,
                         const Tarnwick::Utility::CExpMapper& mapper)
{
    if (mapper.logMin == c.logMin && mapper.logRange == c.logRange && mapper.min == c.min &&
        mapper.max == c.max)
        return;
    c.logMin = mapper.logMin;
    c.logRange = mapper.logRange;
    c.min = mapper.min;
    c.max = mapper.max;
    // Marks every mapped cutoff as out of date. The dampings stay, as they depend on the resonance
    // alone.
    for (int p = 0; p < kNumPads; ++p)
        c.hzOf[p] = std::numeric_limits<float>::quiet_NaN();
}

} // namespace

void MorvaDSP::refreshFilterCache(int32_t p)
{
    FilterCoefficientLanes& c = filterLanes;
    filterCache[p].pending = false;
    followMapper(c, *cutoffMapper);
    // hzOf remembers the input that hz was computed from, so the costly mapping runs only after a
    // change. The mapper has to be followed first, or a value from its former range would pass as
    // current.
    if (c.current[p] != c.hzOf[p])
    {
        c.hz[p] = cutoffMapper->valueAt(c.current[p]);
        c.hzOf[p] = c.current[p];
    }
    if (c.q[p] != c.dampingOf[p])
    {
        c.damping[p] = StateVariableFilter::resonanceDamping(c.q[p]);
        c.dampingOf[p] = c.q[p];
    }
}

void MorvaDSP::applyFilterCoefficients(int32_t p)
{
    if (p < 0 || p >= kNumPads) return;
    refreshFilterCache(p);
    const float hz = filterLanes.hz[p], damping = filterLanes.damping[p];
    StateVariableFilter& left = padFilters[2 * p];
    StateVariableFilter& right = padFilters[2 * p + 1];
    left.setCoefficientsDamped(hz, damping, engineRate);
    // The coefficients depend on the oversampling factor, so the right filter can take over the
    // left one's only when the factors are equal.
    if (right.oversampling == left.oversampling)
        right.copyCoefficients(left);
    else
        right.setCoefficientsDamped(hz, damping, engineRate);
}

void MorvaDSP::applyFilterCoefficients4(int32_t p)
{
    // All four pads must exist, otherwise none is touched. The aligned loads below also need p to
    // be a multiple of four.
    if (p < 0 || p + 4 > kNumPads) return;
#if defined(MORVA_SSE2)
    // refreshFilterCache on the four pads side by side (the mapper's
    // exponential and the resonance's power lane by lane where their input
    // changed), then StateVariableFilter::setCoefficientsDamped on the four
    // left filters, lane by lane the same operations; the right ones copy
    // them (or, at another oversampling, compute their own).
    FilterCoefficientLanes& cl = filterLanes;
    const Tarnwick::Utility::CExpMapper& mapper = *cutoffMapper;
    followMapper(cl, mapper);
    for (int i = 0; i < 4; ++i)
        filterCache[p + i].pending = false;
    auto pick = [](__m128 mask, __m128 yes, __m128 no)
    { return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no)); };
    const __m128 current = _mm_load_ps(cl.current + p), q = _mm_load_ps(cl.q + p);
    const __m128 hzOf = _mm_load_ps(cl.hzOf + p), remap = _mm_cmpneq_ps(current, hzOf);
    if (const uint32_t moved = (uint32_t)_mm_movemask_ps(remap))
    {
        // (CExpMapper::valueAt: the exponential lane by lane, the rest side
        // by side.)
        alignas(16) float logValue[4], raw[4] = {};
        _mm_store_ps(logValue, _mm_add_ps(_mm_mul_ps(_mm_set1_ps(mapper.logRange), current),
                                          _mm_set1_ps(mapper.logMin)));
        // Each round clears the lowest set bit, so a mask of 1010 visits lanes 1 and 3. Lanes that
        // did not move keep a raw value of 0, which the final pick discards in favour of the
        // stored hz.
        for (uint32_t m = moved; m; m &= m - 1)
        {
            const int i = pads::lowest(m);
            raw[i] = std::exp(logValue[i]);
        }
        const __m128 r = _mm_load_ps(raw), least = _mm_set1_ps(mapper.min),
                     most = _mm_set1_ps(mapper.max);
        __m128 value = pick(_mm_cmplt_ps(r, least), least, pick(_mm_cmpgt_ps(r, most), most, r));
        // NaN fails both comparisons above and would slip through them, so it is replaced by the
        // minimum here.
        value = pick(_mm_cmpord_ps(value, value), value, least);
        _mm_store_ps(cl.hz + p, pick(remap, value, _mm_load_ps(cl.hz + p)));
        _mm_store_ps(cl.hzOf + p, pick(remap, current, hzOf));
    }
    for (uint32_t m = (uint32_t)_mm_movemask_ps(_mm_cmpneq_ps(q, _mm_load_ps(cl.dampingOf + p))); m;
         m &= m - 1)
    {
        const int i = p + pads::lowest(m);
        cl.damping[i] = StateVariableFilter::resonanceDamping(cl.q[i]);
        cl.dampingOf[i] = cl.q[i];
    }
    alignas(16) float over[4];
    StateVariableFilter* fs = &padFilters[2 * p];
    for (int i = 0; i < 4; ++i)
    {
        const int32_t o = fs[2 * i].oversampling;
        // A factor of zero or less counts as 1, which keeps the divisor below from becoming zero.
        over[i] = (float)(o > 0 ? o : 1);
    }
    const float* hz = cl.hz + p;
    const float* bound = cl.damping + p;
    const __m128 rate = _mm_set1_ps(engineRate), h = _mm_load_ps(hz);
    const __m128 least = _mm_set1_ps(31.f), quarter = _mm_set1_ps(0.25f), two = _mm_set1_ps(2.f);
    __m128 c = _mm_min_ps(h, rate); // h < rate ? h : rate
    // The minimum instruction returns its second operand when one is NaN, so a NaN cutoff would
    // come out as the full rate; testing h itself sends it to the lower bound of 31.
    c = pick(_mm_or_ps(_mm_cmpngt_ps(c, least), _mm_cmpunord_ps(h, h)), least, c);
    __m128 x = _mm_div_ps(c, _mm_mul_ps(rate, _mm_load_ps(over)));
    // Caps the cutoff at a quarter of the oversampled rate: 20000 at a rate of 44100 without
    // oversampling is 0.45 and becomes 0.25, while 1000 stays at 0.023.
    x = pick(_mm_cmpnlt_ps(x, quarter), quarter, x);
    x = _mm_mul_ps(x, _mm_set1_ps(3.1415925f));
    const __m128 xx = _mm_mul_ps(x, x);
    const __m128 poly =
        _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.00761f), x), x), _mm_set1_ps(0.16605f));
    // The polynomial approximates sin(x) / x, so f is close to 2 sin(x). At the cap, x is about
    // 0.785 and f about 1.414.
    const __m128 f =
        _mm_mul_ps(_mm_mul_ps(two, x), _mm_add_ps(_mm_set1_ps(1.f), _mm_mul_ps(xx, poly)));
    // The highest damping allowed shrinks as f grows: at the cap it is about 0.707, and for low
    // cutoffs the limit of 2 applies.
    __m128 l = _mm_sub_ps(_mm_div_ps(two, f), _mm_div_ps(f, two));
    l = pick(_mm_cmpgt_ps(l, two), two, l);
    const __m128 damping = _mm_min_ps(l, _mm_load_ps(bound)); // l < bound ? l : bound
    alignas(16) float cs[4], fv[4], dv[4];
    _mm_store_ps(cs, c);
    _mm_store_ps(fv, f);
    _mm_store_ps(dv, damping);
    for (int i = 0; i < 4; ++i)
    {
        StateVariableFilter& left = fs[2 * i];
        StateVariableFilter& right = fs[2 * i + 1];
        left.cutoff = cs[i];
        left.f = fv[i];
        left.damping = dv[i];
        // Adding and subtracting a tiny constant rounds a band value far below 1e-18 to zero,
        // which keeps slow denormal numbers out of the filter, and leaves ordinary values
        // unchanged.
        left.band = (left.band + 1e-18f) - 1e-18f;
        if (right.oversampling == left.oversampling)
        {
            // (copyCoefficients)
            right.cutoff = cs[i];
            right.f = fv[i];
            right.damping = dv[i];
            right.band = (right.band + 1e-18f) - 1e-18f;
        }
        else
            right.setCoefficientsDamped(hz[i], bound[i], engineRate);
    }
#else
    for (int i = 0; i < 4; ++i)
        applyFilterCoefficients(p + i);
#endif
}
