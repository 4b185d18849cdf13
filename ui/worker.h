#pragma once
// Worker threads that compute from what they were given and deliver their values to the
// user-interface thread through a WorkerLink. A worker owns its thread and joins it on
// destruction; the slot keeps one current worker, and a new one supersedes (cancels) the old,
// whose deliveries are dropped from then on and which finishes in the background without the
// user-interface thread waiting for it.

#include "ui/worker_link.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>

namespace ql::ui {

using WorkerBody = std::function<void(const WorkerLink&)>;
// Told on the user-interface thread when a worker's body ended with an exception (its text).
using FailureReport = std::function<void(const std::string&)>;

class Worker {
  public:
    Worker(QObject* uiContext, WorkerBody body, FailureReport failure = {});
    ~Worker(); // cancels and joins
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void cancel() { m_token->cancel(); }
    bool finished() const { return *m_finished; }
    bool cancelled() const { return m_token->isCancelled(); }

  private:
    std::shared_ptr<CancellationToken> m_token = std::make_shared<CancellationToken>();
    std::shared_ptr<std::atomic<bool>> m_finished = std::make_shared<std::atomic<bool>>(false);
    std::thread m_thread;
};

class WorkerSlot {
  public:
    explicit WorkerSlot(QObject* uiContext, FailureReport failure = {})
        : m_context(uiContext), m_failure(std::move(failure)) {}
    ~WorkerSlot(); // stop()

    // Cancels the current worker (it retires in the background) and starts a new one.
    void start(WorkerBody body);
    // Cancels the current worker; no worker is current afterwards.
    void cancel();
    // Cancels every worker of the slot and waits until each has ended (its owner is going away).
    void stop();
    bool running() const { return m_current && !m_current->finished(); }
    // No worker of the slot is left running, neither the current one nor one cancelled earlier.
    bool idle() const;

  private:
    void reapRetired();

    QObject* m_context;
    FailureReport m_failure;
    std::unique_ptr<Worker> m_current;
    std::list<std::unique_ptr<Worker>> m_retired;
};

} // namespace ql::ui
