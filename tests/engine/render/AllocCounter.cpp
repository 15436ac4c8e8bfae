/*
 * Counts heap allocations between start() and stop(), on one thread or on all of them. In a normal
 * build it defines the C and C++ allocation functions itself, calls note() and passes the request
 * on to the C library's own functions, which resolve() looks up on first use. With the address
 * sanitizer a hook calls note() instead. Requests made during the lookup are served from a static
 * arena, so later free and realloc calls must recognise its blocks.
 */
#include "tests/engine/render/AllocCounter.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with this macro, Clang through __has_feature, which is
// tested in a nested #if because other preprocessors can't parse the call.
#define MORVA_COUNT_WITH_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVA_COUNT_WITH_SANITIZER_HOOKS 1
#endif
#endif

#if defined(_WIN32)
#include <malloc.h>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

namespace
{

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
// The one thread whose allocations count; none: every thread's.
std::atomic<std::thread::id> countedThread{};

inline void note()
{
    // This runs inside malloc, so it must not allocate itself. Relaxed order is enough as the
    // counter publishes no other data.
    if (!counting.load(std::memory_order_relaxed)) return;
    const std::thread::id only = countedThread.load(std::memory_order_relaxed);
    if (only == std::thread::id{} || only == std::this_thread::get_id())
        allocations.fetch_add(1, std::memory_order_relaxed);
}

#if !MORVA_COUNT_WITH_SANITIZER_HOOKS

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using FreeFn = void (*)(void*);
#if !defined(_WIN32)
using AlignedFn = void* (*)(size_t, size_t);
using PosixAlignFn = int (*)(void**, size_t, size_t);
#endif

MallocFn realMalloc = nullptr;
CallocFn realCalloc = nullptr;
ReallocFn realRealloc = nullptr;
FreeFn realFree = nullptr;
#if !defined(_WIN32)
AlignedFn realAligned = nullptr;
PosixAlignFn realPosixAlign = nullptr;
#endif

// While the real functions are being looked up (the lookup itself may
// allocate) allocations come from this static arena and are never freed.
alignas(16) char arena[1 << 16];
size_t arenaUsed = 0;
bool resolving = false;

bool inArena(const void* p)
{
    // The real free and realloc never handed out these blocks and must not see them.
    return p >= arena && p < arena + sizeof arena;
}

void* arenaAlloc(size_t n)
{
    // 16 bytes in front hold the size, and the sum is rounded up to 16 so that each block stays
    // aligned: 10 bytes take 32, 20 bytes take 48.
    const size_t need = (n + 16 + 15) & ~size_t(15);
    if (arenaUsed + need > sizeof arena) return nullptr;
    char* p = arena + arenaUsed;
    arenaUsed += need;
    std::memcpy(p, &n, sizeof n);
    return p + 16;
}

size_t arenaSize(const void* p)
{
    size_t n;
    // Valid only for pointers from arenaAlloc, which put the size 16 bytes before them.
    std::memcpy(&n, (const char*)p - 16, sizeof n);
    return n;
}

void resolve()
{
    // The second test stops a lookup that allocates from starting another lookup.
    if (realMalloc || resolving) return;
    resolving = true;
#if defined(_WIN32)
    // The C runtime DLL's own functions, behind the ones this file defines.
    HMODULE crt = GetModuleHandleA("msvcrt.dll");
    realCalloc = (CallocFn)(void*)GetProcAddress(crt, "calloc");
    realRealloc = (ReallocFn)(void*)GetProcAddress(crt, "realloc");
    realFree = (FreeFn)(void*)GetProcAddress(crt, "free");
    // Set last, because a non-null realMalloc is what marks the lookup as done.
    realMalloc = (MallocFn)(void*)GetProcAddress(crt, "malloc");
#else
    // RTLD_NEXT skips the definitions in this program and finds the next ones, those of the C
    // library; a plain lookup could return the functions below and recurse without end.
    realCalloc = (CallocFn)dlsym(RTLD_NEXT, "calloc");
    realRealloc = (ReallocFn)dlsym(RTLD_NEXT, "realloc");
    realFree = (FreeFn)dlsym(RTLD_NEXT, "free");
    realAligned = (AlignedFn)dlsym(RTLD_NEXT, "aligned_alloc");
    realPosixAlign = (PosixAlignFn)dlsym(RTLD_NEXT, "posix_memalign");
    realMalloc = (MallocFn)dlsym(RTLD_NEXT, "malloc");
#endif
    resolving = false;
}

#endif

} // namespace

namespace morva::test::allocs
{

void start()
{
    allocations.store(0);
    countedThread.store(std::thread::id{});
    // Switched on last, after the count is zeroed and the thread filter cleared.
    counting.store(true);
}

void startOnThisThread()
{
    allocations.store(0);
    // The caller's own id becomes the filter, so start this on the thread that is to be measured.
    countedThread.store(std::this_thread::get_id());
    counting.store(true);
}

long stop()
{
    counting.store(false);
    return allocations.load();
}

} // namespace morva::test::allocs

#if MORVA_COUNT_WITH_SANITIZER_HOOKS

// The address sanitizer owns the allocation functions; its allocator calls
// these hooks for every allocation, whatever the entry point.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            size_t),
                                                         void (*freeHook)(const volatile void*));

namespace
{
void onAlloc(const volatile void*, size_t)
{
    note();
}
void onFree(const volatile void*) {}
// The initializer installs the hooks during static initialization; the variable exists only to
// make that call run. Frees are not counted, so their hook is empty.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onAlloc, onFree);
} // namespace

#else

extern "C"
{

    void* malloc(size_t n)
    {
        if (!realMalloc)
        {
            // Reached when the lookup itself allocates; calling resolve() here would return at
            // once with realMalloc still null.
            if (resolving) return arenaAlloc(n);
            resolve();
        }
        note();
        return realMalloc(n);
    }

    void* calloc(size_t a, size_t b)
    {
        if (!realCalloc)
        {
            if (resolving) return arenaAlloc(a * b); // the arena starts zeroed
            resolve();
        }
        note();
        return realCalloc(a, b);
    }

    void* realloc(void* p, size_t n)
    {
        if (inArena(p))
        {
            void* q = malloc(n);
            // An arena block moves to the real heap: the smaller of the two sizes is copied, 24
            // bytes when 24 grow to 100. The old block stays behind in the arena.
            if (q) std::memcpy(q, p, arenaSize(p) < n ? arenaSize(p) : n);
            return q;
        }
        if (!realRealloc) resolve();
        note();
        return realRealloc(p, n);
    }

    void free(void* p)
    {
        // Arena blocks are simply dropped, as the arena is never reused.
        if (!p || inArena(p)) return;
        if (!realFree) resolve();
        realFree(p);
    }

#if !defined(_WIN32) // the Windows C runtime has neither of these two
    void* aligned_alloc(size_t alignment, size_t n)
    {
        if (!realAligned) resolve();
        note();
        return realAligned(alignment, n);
    }

    int posix_memalign(void** out, size_t alignment, size_t n)
    {
        if (!realPosixAlign) resolve();
        note();
        return realPosixAlign(out, alignment, n);
    }
#endif

} // extern "C"

// The C++ allocation functions go through the counted malloc.
void* operator new(size_t n)
{
    // new must return a valid pointer even for 0 bytes, while malloc(0) may return null, which
    // would look like a failure here.
    void* p = malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t n)
{
    return operator new(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    return malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept
{
    return malloc(n ? n : 1);
}
#if defined(_WIN32)
// Aligned blocks come from the C runtime's _aligned_malloc, freed by _aligned_free.
void* operator new(size_t n, std::align_val_t a)
{
    // Noted here because this path does not pass through the malloc above.
    note();
    void* p = _aligned_malloc(n ? n : 1, (size_t)a);
    if (!p) throw std::bad_alloc();
    return p;
}
#define MORVA_FREE_ALIGNED(p) _aligned_free(p)
#else
// Memory from posix_memalign is released with the ordinary free.
#define MORVA_FREE_ALIGNED(p) free(p)
void* operator new(size_t n, std::align_val_t a)
{
    void* p = nullptr;
    // posix_memalign demands at least the alignment of a pointer, so a request for 4 is raised to
    // 8 on a 64-bit system. It already calls note(), so nothing is counted here.
    if (posix_memalign(&p, (size_t)a < sizeof(void*) ? sizeof(void*) : (size_t)a, n ? n : 1) != 0)
        throw std::bad_alloc();
    return p;
}
#endif
void* operator new[](size_t n, std::align_val_t a)
{
    return operator new(n, a);
}
void operator delete(void* p) noexcept
{
    free(p);
}
void operator delete[](void* p) noexcept
{
    free(p);
}
void operator delete(void* p, size_t) noexcept
{
    free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    MORVA_FREE_ALIGNED(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    MORVA_FREE_ALIGNED(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    MORVA_FREE_ALIGNED(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    MORVA_FREE_ALIGNED(p);
}

#endif
