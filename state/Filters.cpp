/*
 * Computes state-variable filter coefficients, filters one sample per call, and maps 0..1
 * exponentially onto a range. Coefficients must be set before the first tick, since initForEngine
 * leaves f at 4422. From then on low and band carry the signal between ticks.
 */
#include "state/Filters.h"

#include <cmath>

StateVariableFilter::StateVariableFilter() = default;

void StateVariableFilter::initForEngine()
{
    spare0 = low = band = high = notch = spare5 = 0;
    f = 4422;
    cutoff = 4422;
    resonance = 0.05f;
    scale = 256;
    drive = 0.15f;
    damping = 0.01f;
    oversampling = 2;
}

float StateVariableFilter::resonanceDamping(float reso)
{
    const float r = reso > 0 ? reso : 0.f;
    return 2.f * (1.f - std::pow(r, 0.25f));
}

void StateVariableFilter::setCoefficients(float cutoffHz, float reso, float rate)
{
    setCoefficientsDamped(cutoffHz, resonanceDamping(reso), rate);
}

void StateVariableFilter::setCoefficientsDamped(float cutoffHz, float resoDamping, float rate)
{
    float c = cutoffHz < rate ? cutoffHz : rate;
    // A NaN cutoff fails the comparison above and leaves c at rate, hence its own test.
    if (!(c > 31.f) || cutoffHz != cutoffHz) c = 31.f; // also a NaN cutoff
    cutoff = c;
    const float over = (float)(oversampling > 0 ? oversampling : 1);
    float x = c / (rate * over);
    if (!(x < 0.25f)) x = 0.25f; // also catches rate 0
    x *= 3.1415925f;
    // Approximates 2 sin(x): at the 0.25 ceiling f is about 1.414, which limits damping below to
    // about 0.707.
    f = 2.f * x * (1.f + x * x * (0.00761f * x * x - 0.16605f));
    // Rounds a denormal band to zero.
    band = (band + 1e-18f) - 1e-18f;
    float l = 2.f / f - f / 2.f;
    if (l > 2.f) l = 2.f;
    damping = l < resoDamping ? l : resoDamping;
}

void StateVariableFilter::copyCoefficients(const StateVariableFilter& from)
{
    cutoff = from.cutoff;
    f = from.f;
    damping = from.damping;
    band = (band + 1e-18f) - 1e-18f;
}

void StateVariableFilter::tick(float input)
{
    if (input > 0.9999f) input = 0.9999f;
    if (input < -0.9999f) input = -0.9999f;
    // Order matters: notch and low use the previous band, high the new low, band the new high.
    notch = input - damping * band;
    low = low + f * band;
    high = notch - low;
    band = (band + f * high - drive * band * band * band + 1e-18f) - 1e-18f;
}

namespace Tarnwick::Utility
{

CExpMapper::CExpMapper(float mn, float mx, float x)
{
    if (mn <= 0) mn = 1.0f;
    setRange(mn, mx);
    update(x);
}

void CExpMapper::setRange(float mn, float mx)
{
    min = mn;
    max = mx;
    range = mx - mn;
    logMin = std::log(mn);
    logMax = std::log(mx);
    logRange = logMax - logMin;
}

void CExpMapper::update(float x)
{
    // With 20..20000, x = 0.5 gives about 632, the geometric mean.
    logValue = logRange * x + logMin;
    raw = std::exp(logValue);
    value = within(raw);
}

} // namespace Tarnwick::Utility
