// The fused per-frame chain on eight lanes, built for AVX2 (without fused
// multiply-adds: the same bits as the stages one after the other). Only
// called when the processor has AVX2.
#include "engine/LaneKernelBody.inc"

void morva::lanes::runWideGroups(LaneGroup* groups, int count)
{
#if defined(__AVX2__)
    runGroups<8>(groups, count);
#else
    (void)groups, (void)count; // not built for AVX2: never chosen
#endif
}
