// The pan law of the sound path: for a pan p between 0 (left) and 1
// (right), the left gain 1 + cos(pi p) and the right gain 1 - cos(pi p).
// Both come from one odd polynomial in p - 1/2 for sin(pi (p - 1/2)):
// within 9e-7 of the exact law, 2 and 6e-8 at the sides, 1 and 1 in the
// centre, never below 0. One template serves the scalar path and every
// vector width (plain floats or the compiler's vector types): the same
// operations in the same order give the same bits in all of them (the
// engine is built without contracted multiply-adds).
#pragma once

namespace morva::voice
{

template <class F> inline void panGains(F p, F& left, F& right)
{
    const F y = p - 0.5f;
    const F y2 = y * y;
    F s = 2.541792238939192f + y2 * -0.5541447858040836f;
    s = -5.167145077316293f + y2 * s;
    s = 3.1415827666735625f + y2 * s;
    s = y * s;
    left = 1.f - s;
    right = 1.f + s;
}

} // namespace morva::voice
