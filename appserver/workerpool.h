#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace varnel::appserver {

// A fixed number of threads taking jobs from a bounded queue. A job that does not fit is refused
// at once: a client told "busy" can try again, one left waiting behind store work that may take
// seconds cannot. The workers run at a lower CPU priority than the rest of the process, so that
// quick answers given on the I/O threads do not wait for CPU behind long searches.
class WorkerPool {
public:
    WorkerPool(unsigned threads, std::size_t queueCapacity);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Queues `job`; false when every worker is busy and `queueCapacity` jobs already wait, or
    // when the pool has stopped. A job must not throw.
    bool tryPost(std::function<void()> job);
    // Drops the jobs still queued and waits for the running ones to end.
    void stop();

    struct Load {
        std::size_t busy = 0;     // workers running a job
        std::size_t queued = 0;   // jobs waiting for a worker
        std::uint64_t refused = 0; // jobs tryPost refused since the pool started
    };
    Load load() const;

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue; // guarded by m_mutex
    std::size_t m_running = 0;                // guarded by m_mutex
    bool m_stopping = false;                  // guarded by m_mutex
    std::uint64_t m_refused = 0;              // guarded by m_mutex
    const std::size_t m_capacity;
    std::vector<std::thread> m_threads;
};

} // namespace varnel::appserver
