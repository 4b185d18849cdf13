/*
 * Runs jobs on a fixed set of threads with one queue per key. submit() appends a job and puts its
 * key in the turn list. Each worker takes the oldest job of the front key and sends that key to
 * the back when more jobs remain. All shared state is guarded by one mutex.
 */
#include "server/worker_pool.h"

namespace ql {

WorkerPool::WorkerPool(int threads, std::size_t maxQueued, std::size_t perKey)
    : m_maxQueued(maxQueued), m_perKey(perKey) {
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    stop();
}

bool WorkerPool::submit(const std::string& key, std::function<void()> job) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping || m_queued >= m_maxQueued)
            return false;
        Waiting& waiting = m_byKey[key];
        if (waiting.inPool >= m_perKey)
            return false;
        // A key is in m_turns exactly while it has queued jobs, so it appears there at most once.
        if (waiting.jobs.empty())
            m_turns.push_back(key);
        waiting.jobs.push_back(std::move(job));
        ++waiting.inPool;
        ++m_queued;
    }
    m_wake.notify_one();
    return true;
}

void WorkerPool::stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
}

void WorkerPool::run() {
    for (;;) {
        std::function<void()> job;
        std::string key;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_turns.empty(); });
            // Once the pool is stopping, workers still drain every turn before they return, so
            // queued jobs run.
            if (m_turns.empty())
                return;
            key = std::move(m_turns.front());
            m_turns.pop_front();
            Waiting& waiting = m_byKey[key];
            job = std::move(waiting.jobs.front());
            waiting.jobs.pop_front();
            if (!waiting.jobs.empty())
                m_turns.push_back(key); // its next job after every other key's
            // m_queued counts waiting jobs only; inPool below also counts the job that is running.
            --m_queued;
        }
        job();
        const std::lock_guard lock(m_mutex);
        const auto it = m_byKey.find(key);
        // A key's entry is removed when its last queued or running job ends.
        if (--it->second.inPool == 0)
            m_byKey.erase(it);
    }
}

} // namespace ql
