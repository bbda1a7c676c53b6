#include "workerpool.h"

#include <iostream>
#include <sys/resource.h>
#include <unistd.h>

namespace varnel::appserver {

WorkerPool::WorkerPool(unsigned threads, std::size_t queueCapacity) : m_capacity(queueCapacity) {
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() { stop(); }

bool WorkerPool::tryPost(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        // Counted with the running jobs, so a burst that arrives before the idle workers wake
        // is not refused.
        if (m_stopping || m_queue.size() + m_running >= m_threads.size() + m_capacity) {
            ++m_refused;
            return false;
        }
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
    return true;
}

void WorkerPool::stop() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_queue);
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        if (thread.joinable())
            thread.join();
    // `dropped` goes here, outside the lock: a job's captures may take a while to release.
}

WorkerPool::Load WorkerPool::load() const {
    std::lock_guard lock(m_mutex);
    return {m_running, m_queue.size(), m_refused};
}

void WorkerPool::run() {
    // Linux takes a thread id here and changes that thread only.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            ++m_running;
        }
        try {
            job();
        } catch (const std::exception &e) {
            // Jobs catch their own errors; one that slips through must not end the thread.
            std::cerr << "appserver: worker job failed: " << e.what() << '\n';
        } catch (...) {
            std::cerr << "appserver: worker job failed\n";
        }
        job = nullptr; // its captures go before the job counts as done
        std::lock_guard lock(m_mutex);
        --m_running;
    }
}

} // namespace varnel::appserver
