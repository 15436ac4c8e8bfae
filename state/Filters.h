// The state-variable filter (13 words, run at twice the sample rate by the
// engine) and the exponential cutoff mapper.
#pragma once

#include <cmath>
#include <cstdint>

struct StateVariableFilter
{
    float spare0 = 0;
    float low = 0;
    float band = 0;
    float high = 0;
    float notch = 0;
    float spare5 = 0;
    float f = 4422;
    float resonance = 0.05f;
    float cutoff = 50;
    float scale = 256;
    float drive = 0.15f;
    float damping = 0.01f;
    int32_t oversampling = 1;

    StateVariableFilter();

    // The engine's own initial state (oversampling 2, cutoff 4422).
    void initForEngine();
    void setCoefficients(float cutoffHz, float resonance, float sampleRate);
    // The same with the resonance's damping bound given (resonanceDamping).
    void setCoefficientsDamped(float cutoffHz, float resonanceDamping, float sampleRate);
    // What setCoefficients with from's arguments gives, when both run at
    // the same oversampling: from's coefficients, and the band flushed.
    void copyCoefficients(const StateVariableFilter& from);
    // 2 (1 - r^(1/4)), a resonance below 0 taken as 0.
    static float resonanceDamping(float resonance);
    void tick(float input);
};
static_assert(sizeof(StateVariableFilter) == 13 * 4);

namespace Tarnwick::Utility
{

// Maps 0..1 onto min..max exponentially.
class CExpMapper
{
public:
    CExpMapper(float min, float max, float x);
    virtual ~CExpMapper() = default;

    void setRange(float min, float max);
    void update(float x);
    // What map(x) gives, changing nothing; a value raw of the exponential
    // brought into min..max (NaN to min).
    float valueAt(float x) const { return within(std::exp(logRange * x + logMin)); }
    float within(float raw) const
    {
        const float v = raw < min ? min : (raw > max ? max : raw);
        return v == v ? v : min;
    }
    float map(float x)
    {
        update(x);
        return value;
    }
    float getValue() const { return value; }

    float value = 0;
    float min = 0;
    float max = 0;
    float range = 0;
    float raw = 0;
    float logMin = 0;
    float logMax = 0;
    float logValue = 0;
    float logRange = 0;
};

} // namespace Tarnwick::Utility
