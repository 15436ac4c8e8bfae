// The level and time-grid effects after the waveform effects: RingMod,
// SoftClip, Bits, SR, PWM, then (after Spread) Reverse or the closing fade,
// and Norm last.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/SampleInterpolation.h"
#include "files/FileEngine.h"
#include "files/PreCalcRenderer.h"
#include "files/PreCalcStageMath.h"
#include "files/PreCalcStages.h"

namespace morva
{

using namespace stage;

namespace
{

// Shapes the rendered pair in place, one effect per function, over the first renderLength(job)
// frames of job.left and job.right; no stage here changes that length. The caller runs them in a
// fixed order, so each hears the result of the one before, and it picks either the reverse or the
// closing fade. An effect whose setting is neutral, an empty render or a failed scratch allocation
// leaves the samples as they were. Normalising comes last because its gain depends on the peak the
// other stages leave.
template <typename Fn> void forEachSample(PreCalcJob& job, int32_t n, Fn fn)
{
    for (float* ch : {job.left, job.right})
        for (int32_t i = 0; i < n; ++i)
            ch[i] = fn(ch[i]);
}

// 4-point read of c (n frames) at pos for the pulse-width change: the frame
// before the first is the first; from n - 2 on the two frames after the
// floor are the floor frame itself.
float readCycle(const float* c, int32_t n, float pos)
{
    int32_t fl = (int32_t)std::floor(pos);
    if (fl < 0) fl = 0;
    if (fl > n - 1) fl = n - 1;
    const float t = pos - (float)fl;
    const float a = c[fl == 0 ? 0 : fl - 1];
    const float b = c[fl];
    const float x = fl >= n - 2 ? b : c[fl + 1];
    const float y = fl >= n - 2 ? b : c[fl + 2];
    return limit1(interpolateSample(t, a, b, x, y));
}

} // namespace

void preCalcRingMod(PreCalcJob& job)
{
    const float v = value01(job.settings.ringMod, 0.f);
    const int32_t n = renderLength(job);
    if (!(v > 0.049f) || n == 0) return;
    const float a = v * v;
    // The 1.01 keeps the period above zero at full setting. The sine runs at 52 * a / (1.01 - a)
    // Hz whatever the engine rate: about 17 Hz at v = 0.5 (a = 0.25) and about 5200 Hz at v = 1.
    const float period = (1.01f - a) * job.e / 52.f;
    if (!(period > 0.f)) return;
    for (int32_t i = 0; i < n; ++i)
    {
        // The phase starts just under a quarter turn, so the gain begins near 1 and the attack of
        // the sample is kept.
        const float g = std::sin(((float)i / period) * (2.f * kPi) * a + 1.5705f);
        job.left[i] *= g;
        job.right[i] *= g;
    }
}

void preCalcSoftClip(PreCalcJob& job)
{
    const float v = value01(job.settings.softClip, 0.f);
    const int32_t n = renderLength(job);
    if (!(v >= 0.01f) || n == 0) return;
    const float v2 = 2.f * v;
    // The drive grows with the cube of the setting: v = 0.5 gives a gain of 5, v = 1 gives 33.
    const float g = 1.f + 4.f * v2 * v2 * v2;
    forEachSample(job, n,
                  [g](float x)
                  {
                      const float y = g * x;
                      if (y > 1.f) return 1.f;
                      if (y < -1.f) return -1.f;
                      // At y = 1 the curve gives 1.5 * (1 - 1/3) = 1 with slope 0, so it meets the
                      // hard limit without a step or a corner. Quiet samples gain a further factor
                      // of about 1.5.
                      return 1.5f * (y - y * y * y / 3.f);
                  });
}

void preCalcBits(PreCalcJob& job)
{
    const float v = value01(job.settings.bits, 0.f);
    const int32_t n = renderLength(job);
    if (!(v > 0.f) || n == 0) return;
    // v = 0.5 gives 16 bits, so h = 32768 and steps of 1/32768. At v = 1 the count is 0, the
    // minimum of 2 for q makes h = 1, and what lies strictly between -1 and 1 becomes silence.
    const int32_t bits = std::clamp((int32_t)((1.f - v) * 32.f), 0, 31);
    float q = std::ldexp(1.f, bits);
    if (q < 2.f) q = 2.f;
    const float h = q / 2.f;
    // Truncated as a float: a sample far beyond 1 times 2^30 fits no integer.
    forEachSample(job, n, [h](float x) { return std::trunc(h * x) / h; });
}

void preCalcSampleRateReduce(PreCalcJob& job)
{
    const float v = value01(job.settings.sampleRate, 0.f);
    const int32_t n = renderLength(job);
    if (!(v > 0.f) || n == 0) return;
    float r = job.e / 88200.f;
    if (!(r > 0.f)) return;
    if (r < 1.f / 16.f) r = 1.f / 16.f; // no engine runs that slowly
    const float inv = 1.f / r;
    // The count is taken in double and checked before the cast, since a long render at a low
    // engine rate could exceed 32 bits. At 44100 Hz, 1000 frames become 2000.
    const int64_t m64 = (int64_t)((double)n * (double)inv);
    if (m64 < 1 || m64 > INT32_MAX - 8) return;
    const int32_t M = (int32_t)m64;
    float* up = (float*)std::malloc(((size_t)M + 1) * sizeof(float));
    if (!up) return;
    // v = 0.5 holds 32 frames, about 2756 Hz in effect, and v = 1 holds 128. Below about v = 0.108
    // the hold is 0 or 1, and only the two linear conversions act on the sound.
    const int32_t hold = (int32_t)(v * v * 128.f + 0.5f);

    for (float* ch : {job.left, job.right})
    {
        // Up to 88200 Hz, linear.
        for (int32_t k = 0; k < M; ++k)
        {
            const float p = (float)k * r;
            int32_t i = (int32_t)p;
            if (i > n - 1) i = n - 1;
            const float fr = p - std::floor(p);
            const float next = ch[i + 1 < n ? i + 1 : n - 1];
            up[k] = ch[i] * (1.f - fr) + next * fr;
        }
        // Every run of `hold` frames repeats its first.
        if (hold > 1)
            for (int32_t k = 0; k < M; ++k)
                up[k] = up[k - (k % hold)];
        // Back to the engine rate, linear.
        for (int32_t k = 0; k < n; ++k)
        {
            const float p = (float)k * inv;
            int32_t i = (int32_t)p;
            // Above 88200 Hz the position can pass the last upsampled frame: at 192000 Hz, 4
            // frames give M = 1, and k = 3 lands at 1.38.
            if (i > M - 1) i = M - 1;
            const float fr = p - std::floor(p);
            const float next = up[i + 1 < M ? i + 1 : M - 1];
            ch[k] = up[i] * (1.f - fr) + next * fr;
        }
    }
    std::free(up);
}

void preCalcPulseWidth(PreCalcJob& job)
{
    const float v = value01(job.settings.pwm, 0.5f);
    const int32_t n = renderLength(job);
    if (v == 0.5f || n == 0) return;
    // Below 1 the positive part of a cycle shrinks, above 1 it grows into the negative part; 1
    // would change nothing.
    float p = 2.f * v;
    if (p < 0.00001f) p = 0.00001f;
    float* c = (float*)std::malloc(((size_t)n + 2) * sizeof(float));
    if (!c) return;

    for (float* ch : {job.left, job.right})
    {
        // The cycles are read from this copy, because the loops below overwrite the channel while
        // later frames still need the old values.
        std::memcpy(c, ch, (size_t)n * sizeof(float));
        c[n] = c[n + 1] = 0.f;
        int32_t j = 0;
        // The negated test counts a NaN as negative, so one of the two scans moves past it and the
        // search for cycles cannot stall.
        while (j < n && !(c[j] >= 0.f)) // a leading negative run stays
            ++j;
        while (j < n)
        {
            const int32_t s0 = j;
            while (j < n && c[j] >= 0.f)
                ++j;
            const int32_t P = j - s0;
            while (j < n && !(c[j] >= 0.f))
                ++j;
            const int32_t E = j;
            // One less than the cycle's length, so the last frame of each cycle keeps its value.
            const int32_t C = E - 1 - s0;
            // With P = 60 and C = 100, v = 0.75 (p = 1.5) makes the positive part 80 frames and v
            // = 0.25 (p = 0.5) makes it 30.
            int64_t P2 = p >= 1.f ? (int64_t)((p - 1.f) * (float)(C - P) + 0.5f) + P
                                  : (int64_t)((float)P * p + 0.5f);
            // A sample that ends inside a positive run has C = P - 1; the clamp keeps the writes
            // within the cycle there too.
            P2 = std::clamp<int64_t>(P2, 0, C);
            const int32_t Pn = (int32_t)P2;
            for (int32_t k = 0; k < Pn; ++k)
                ch[s0 + k] = readCycle(c, n, (float)s0 + (float)P * (float)k / (float)Pn);
            const int32_t rest = C - Pn;
            // The negative part, starting at s0 + P, is stretched or squeezed into what is left:
            // in the example with 80 positive frames, 40 source frames go into 20.
            for (int32_t k = 0; k < rest; ++k)
                ch[s0 + Pn + k] =
                    readCycle(c, n, (float)(s0 + P) + (float)(C - P) * (float)k / (float)rest);
        }
    }
    std::free(c);
}

void preCalcReverse(PreCalcJob& job)
{
    const int32_t n = renderLength(job);
    if (!job.settings.reverse || n == 0) return;
    std::reverse(job.left, job.left + n);
    std::reverse(job.right, job.right + n);
}

void preCalcClosingFade(PreCalcJob& job)
{
    const int32_t n = renderLength(job);
    // Renders of 80 frames or fewer get no fade, which also keeps n - m inside the buffer.
    if (n <= 80) return;
    // m = 0 would be the frame after the render: not part of the sample.
    for (int32_t m = 1; m < 80; ++m)
    {
        // The gain is m / 80: 0.9875 where the fade begins, 0.0125 on the last frame.
        const float g = (float)m * 0.0125f;
        job.left[n - m] = limit1(job.left[n - m]) * g;
        job.right[n - m] = limit1(job.right[n - m]) * g;
    }
}

void preCalcNormalise(PreCalcJob& job)
{
    const int32_t n = renderLength(job);
    if (!job.settings.normalise || n == 0) return;
    // The small floor keeps the division below finite for a silent render, whose zeros stay zeros.
    float hi = 0.000001f, lo = 0.000001f;
    for (const float* ch : {job.left, job.right})
        for (int32_t i = 0; i < n; ++i)
        {
            if (ch[i] > hi) hi = ch[i];
            if (ch[i] < lo) lo = ch[i];
        }
    float peak = std::max(hi, -lo);
    // The cap means the gain is at least 1: a peak of 0.25 is raised four times, while one of 1.5
    // is left alone. One peak serves both channels, which keeps their balance.
    if (peak > 1.f) peak = 1.f;
    const float g = 1.f / peak;
    forEachSample(job, n, [g](float x) { return x * g; });
}

} // namespace morva
