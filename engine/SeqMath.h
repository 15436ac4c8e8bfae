// Integer helpers of the sequencer: counts of sixteenths, bars and frames can
// fall below zero (timing offsets near the song start, micro-timing, host
// relocation and cycles), so every count that becomes an index goes through
// a modulo whose result is never negative, and every divisor is checked.
#pragma once

#include <cstdint>
#include <cstring>

namespace morva
{

// a mod n in 0..n-1 for any a; 0 when n is 0 or below.
inline int32_t floorMod(int32_t a, int32_t n)
{
    if (n <= 0) return 0;
    const int32_t r = a % n;
    return r < 0 ? r + n : r;
}

// What start becomes after step is added to it n times, one addition after
// the other (each one rounded), to the bit. While every sum stays inside the
// binade of start, all of them are multiples of its unit in the last place
// u, and each addition adds step rounded to a multiple of u: the same
// amount each time (unless step / u ends in exactly one half, where the
// rounding to even depends on the sum). Then the n sums are start + k d,
// exactly, with d that rounded step: computed at once. Anything else
// (start below 2^-970 or negative, a step that is not positive, a sum
// leaving the binade) takes the additions one by one.
inline double repeatedSum(double start, double step, int32_t n)
{
    uint64_t bits;
    std::memcpy(&bits, &start, sizeof bits);
    const int32_t exponent = (int32_t)(bits >> 52); // the sign bit included: 0 when start >= 0
    if (n > 0 && exponent > 52 && exponent < 2047 && step > 0.0 && n < (1 << 20))
    {
        const uint64_t unitBits = (uint64_t)(exponent - 52) << 52;
        const uint64_t topBits = (uint64_t)(exponent + 1) << 52;
        double unit, top;
        std::memcpy(&unit, &unitBits, sizeof unit);
        std::memcpy(&top, &topBits, sizeof top);
        const double units = step / unit; // exact: a power of two
        if (units < 4503599627370496.0)   // 2^52
        {
            const double whole = (units + 4503599627370496.0) - 4503599627370496.0; // to even
            const double times = whole * (double)n;
            if (units - whole != 0.5 && units - whole != -0.5 && times < 4503599627370496.0)
            {
                const double end = start + times * unit; // exact below top
                if (end < top) return end;
            }
        }
    }
    for (int32_t k = 0; k < n; ++k)
        start += step;
    return start;
}

} // namespace morva
