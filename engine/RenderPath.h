// How the render loop runs its per-frame chain for pads that play plainly:
// fused per group of eight pads (AVX2, x86-64 processors that have it),
// fused per group of four (SSE2: every x86 processor, the 32-bit Windows
// build), or stage by stage, four pads to a vector (everywhere; what pads
// that do not play plainly always take). All three give the same output
// bits. Chosen once from the processor; tests and the benchmark may pick a
// narrower one.
#pragma once

namespace morva
{

enum class RenderPath
{
    Staged,
    Narrow,
    Wide
};

RenderPath renderPath();
bool renderPathAvailable(RenderPath path);
void setRenderPath(RenderPath path); // the widest available up to path
const char* renderPathName(RenderPath path);

} // namespace morva
