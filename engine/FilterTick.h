// Two ticks of a pad's state-variable filter with the same input, as the
// render loop runs them (the filter at twice the rate): the terms of
// StateVariableFilter::tick regrouped so that the band's chain from one
// tick to the next is short. With k = damping + f and m = f k:
//   high = (x - low) - k band, notch = x - damping band (before low moves),
//   low += f band,
//   band = (((band + f (x - low)) - m band) - drive band^3 + 1e-18) - 1e-18.
// The same filter, a few units in the last place from the tick's own
// order. One template serves the scalar path and every vector width (plain
// floats or the compiler's vector types): the same operations in the same
// order give the same bits in all of them (the engine is built without
// contracted multiply-adds). x is already between -0.9999 and 0.9999; hi
// and no receive the last tick's high-pass and notch outputs.
#pragma once

namespace morva::voice
{
template <class F>
inline void filterTwoTicks(F x, F fc, F dm, F dr, F k, F m, F& lo, F& ba, F& hi, F& no)
{
    for (int tick = 0; tick < 2; ++tick)
    {
        const F xl = x - lo;
        hi = xl - k * ba;
        no = x - dm * ba;
        const F u = fc * xl;
        lo = lo + fc * ba;
        const F cubic = (ba * ba) * (dr * ba);
        ba = ((((ba + u) - m * ba) - cubic) + 1e-18f) - 1e-18f;
    }
}
} // namespace morva::voice
