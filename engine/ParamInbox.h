// Parameter sets that other threads make while the audio thread renders:
// they wait here, in order, and the audio thread applies them at its next
// block start, so that it never acts on half a change. A fixed ring, one
// writer at a time (writers lock among themselves, never the audio thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace morva
{

class ParamInbox
{
public:
    bool empty() const
    {
        return head.load(std::memory_order_acquire) == tail.load(std::memory_order_acquire);
    }

    // A writer (never the audio thread): false when the ring is full.
    bool push(int32_t index, float value);

    // The audio thread, or a writer while it holds the audio gate: every
    // queued set in order.
    template <class Apply> void drain(Apply&& apply)
    {
        uint32_t t = tail.load(std::memory_order_relaxed);
        const uint32_t h = head.load(std::memory_order_acquire);
        while (t != h)
        {
            const Entry e = ring[t % kSize];
            apply(e.index, e.value);
            ++t;
        }
        tail.store(t, std::memory_order_release);
    }

private:
    static constexpr uint32_t kSize = 4096;
    struct Entry
    {
        int32_t index;
        float value;
    };
    Entry ring[kSize] = {};
    std::atomic<uint32_t> head{0}; // next entry a writer fills
    std::atomic<uint32_t> tail{0}; // next entry to apply
    std::mutex writers;
};

} // namespace morva
