// The fused per-frame chain on four lanes: SSE2 on x86 (the 32-bit Windows
// build and processors without AVX2), plain vectors elsewhere.
#include "engine/LaneKernelBody.inc"

void morva::lanes::runNarrowGroup(LaneGroup& g)
{
    runGroup<4>(g);
}
