/*
 * Checks a real-input FFT against a slow double-precision DFT, against signals whose spectrum is
 * known in advance, and by transforming forth and back. The n output floats are packed: slots 0 to
 * n/2 hold real parts, and slot n/2 + k holds the imaginary part of bin k for 0 < k < n/2. Neither
 * direction scales its result, so a round trip multiplies by n until rescale() is called. The
 * random inputs use fixed seeds, which lets a failure be repeated. The last tests cover lengths
 * the transform refuses and objects built on several threads at once.
 */
#include "platform/fft/FFTReal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{

const double kPi = 3.14159265358979323846;

// Reference: the packed spectrum by a direct DFT in double precision.
std::vector<double> directSpectrum(const std::vector<float>& x)
{
    // For real input the imaginary parts of bin 0 and bin n/2 are zero, so they get no slot. That
    // leaves n/2 + 1 real and n/2 - 1 imaginary values, n in all. For n = 6, slots 0 to 3 are real
    // parts and slots 4 and 5 the imaginary parts of bins 1 and 2.
    const long n = long(x.size()), half = n / 2;
    std::vector<double> f(static_cast<size_t>(n), 0.0);
    for (long k = 0; k <= half; ++k)
    {
        double re = 0, im = 0;
        for (long t = 0; t < n; ++t)
        {
            // Taking k * t modulo n keeps the angle within one turn without changing its sine or
            // cosine, so large products do not cost precision.
            const double a = -2.0 * kPi * double((k * t) % n) / double(n);
            re += x[size_t(t)] * std::cos(a);
            im += x[size_t(t)] * std::sin(a);
        }
        f[size_t(k)] = re;
        if (k > 0 && k < half) f[size_t(half + k)] = im;
    }
    return f;
}

// The same n and seed give the same samples on each call, so a test can compare separate runs.
std::vector<float> noise(long n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> x(static_cast<size_t>(n));
    for (float& v : x)
        v = d(gen);
    return x;
}

} // namespace

TEST(FFTReal, MatchesTheDirectTransformInThePackedLayout)
{
    // Length 2 has no imaginary slots at all, and 6 is even but not a power of two.
    for (long n : {2L, 6L, 16L, 4096L})
    {
        SCOPED_TRACE(n);
        FFTReal<float> fft(n);
        ASSERT_TRUE(fft.is_valid());
        EXPECT_EQ(fft.get_length(), n);
        std::vector<float> x = noise(n, unsigned(n));
        std::vector<float> f(static_cast<size_t>(n));
        fft.do_fft(f.data(), x.data());
        const std::vector<double> ref = directSpectrum(x);
        // Grows with n because the bins are sums of n terms: about 0.04 for 4096 and 0.00002 for
        // 2.
        const double tolerance = 1e-5 * n;
        for (long i = 0; i < n; ++i)
            ASSERT_NEAR(f[size_t(i)], ref[size_t(i)], tolerance) << i;
    }
}

TEST(FFTReal, TonesLandInTheirBinsWithTheSignConvention)
{
    const long n = 4096, half = n / 2;
    FFTReal<float> fft(n);
    // 1 and 2047 are the first and last bins that have both a real and an imaginary slot; the sine
    // at 2047 lands in slot 4095, the very end of the output.
    for (long bin : {1L, 100L, 2047L})
    {
        SCOPED_TRACE(bin);
        std::vector<float> c(static_cast<size_t>(n)), s(static_cast<size_t>(n)),
            fc(static_cast<size_t>(n)), fs(static_cast<size_t>(n));
        for (long t = 0; t < n; ++t)
        {
            const double a = 2.0 * kPi * double((bin * t) % n) / double(n);
            c[size_t(t)] = float(0.5 * std::cos(a));
            s[size_t(t)] = float(0.5 * std::sin(a));
        }
        fft.do_fft(fc.data(), c.data());
        fft.do_fft(fs.data(), s.data());
        for (long i = 0; i < n; ++i)
        {
            // Cosine: +A N/2 in the real slot of its bin; sine: -A N/2 in the imaginary slot.
            const double wantC = i == bin ? 0.5 * half : 0.0;
            // The minus sign comes from the forward kernel exp(-i a). With an amplitude of 0.5 the
            // slot holds -0.5 x 2048 = -1024.
            const double wantS = i == half + bin ? -0.5 * half : 0.0;
            ASSERT_NEAR(fc[size_t(i)], wantC, 0.05) << i;
            ASSERT_NEAR(fs[size_t(i)], wantS, 0.05) << i;
        }
    }
}

TEST(FFTReal, DcAndNyquistPositions)
{
    const long n = 4096, half = n / 2;
    FFTReal<float> fft(n);
    std::vector<float> dc(static_cast<size_t>(n), 0.25f), alt(static_cast<size_t>(n)),
        f(static_cast<size_t>(n));
    // +1, -1, +1 and so on is the highest frequency the length can hold, so its whole sum of 4096
    // lands in slot n/2.
    for (long t = 0; t < n; ++t)
        alt[size_t(t)] = (t & 1) != 0 ? -1.0f : 1.0f;

    fft.do_fft(f.data(), dc.data());
    EXPECT_FLOAT_EQ(f[0], 0.25f * n);
    for (long i = 1; i < n; ++i)
        ASSERT_NEAR(f[size_t(i)], 0.0f, 1e-3) << i;

    fft.do_fft(f.data(), alt.data());
    EXPECT_FLOAT_EQ(f[size_t(half)], float(n));
    for (long i = 0; i < n; ++i)
    {
        if (i != half)
        {
            ASSERT_NEAR(f[size_t(i)], 0.0f, 1e-3) << i;
        }
    }

    // And back: the Nyquist slot alone gives the alternating signal times N.
    std::vector<float> only(static_cast<size_t>(n), 0.0f), x(static_cast<size_t>(n));
    // A 1 in this slot comes back as +1, -1, +1 with amplitude 1. The forward transform of that
    // same signal gave 4096 here, and the ratio between the two is the factor N.
    only[size_t(half)] = 1.0f;
    fft.do_ifft(only.data(), x.data());
    for (long t = 0; t < n; ++t)
        ASSERT_NEAR(x[size_t(t)], alt[size_t(t)], 1e-5) << t;
}

TEST(FFTReal, InverseIsUnscaledAndRescaleUndoesIt)
{
    const long n = 4096;
    FFTReal<float> fft(n);
    const std::vector<float> x = noise(n, 7);
    std::vector<float> f(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    fft.do_fft(f.data(), x.data());
    fft.do_ifft(f.data(), y.data());
    // The values reach about 4096 here, so the tolerance is far wider than the 1e-6 used after
    // rescale().
    for (long i = 0; i < n; ++i)
        ASSERT_NEAR(y[size_t(i)], n * x[size_t(i)], 2e-3) << i;
    fft.rescale(y.data());
    for (long i = 0; i < n; ++i)
        ASSERT_NEAR(y[size_t(i)], x[size_t(i)], 1e-6) << i;

    // In place, both ways, and the object is reusable.
    std::vector<float> z = x;
    fft.do_fft(z.data(), z.data());
    // Exact equality: input and output sharing one buffer must not change a single value.
    EXPECT_EQ(z, f);
    fft.do_ifft(z.data(), z.data());
    fft.rescale(z.data());
    for (long i = 0; i < n; ++i)
        ASSERT_NEAR(z[size_t(i)], x[size_t(i)], 1e-6) << i;
}

TEST(FFTReal, InvalidLengthsOutputZeros)
{
    for (long n : {0L, 1L, 7L, -4L})
    {
        SCOPED_TRACE(n);
        FFTReal<float> fft(n);
        EXPECT_FALSE(fft.is_valid());
        // A vector cannot be made with a negative length, and there is nothing to transform at 0,
        // so these two lengths only check is_valid().
        if (n <= 0) continue;
        // The output starts at 5 so that zeros can only come from the transform having written
        // them. The inverse runs in place on the ones in x for the same reason.
        std::vector<float> x(static_cast<size_t>(n), 1.0f), f(static_cast<size_t>(n), 5.0f);
        fft.do_fft(f.data(), x.data());
        fft.do_ifft(x.data(), x.data());
        for (long i = 0; i < n; ++i)
        {
            EXPECT_EQ(f[size_t(i)], 0.0f);
            EXPECT_EQ(x[size_t(i)], 0.0f);
        }
    }
}

TEST(FFTReal, ObjectsMadeOnManyThreadsAgree)
{
    const long n = 4096;
    const std::vector<float> x = noise(n, 11);
    std::vector<float> ref(static_cast<size_t>(n));
    {
        // The reference object is destroyed at the end of this block, so none from this test is
        // alive when the threads start building theirs.
        FFTReal<float> fft(n);
        fft.do_fft(ref.data(), x.data());
    }
    // One int per thread, sized before any thread starts. Each thread writes only its own element,
    // so no lock is needed, and the totals are read after the joins.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int k = 0; k < 20; ++k)
                {
                    // Built anew in all 20 rounds, so that construction and destruction overlap
                    // between threads and not just the transforms. t is captured by value because
                    // the loop goes on changing it.
                    FFTReal<float> fft(n);
                    std::vector<float> f(static_cast<size_t>(n));
                    fft.do_fft(f.data(), x.data());
                    if (f != ref) ++mismatches[t];
                }
            });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(mismatches[t], 0) << t;
}
