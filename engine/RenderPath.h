// Which build of the render loop's fused chain runs: four lanes (SSE2, or
// plain vectors off x86) or eight (AVX2, x86-64 processors that have it).
// Both give the same output bits. Chosen once from the processor; tests
// and the benchmark may pick the narrow one.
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
