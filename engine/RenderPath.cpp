/*
 * Keeps one process-wide choice of render path: it starts at the widest path the build and
 * processor can run, and a later set is narrowed the same way before it is stored.
 */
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

#if defined(__SSE2__) && !defined(MORVA_PLAIN_MATH)
constexpr bool kNarrowAvailable = true;
#else
constexpr bool kNarrowAvailable = false;
#endif
// Must stay above chosen: objects of one file are initialised in order, and the first value of
// chosen already reads this one.
const bool kWideAvailable = processorHasWide();

morva::RenderPath widestUpTo(morva::RenderPath path)
{
    using morva::RenderPath;
    if (path == RenderPath::Wide && kWideAvailable) return RenderPath::Wide;
    // Wide on a processor without AVX2 also lands here and becomes Narrow; a request for Narrow
    // cannot come back as Wide.
    if (path != RenderPath::Staged && kNarrowAvailable) return RenderPath::Narrow;
    return RenderPath::Staged;
}

std::atomic<int> chosen{(int)widestUpTo(morva::RenderPath::Wide)};

} // namespace

namespace morva
{

RenderPath renderPath()
{
    return (RenderPath)chosen.load(std::memory_order_relaxed);
}

bool renderPathAvailable(RenderPath path)
{
    return widestUpTo(path) == path;
}

void setRenderPath(RenderPath path)
{
    chosen.store((int)widestUpTo(path), std::memory_order_relaxed);
}

const char* renderPathName(RenderPath path)
{
    switch (path)
    {
    case RenderPath::Wide:
        return "AVX2, fused";
    case RenderPath::Narrow:
        return "SSE2, fused";
    case RenderPath::Staged:
        break;
    }
#if defined(__SSE2__)
    return "SSE2, staged";
#else
    return "portable, staged";
#endif
}

} // namespace morva
