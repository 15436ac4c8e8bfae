// Integer helpers of the sequencer: counts of sixteenths, bars and frames can
// fall below zero (timing offsets near the song start, micro-timing, host
// relocation and cycles), so every count that becomes an index goes through
// a modulo whose result is never negative, and every divisor is checked.
#pragma once

#include <cstdint>

namespace morva
{

// a mod n in 0..n-1 for any a; 0 when n is 0 or below.
inline int32_t floorMod(int32_t a, int32_t n)
{
    if (n <= 0) return 0;
    const int32_t r = a % n;
    return r < 0 ? r + n : r;
}

} // namespace morva
