#pragma once
// Worker threads that change windows through a UiHandover. A worker owns its thread and joins it
// on destruction; the slot keeps one current worker, and a new one supersedes (cancels) the old,
// which finishes in the background without the user-interface thread waiting for it.

#include "ui/ui_handover.h"

#include <functional>
#include <list>
#include <memory>
#include <thread>

namespace ql::ui {

using WorkerBody = std::function<void(const UiHandover&)>;

class Worker {
  public:
    Worker(QObject* uiContext, WorkerBody body);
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
    explicit WorkerSlot(QObject* uiContext) : m_context(uiContext) {}
    ~WorkerSlot();

    // Cancels the current worker (it retires in the background) and starts a new one.
    void start(WorkerBody body);
    // Cancels the current worker; no worker is current afterwards.
    void cancel();
    bool running() const { return m_current && !m_current->finished(); }

  private:
    void reapRetired();

    QObject* m_context;
    std::unique_ptr<Worker> m_current;
    std::list<std::unique_ptr<Worker>> m_retired;
};

} // namespace ql::ui
