// The one rule for every float that comes in from outside (a host's set, a
// controller, a chunk or a file): it is made finite and in range before any
// engine member, record, filter or smoothing stage sees it.
//
//   float v = hostValue;
//   if (!morva::admitParameter(index, v)) return; // NaN: the set is dropped
//
// Host parameters (0..518) live in 0..1. Private indices carry codes and
// counts beyond 1 (all pads from 2 on, file commands up to 10000 and more),
// so they are only kept finite and within kPrivateLimit, except the
// selected-pad aliases of host parameters, which are host values again.
#pragma once

#include <cstdint>

struct LfoRecord;
struct PreCalcSettings;
struct PatternRecord;

namespace morva
{

constexpr float kPrivateLimit = 1.0e7f;
constexpr float kMaxInternalTempo = 999.f;

// The range a value of `index` is kept within.
struct ValueRange
{
    float lo, hi;
};
ValueRange parameterRange(int32_t index);

// False for a NaN: it carries no value, so the set is dropped and every
// value stays as it was. Else true, with the value limited to the index's
// range (an infinity becomes the nearer bound).
bool admitParameter(int32_t index, float& value);

// A stored float: finite and within lo..hi, a NaN becomes `fallback`.
inline float finiteIn(float v, float lo, float hi, float fallback)
{
    if (v != v) return fallback;
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// The records as a chunk or a file hands them over: every float that the
// engine uses as a parameter value within its range (NaN to the default).
void admitLfoRecord(LfoRecord& l);
void admitPreCalcSettings(PreCalcSettings& s);

} // namespace morva
