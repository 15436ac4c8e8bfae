// Small helpers shared by the editing tests.
#pragma once

#include <cstring>
#include <vector>

#include "tests/engine/EngineHarness.h"

namespace morva::test
{

// The engine state as bytes, to see that a call changed nothing.
inline std::vector<unsigned char> snapshot(Instance& in)
{
    const MorvaState& s = *in.effect;
    const auto* b = reinterpret_cast<const unsigned char*>(&s);
    return std::vector<unsigned char>(b, b + sizeof(MorvaState));
}

// A record whose every field tells where it came from.
inline void fillRecord(PatternRecord& r, float seed, int32_t start, int32_t length)
{
    for (int lane = 0; lane < kNumLanes; ++lane)
        for (int s = 0; s < kNumSteps; ++s)
            r.lanes[lane][s] = seed + 0.01f * (float)lane + 0.0005f * (float)s;
    for (int s = 0; s < kNumSteps; ++s)
    {
        r.stepTypes[s] = (s + (int)(seed * 100.f)) % 12;
        r.stepEnables[s] = (uint8_t)((s + (int)(seed * 100.f)) % 2);
    }
    r.startStep = start;
    r.startValue = (float)start / 16.f;
    r.length = length;
}

// Same steps, lanes, types, enables, start and length.
inline bool sameSteps(const PatternRecord& a, const PatternRecord& b)
{
    return std::memcmp(a.lanes, b.lanes, sizeof a.lanes) == 0 &&
           std::memcmp(a.stepTypes, b.stepTypes, sizeof a.stepTypes) == 0 &&
           std::memcmp(a.stepEnables, b.stepEnables, sizeof a.stepEnables) == 0 &&
           a.startStep == b.startStep && a.length == b.length;
}

} // namespace morva::test
