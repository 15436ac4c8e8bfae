#include "engine/RenderPath.h"

#include <atomic>

namespace
{

bool processorHasWide()
{
#if defined(MORVA_WIDE_KERNEL) && (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2"); // also asks whether the system saves the registers
#else
    return false;
#endif
}

const bool kWideAvailable = processorHasWide();
std::atomic<int> chosen{kWideAvailable ? 1 : 0};

} // namespace

namespace morva
{

RenderPath renderPath()
{
    return chosen.load(std::memory_order_relaxed) ? RenderPath::Wide : RenderPath::Narrow;
}

bool wideRenderPathAvailable()
{
    return kWideAvailable;
}

void setRenderPath(RenderPath path)
{
    chosen.store(path == RenderPath::Wide && kWideAvailable ? 1 : 0, std::memory_order_relaxed);
}

const char* renderPathName(RenderPath path)
{
    if (path == RenderPath::Wide) return "AVX2, fused";
#if defined(__SSE2__)
    return "SSE2, staged";
#else
    return "portable, staged";
#endif
}

} // namespace morva
