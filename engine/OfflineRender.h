// The hand-over between host blocks and the offline renders (WAV pre-render,
// MIDI file export), which drive the render loop on the thread that issued
// the command. processReplacing and processEvents count themselves in for
// their whole run with a HostBlockScope and then read offlineRendering; an offline render raises
// the flag and then waits for the count to drop to zero. Both sides use
// sequentially consistent operations, so either the block sees the flag and
// returns silence, or the render waits until that block has ended: the two
// never run the render loop at the same time.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/MorvaDSP.h"

struct HostBlockScope
{
    explicit HostBlockScope(MorvaDSP& engine);
    ~HostBlockScope();
    HostBlockScope(const HostBlockScope&) = delete;
    HostBlockScope& operator=(const HostBlockScope&) = delete;

    // Whether an offline render holds the engine (read after the count is raised).
    bool offline() const;

    MorvaDSP& e;
};

// offlineRendering, read and written as an atomic byte.
inline std::atomic_ref<uint8_t> offlineFlag(MorvaDSP& e)
{
    return std::atomic_ref<uint8_t>(e.offlineRendering);
}
