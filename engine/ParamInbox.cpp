/*
 * Queues one index and value for drain, publishing the filled entry by the release store of head
 * that comes last.
 */
#include "engine/ParamInbox.h"

namespace morva
{

bool ParamInbox::push(int32_t index, float value)
{
    std::lock_guard<std::mutex> one(writers);
    const uint32_t h = head.load(std::memory_order_relaxed);
    if (h - tail.load(std::memory_order_acquire) >= kSize) return false;
    ring[h % kSize] = {index, value};
    head.store(h + 1, std::memory_order_release);
    return true;
}

} // namespace morva
