// The 4-point interpolation of the sample path, shared by the voices and the
// PreCalc renderer.
#pragma once

namespace morva
{

// b at the position, a before it, c and d after it; t the fraction:
//   b + t/2 ((c - a) + t ((a - 2b + c) + t (3(a - d) + 9(c - b)
//            + t (5(d - a) + 15(b - c) + t (2(a - d) + 6(c - b))))))
// The three highest terms share z = (a - d) + 3(c - b) and the polynomial
// 3t - 5t^2 + 2t^3 = t (1 - t)(3 - 2t). The result is linear in a..d, so
// it is evaluated as four weights of t that both channels share.
struct InterpolationWeights
{
    float a, b, c, d;
    explicit InterpolationWeights(float t)
    {
        const float h = 0.5f * t;                            // t/2
        const float g = h * t;                               // t^2/2
        const float q = g * t * (1.f - t) * (3.f - 2.f * t); // z's factor
        a = g - h + q;
        b = 1.f - 2.f * g - 3.f * q;
        c = h + g + 3.f * q;
        d = -q;
    }
    float apply(const float* s) const { return (a * s[0] + d * s[3]) + (b * s[1] + c * s[2]); }
};

inline float interpolate4(float t, float a, float b, float c, float d)
{
    const float s[4] = {a, b, c, d};
    return InterpolationWeights(t).apply(s);
}

} // namespace morva

// 4-point interpolation of the sample at fraction t between b and c.
float interpolateSample(float t, float a, float b, float c, float d);
