// How the render loop runs its per-frame chain: stage by stage, four pads
// to a vector (SSE2, or plain vectors off x86), or fused per group of
// eight pads (AVX2, x86-64 processors that have it). Both give the same
// output bits. Chosen once from the processor; tests and the benchmark may
// pick the narrow one.
#pragma once

namespace morva
{

enum class RenderPath
{
    Narrow,
    Wide
};

RenderPath renderPath();
bool wideRenderPathAvailable();
void setRenderPath(RenderPath path); // Wide only where available
const char* renderPathName(RenderPath path);

} // namespace morva
