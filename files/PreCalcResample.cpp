// The first stage's Bend curve and the loop slice re-sequencer (the plain
// rate-conversion read, resampleSource, is the renderer's own).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "files/PreCalcRenderer.h"
#include "files/PreCalcStageMath.h"
#include "files/PreCalcStages.h"

namespace morva
{

using namespace stage;

double preCalcBendPosition(const PreCalcJob& job, int32_t i, int32_t frames)
{
    const double F = (double)job.len.F;
    if (frames <= 0) return F;
    float amount = value01(job.settings.bendAmount, 1.f);
    if (amount < 0.00001f) amount = 0.00001f;
    const float bend = value01(job.settings.bend, 0.5f);
    const float u = (float)i / (float)frames;
    const float b = (bend - 0.5f) * 1.99f;
    const float gamma = 1.f + 30.f * amount;
    const float w = b < 0.f ? 1.f - std::pow(1.f - u, gamma) : std::pow(u, gamma);
    const float ab = std::fabs(b);
    const float y = ab * w + (1.f - ab) * u;
    // The bent position leaves out the loop's Lc / N factor of the step.
    const double p =
        (double)frames * (double)y * ((double)job.s / (double)job.e) * (double)job.len.P;
    if (!(p >= 0.0) || p > F) return F;
    return p;
}

namespace
{

constexpr int32_t kSlices = 16;
constexpr int32_t kEarly = 250;      // every slice is taken this many frames early
constexpr int32_t kFadeFrames = 400; // crossfades and the zero-crossing margin

// One channel of the re-sequencer: h is the DC-blocked loop of lc frames
// (every read wraps into it), out the n frames it writes.
class SliceChannel
{
public:
    SliceChannel(const float* h, int32_t lc, const int32_t* start) : h(h), lc(lc), start(start) {}

    float at(int64_t i) const
    {
        i %= lc;
        if (i < 0) i += lc;
        return h[i];
    }

    // The last falling zero crossing of slice k, at least kFadeFrames before
    // the next slice; the next slice's start when there is none.
    int64_t endPoint(int32_t k) const
    {
        const int64_t lo = start[k], hi = (int64_t)start[k + 1] - kFadeFrames;
        for (int64_t j = hi; j > lo; --j)
            if (at(j) >= 0.f && at(j + 1) < 0.f) return j;
        return start[k + 1];
    }

    void render(float* out, int32_t n, double q) const;

private:
    const float* h;
    int64_t lc;
    const int32_t* start;
};

void SliceChannel::render(float* out, int32_t n, double q) const
{
    if (q >= 0.9999 && q <= 1.00001)
    {
        for (int32_t j = 0; j < n; ++j)
            out[j] = at(j);
        return;
    }
    int32_t k = 0;
    int64_t d = 0;
    if (q > 1.00001)
    {
        // Faster: each slice is cut short and crossfades over 400 / q frames
        // into the frames leading up to the next slice's start.
        const float fadeLength = (float)(kFadeFrames / q);
        int32_t g = -1;
        for (int32_t j = 0; j < n; ++j)
        {
            const double t = (double)j * q;
            if (t >= (double)start[k + 1] - kFadeFrames && g < 0) g = (int32_t)(kFadeFrames / q);
            ++d;
            if (t >= (double)start[k + 1])
            {
                d = 0;
                ++k;
                g = -1;
            }
            if (k >= kSlices)
            {
                std::fill(out + j, out + n, 0.f);
                return;
            }
            out[j] = at(start[k] + d);
            if (g >= 0)
            {
                const float alpha = (float)g / fadeLength;
                out[j] = alpha * out[j] + (1.f - alpha) * at((int64_t)start[k + 1] - g);
                --g;
            }
        }
        return;
    }

    // Slower: each slice plays forward to its last falling zero crossing z,
    // then on mirrored and inverted from z until the grid reaches the next
    // slice, which fades in along a quarter sine over 400 frames while the
    // previous slice's path fades out.
    int64_t z = endPoint(0);
    int64_t last = 0, r = 0; // the index last emitted; the fading path's next one
    int32_t D = 1, dir = 1, fade = 0;
    for (int32_t j = 0; j < n; ++j)
    {
        const double t = (double)j * q;
        const int64_t pos = start[k] + d;
        bool fill = false;
        if (pos >= z && (double)start[k + 1] >= t)
        {
            ++d;
            fill = true;
        }
        else if (pos < start[k + 1])
            ++d;
        else
        {
            D = dir;
            r = last + D;
            ++k;
            d = 0;
            fade = kFadeFrames;
            if (k >= kSlices)
            {
                std::fill(out + j, out + n, 0.f);
                return;
            }
            z = endPoint(k);
        }
        if (fill)
        {
            int64_t idx = 2 * z - start[k] - d;
            if (idx < 0)
                idx += lc;
            else if (idx >= lc)
                idx = 2 * lc - idx;
            out[j] = -at(idx);
            last = idx;
            dir = -1;
        }
        else
        {
            last = start[k] + d;
            out[j] = at(last);
            dir = 1;
        }
        if (fade > 0)
        {
            const float phi = (float)fade * kPi / 800.f;
            out[j] = out[j] * std::cos(phi) + (float)D * std::sin(phi) * at(r);
            r += D >= 0 ? 1 : -1;
            --fade;
        }
    }
}

} // namespace

void preCalcSliceResequence(PreCalcJob& job)
{
    const int32_t lc = std::min(job.len.Lc, job.capacity);
    const int32_t n = renderLength(job);
    if (lc < 1 || n == 0 || !job.left || !job.right) return;
    const double q = (double)job.len.Lc / (double)job.len.N;

    int32_t start[kSlices + 2];
    start[0] = 0;
    for (int32_t k = 1; k < kSlices; ++k)
        start[k] = (int32_t)((int64_t)k * lc / kSlices) - kEarly;
    start[kSlices] = start[kSlices + 1] = lc - 2;

    float* h = (float*)std::malloc(((size_t)lc + 2) * sizeof(float));
    if (!h) return;
    const float c = 1.f - 126.f / job.e;
    for (float* ch : {job.left, job.right})
    {
        // DC-blocking high-pass of the resampled loop.
        h[0] = ch[0];
        for (int32_t j = 1; j < lc; ++j)
            h[j] = ch[j] - ch[j - 1] + c * h[j - 1];
        h[lc] = h[lc + 1] = 0.f;
        SliceChannel(h, lc, start).render(ch, n, q);
    }
    std::free(h);
}

} // namespace morva
