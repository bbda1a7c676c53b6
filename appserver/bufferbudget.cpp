/*
 * Keeps a shared count of bytes that buffers reserve and give back through move-only leases, and
 * trims the heap on a thread of its own after large answers are freed. reserve raises the count in
 * a compare-and-swap loop, and each lease lowers it once, in release. released only sets a flag,
 * which run answers after the delay with one malloc_trim.
 */
#include "bufferbudget.h"

#include <malloc.h>

#include <utility>

namespace varnel::appserver {

BufferLease::BufferLease(BufferLease &&other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr)), m_bytes(std::exchange(other.m_bytes, 0)) {}

BufferLease &BufferLease::operator=(BufferLease &&other) noexcept {
    if (this != &other) {
        release();
        m_budget = std::exchange(other.m_budget, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

BufferLease::~BufferLease() { release(); }

void BufferLease::release() {
    if (m_budget)
        m_budget->give(m_bytes);
    m_budget = nullptr;
    m_bytes = 0;
}

std::optional<BufferLease> BufferBudget::reserve(std::size_t bytes) {
    // Above kSmall the limit is seven eighths: of a 1,048,576-byte budget, a large item may fill
    // it only up to 917,504 bytes.
    const std::size_t limit = bytes <= kSmall ? m_capacity : m_capacity - m_capacity / 8;
    std::size_t used = m_used.load(std::memory_order_relaxed);
    do {
        // Checking bytes against limit first keeps limit - bytes from wrapping; a failed exchange
        // reloads used and the checks run again.
        if (bytes > limit || used > limit - bytes)
            return std::nullopt;
    } while (!m_used.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return BufferLease(this, bytes);
}

MemoryTrimmer::MemoryTrimmer(std::chrono::milliseconds delay)
    : m_delay(delay), m_thread([this] { run(); }) {}

MemoryTrimmer::~MemoryTrimmer() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void MemoryTrimmer::released(std::size_t bytes) {
    if (bytes < kLargeAnswer)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_wanted)
            return;
        m_wanted = true;
    }
    m_wake.notify_all();
}

void MemoryTrimmer::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_wanted; });
        // Waiting first lets a burst of large answers end before the one trim for all of them.
        if (m_wake.wait_for(lock, m_delay, [this] { return m_stopping; }))
            return;
        m_wanted = false;
        // The lock is dropped during the trim, so released is never held up by it.
        lock.unlock();
        malloc_trim(0);
        lock.lock();
    }
}

} // namespace varnel::appserver
