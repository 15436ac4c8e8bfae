// A bounded queue of parameter changes (index, value) from any number of threads to
// the one thread that shows them. push never allocates, locks or waits (it is safe on
// the audio thread) and fails when the queue is full; pop belongs to the one reader.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace morva
{

template <size_t N> class ChangeQueue
{
    static_assert((N & (N - 1)) == 0, "a power of two");

public:
    ChangeQueue()
    {
        for (size_t i = 0; i < N; ++i)
            cells[i].sequence.store(i, std::memory_order_relaxed);
    }

    bool push(int32_t index, float value)
    {
        size_t position = tail.load(std::memory_order_relaxed);
        for (;;)
        {
            Cell& c = cells[position & (N - 1)];
            const size_t sequence = c.sequence.load(std::memory_order_acquire);
            const intptr_t distance = (intptr_t)sequence - (intptr_t)position;
            if (distance == 0)
            {
                if (tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                {
                    c.index = index;
                    c.value = value;
                    c.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (distance < 0)
                return false; // full
            else
                position = tail.load(std::memory_order_relaxed);
        }
    }

    bool pop(int32_t& index, float& value)
    {
        const size_t position = head.load(std::memory_order_relaxed);
        Cell& c = cells[position & (N - 1)];
        const size_t sequence = c.sequence.load(std::memory_order_acquire);
        if ((intptr_t)sequence - (intptr_t)(position + 1) < 0) return false; // empty
        index = c.index;
        value = c.value;
        c.sequence.store(position + N, std::memory_order_release);
        head.store(position + 1, std::memory_order_relaxed);
        return true;
    }

    bool empty() const
    {
        return head.load(std::memory_order_acquire) == tail.load(std::memory_order_acquire);
    }

private:
    struct Cell
    {
        std::atomic<size_t> sequence{0};
        int32_t index = 0;
        float value = 0;
    };
    Cell cells[N];
    std::atomic<size_t> head{0};
    std::atomic<size_t> tail{0};
};

} // namespace morva
