// Filter mode, envelope curve coefficients and the per-pad LFO.
#include <cmath>
#include <cstdlib>

#include "common/TextFormat.h"
#include "engine/MorvaDSP.h"
#include "engine/VoiceStep.h"

using namespace morva;

void MorvaDSP::updateFilterMode(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    const int32_t mode = truncClamped((double)(padFilterType[pad] * 3.f + 0.5f), 0, 3);
    padFilterMode[pad] = (uint8_t)mode;
    padFilterOn[pad] = mode != 0;
}

void MorvaDSP::computeEnvelopeCurves(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    constexpr double kPi = 3.14159265358979323846;
    for (int s = 1; s <= 2; ++s)
    {
        double b = envelopeCurves[pad][s];
        if (!(b > 0.0)) b = 1e-14; // also NaN
        if (b == 0.5) b = 0.49999999999999;
        if (b >= 1.0) b = 0.99999999999999;
        double c;
        if (b <= 0.5)
            c = (2 * b) * (2 * b) * (2 * b) / 2;
        else
            c = 1 - (2 * (1 - b)) * (2 * (1 - b)) * (2 * (1 - b)) / 2;
        if (c < 1e-14) c = 1e-14;
        if (c > 0.99999999999999) c = 0.99999999999999;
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
    envAttackExponent[pad] = c0 < 0.5f ? (0.5f - c0) * 16.f + 1.f : 1.f / ((c0 - 0.5f) * 6.f + 1.f);
}

void MorvaDSP::updateLfoRate(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    LfoRecord& l = padLfo[pad];
    const float v = l.rate;
    if (l.freeRate)
    {
        l.cyclesPerBeat = v * v * v * 96.f;
        return;
    }
    const float b = v * 42.f;
    const int32_t n = truncClamped((double)(b / 3.f + 0.5f), 0, 30);
    float c = (float)(1 << n);
    const int32_t step = truncToInt((double)(b + 0.5f));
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
    padLfo[pad].active = l.toPan != 0.5f || l.toPitch != 0.5f || l.toFilter != 0.5f ||
                         l.toReso != 0.5f || l.toLevel != 0.5f || l.toStart != 0.5f;
}

void MorvaDSP::updateLfo(int32_t pad)
{
    if (pad < 0 || pad >= kNumPads) return;
    if (!padLfo[pad].active) return;
    voice::lfoStep(*this, pad, padSongPos[pad]);
}

void MorvaDSP::applyFilterCoefficients(int32_t p)
{
    if (p < 0 || p >= kNumPads) return;
    FilterCoefficientCache& cache = filterCache[p];
    cache.pending = false;
    // The mapper's exponential and the resonance's power only when their
    // inputs change.
    const Tarnwick::Utility::CExpMapper& mapper = *cutoffMapper;
    if (!cache.valid || cache.current != cache.hzOf || mapper.logMin != cache.logMin ||
        mapper.logRange != cache.logRange || mapper.min != cache.min || mapper.max != cache.max)
    {
        cache.hz = cutoffMapper->map(cache.current);
        cache.hzOf = cache.current;
        cache.logMin = mapper.logMin;
        cache.logRange = mapper.logRange;
        cache.min = mapper.min;
        cache.max = mapper.max;
    }
    if (!cache.valid || cache.q != cache.dampingOf)
    {
        cache.damping = StateVariableFilter::resonanceDamping(cache.q);
        cache.dampingOf = cache.q;
    }
    cache.valid = true;
    StateVariableFilter& left = padFilters[2 * p];
    StateVariableFilter& right = padFilters[2 * p + 1];
    left.setCoefficientsDamped(cache.hz, cache.damping, engineRate);
    if (right.oversampling == left.oversampling)
        right.copyCoefficients(left);
    else
        right.setCoefficientsDamped(cache.hz, cache.damping, engineRate);
}
