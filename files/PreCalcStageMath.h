// Small helpers shared by the PreCalc stage sources (not part of the
// renderer's interface).
#pragma once

#include <cmath>
#include <cstdint>

#include "state/Filters.h"

namespace morva::stage
{

constexpr float kPi = 3.14159265358979f;

// Limited to -1..1 (a NaN stays NaN: the comparisons leave it alone).
inline float limit1(float x)
{
    if (x > 1.f) return 1.f;
    if (x < -1.f) return -1.f;
    return x;
}

// A value that is not a finite number counts as silence.
inline float finiteOr0(float x)
{
    return std::isfinite(x) ? x : 0.f;
}

// 2^(k/12); for negative k through the reciprocal, exactly 1 for 0.
inline float semitoneFactor(float k)
{
    if (k == 0.f) return 1.f;
    if (k > 0.f) return std::pow(2.0f, k / 12.f);
    return 1.f / std::pow(2.0f, -k / 12.f);
}

// A render filter made as new (its oversampling kept), then tuned.
inline void resetFilter(StateVariableFilter& f, float cutoffHz, float resonance, float rate)
{
    f.low = f.band = f.high = f.notch = f.f = 0.f;
    f.resonance = 0.05f;
    f.cutoff = 5550.f;
    f.scale = 256.f;
    f.drive = 0.15f;
    f.damping = 0.01f;
    f.setCoefficients(cutoffHz, resonance, rate);
}

// One step at the render rate: two ticks with the same input.
inline void filterStep(StateVariableFilter& f, float x)
{
    x = finiteOr0(x);
    f.tick(x);
    f.tick(x);
}

// y (K + 1) / (K |y| + 1) for K > -1 and y within -1..1: a compressor for
// K > 0, an expander for K < 0, limited to -1..1. y is limited first, which
// changes nothing where the curve stays within -1..1 and removes the pole
// of K < 0 beyond |y| = 1 / -K; a result that is not a number becomes 0.
inline float saturate(float y, float K)
{
    y = limit1(finiteOr0(y));
    const float den = K * std::fabs(y) + 1.f;
    if (!(den > 1e-12f)) return 0.f;
    return limit1(finiteOr0(y * (K + 1.f) / den));
}

} // namespace morva::stage

#include "files/PreCalcRenderer.h"

namespace morva::stage
{

// The frames a stage works on: the render length, never beyond the pair.
inline int32_t renderLength(const PreCalcJob& job)
{
    if (!job.left || !job.right) return 0;
    int32_t n = job.len.N;
    if (n > job.capacity) n = job.capacity;
    return n > 0 ? n : 0;
}

// A stored effect value limited to 0..1; one that is not a number counts as
// the neutral value.
inline float value01(float v, float neutral)
{
    if (v != v) return neutral;
    return v < 0.f ? 0.f : (v > 1.f ? 1.f : v);
}

} // namespace morva::stage
