// The song position's advance over many frames at once gives the bits of
// the additions one by one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/SeqMath.h"

using namespace morva;

namespace
{

double oneByOne(double start, double step, int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
        start = start + step;
    return start;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(SongPositionAdvance, RepeatedSumGivesTheBitsOfTheAdditions)
{
    // Starts in many binades, at their edges, near zero and below it; steps
    // of the tempos and rates that hosts use, steps of exactly half a unit in
    // the last place (rounded to even, sum by sum), steps too small to move
    // the sum and steps that leave the binade; counts of one frame to
    // several blocks.
    const double unitAtOne = std::ldexp(1.0, -52);
    const double starts[] = {0.0,
                             -0.0,
                             1e-310,
                             std::ldexp(1.0, -1000),
                             0.25,
                             0.9999999,
                             1.0,
                             1.0 + unitAtOne,
                             2.0 - 1e-9,
                             3.75,
                             17.123456789,
                             255.9999,
                             256.0,
                             1234.5678,
                             1e6 + 0.1,
                             std::ldexp(1.0, 40) + 3.0,
                             -1.5,
                             -0.001,
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    const double steps[] = {120.0 / 60.0 / 44100.0,
                            1.0 / 22050.0,
                            97.0 / 60.0 / 48000.0,
                            2.0 * 174.3 / 60.0 / 96000.0,
                            1.0 / (60.0 / 15.0 * 192000.0),
                            1.0 / 3.0,
                            unitAtOne / 2.0,
                            unitAtOne * 1.5,
                            unitAtOne * 2.5,
                            unitAtOne / 3.0,
                            unitAtOne * 1e-3,
                            0.75,
                            300.0,
                            0.0,
                            -1.0 / 22050.0};
    const int32_t counts[] = {0, 1, 2, 3, 63, 64, 65, 512, 4096};
    for (double start : starts)
        for (double step : steps)
            for (int32_t n : counts)
            {
                const double want = oneByOne(start, step, n), got = repeatedSum(start, step, n);
                EXPECT_TRUE(sameBits(want, got) || (std::isnan(want) && std::isnan(got)))
                    << start << " + " << n << " x " << step << ": " << got << " for " << want;
            }

    // And song positions and steps at random: positions up to 2^12 beats,
    // steps from 1e-7 to 1e-3 beats.
    uint64_t seed = 12345;
    auto next = [&]
    {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (double)(seed >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < 20000; ++i)
    {
        const double start = std::ldexp(next(), (int)(next() * 13.0));
        const double step = std::pow(10.0, -7.0 + 4.0 * next());
        const int32_t n = 1 + (int32_t)(next() * 600.0);
        ASSERT_TRUE(sameBits(oneByOne(start, step, n), repeatedSum(start, step, n)))
            << start << " + " << n << " x " << step;
    }
}
