#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>

namespace varnel::appserver {

class BufferBudget;

// Bytes taken from a BufferBudget, given back when the lease ends.
class BufferLease {
public:
    BufferLease(BufferLease &&other) noexcept;
    BufferLease &operator=(BufferLease &&other) noexcept;
    ~BufferLease();

    std::size_t bytes() const { return m_bytes; }

private:
    friend class BufferBudget;
    BufferLease(BufferBudget *budget, std::size_t bytes) : m_budget(budget), m_bytes(bytes) {}
    void release();

    BufferBudget *m_budget;
    std::size_t m_bytes;
};

// The bytes the HTTP front may hold for all its connections together: request bodies being
// received and answers waiting for their readers. Thread-safe; must outlive its leases.
// Large items may fill only seven eighths of it: the rest is kept for small ones, so that a
// flood of large bodies or answers does not also turn away every small call.
class BufferBudget {
public:
    static constexpr std::size_t kSmall = 64 * 1024;

    explicit BufferBudget(std::size_t capacity) : m_capacity(capacity) {}

    // A lease on `bytes`, or nothing when that would pass what items of that size may fill.
    std::optional<BufferLease> reserve(std::size_t bytes);

    std::size_t used() const { return m_used.load(std::memory_order_relaxed); }
    std::size_t capacity() const { return m_capacity; }

private:
    friend class BufferLease;
    void give(std::size_t bytes) { m_used.fetch_sub(bytes, std::memory_order_relaxed); }

    const std::size_t m_capacity;
    std::atomic<std::size_t> m_used{0};
};

// Hands freed heap back to the system a moment after large answers went out. The allocator is
// tuned to keep large blocks (server/allocator.h), which suits a client decoding big tables
// again and again; a server that just sent a few hundred large answers would otherwise sit on
// that memory for good. Trims on a thread of its own, at most once per `delay`.
class MemoryTrimmer {
public:
    static constexpr std::size_t kLargeAnswer = 1024 * 1024;

    explicit MemoryTrimmer(std::chrono::milliseconds delay = std::chrono::seconds(1));
    ~MemoryTrimmer();
    MemoryTrimmer(const MemoryTrimmer &) = delete;
    MemoryTrimmer &operator=(const MemoryTrimmer &) = delete;

    // An answer of `bytes` was freed; a large one asks for a trim.
    void released(std::size_t bytes);

private:
    void run();

    const std::chrono::milliseconds m_delay;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_wanted = false;   // guarded by m_mutex
    bool m_stopping = false; // guarded by m_mutex
    std::thread m_thread;
};

} // namespace varnel::appserver
