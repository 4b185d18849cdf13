#pragma once
// A fixed set of threads for the work that may take longer than a socket event (the query
// page's SQL). The queue is bounded in all and per client address, and the workers take the
// addresses in turn, so a flood from one address waits behind its own jobs and never in front of
// another address's.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace ql {

class WorkerPool {
  public:
    // `perKey`: jobs of one key queued or running at once.
    WorkerPool(int threads, std::size_t maxQueued, std::size_t perKey);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the queue is full, the key has its share in the pool already, or the pool is
    // stopping; the job is then not run.
    bool submit(const std::string& key, std::function<void()> job);

    // Runs what is queued, then ends the threads.
    void stop();

  private:
    void run();

    struct Waiting {
        std::deque<std::function<void()>> jobs;
        std::size_t inPool = 0; // queued and running
    };

    std::size_t m_maxQueued;
    std::size_t m_perKey;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::unordered_map<std::string, Waiting> m_byKey;
    std::deque<std::string> m_turns; // keys with queued jobs, next first
    std::size_t m_queued = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace ql
