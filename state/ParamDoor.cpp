#include "state/ParamDoor.h"

#include <initializer_list>

#include "state/EngineTypes.h"
#include "state/ParamIndex.h"

namespace morva
{

ValueRange parameterRange(int32_t index)
{
    if (index >= 0 && index < kNumParams) return {0.f, 1.f};
    // The selected pad's aliases of host parameters and the per-pad values
    // that the filter type, smoothing and modulation mode hold.
    if ((index >= kParamSelCutoff && index <= kParamSelVolume) ||
        (index >= kParamFilterType && index <= kParamSelFilterModMode) ||
        (index >= kParamFilterModMode && index < kParamFilterModMode + kNumPads))
        return {0.f, 1.f};
    // The standalone transport's tempo in BPM.
    if (index == kParamInternalTempo) return {0.f, kMaxInternalTempo};
    return {-kPrivateLimit, kPrivateLimit};
}

bool admitParameter(int32_t index, float& value)
{
    if (value != value) return false;
    const ValueRange r = parameterRange(index);
    value = finiteIn(value, r.lo, r.hi, r.lo);
    return true;
}

void admitLfoRecord(LfoRecord& l)
{
    for (float* f : {&l.output, &l.rate, &l.pwm, &l.toPan, &l.toPitch, &l.toFilter, &l.toLevel,
                     &l.toReso, &l.toStart})
        *f = finiteIn(*f, 0.f, 1.f, 0.5f);
    for (float* f : {&l.delay, &l.rise, &l.randomValue, &l.phase, &l.phaseOffset})
        *f = finiteIn(*f, 0.f, 1.f, 0.f);
    // The song position the phase counts from (quarter notes) and the rate
    // derived from the fields.
    l.phaseOrigin = finiteIn(l.phaseOrigin, -1.0e7f, 1.0e7f, 0.f);
    l.cyclesPerBeat = finiteIn(l.cyclesPerBeat, -1.0e4f, 1.0e4f, 0.f);
    if (l.shape < 0 || l.shape > 6) l.shape = 1;
    if (l.bpmSync < 0 || l.bpmSync > 4) l.bpmSync = 3;
}

void admitPreCalcSettings(PreCalcSettings& s)
{
    for (float* f : {&s.pitch, &s.bend, &s.stretch, &s.pwm, &s.spread, &s.sine, &s.saw, &s.square,
                     &s.triangle, &s.sub, &s.fuzz, &s.rePitch, &s.snap})
        *f = finiteIn(*f, 0.f, 1.f, 0.5f);
    for (float* f : {&s.softClip, &s.ringMod, &s.bits, &s.sampleRate})
        *f = finiteIn(*f, 0.f, 1.f, 0.f);
    s.bendAmount = finiteIn(s.bendAmount, 0.f, 1.f, 1.f);
}

} // namespace morva
