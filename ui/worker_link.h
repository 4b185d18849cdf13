#pragma once
// What a worker holds of the user-interface thread: its run's cancellation token and one way to
// hand over what it computed. A worker reads and writes no widget and no model; it computes from a
// snapshot taken on the user-interface thread and delivers values to a slot there, which updates
// the models. Deliveries run in the order made, and one made by a run that has been cancelled or
// superseded since is dropped on the user-interface thread, where cancelling happens too, so nothing
// of that run reaches a window afterwards.

#include "base/cancellation.h"

#include <QObject>

#include <functional>
#include <memory>

namespace ql::ui {

class WorkerLink {
  public:
    WorkerLink(QObject* uiContext, std::shared_ptr<const CancellationToken> token)
        : m_context(uiContext), m_token(std::move(token)) {}

    // Queues `onUiThread` for the user-interface thread without waiting for it. It should call a
    // slot with the values the worker computed and capture nothing the worker read from a window.
    void deliver(std::function<void()> onUiThread) const;

    bool cancelled() const { return m_token->isCancelled(); }
    // How many deliveries wait for the user-interface thread right now, in the whole process: queued
    // and neither run nor dropped yet (for tests that close a window while values are on their way).
    static int pendingDeliveries();
    const CancellationToken& token() const { return *m_token; }

  protected:
    QObject* context() const { return m_context; }
    const std::shared_ptr<const CancellationToken>& sharedToken() const { return m_token; }

  private:
    QObject* m_context;
    std::shared_ptr<const CancellationToken> m_token;
};

} // namespace ql::ui
