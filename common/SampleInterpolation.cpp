/*
 * Out-of-line form of the shared inline interpolation; each call computes the weights anew.
 */
#include "common/SampleInterpolation.h"

float interpolateSample(float t, float a, float b, float c, float d)
{
    return morva::interpolate4(t, a, b, c, d);
}
