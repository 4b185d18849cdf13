#pragma once
// How a worker changes the windows: every change runs on the user-interface thread, in the
// order made, and the worker waits until it is in effect. Once the worker is cancelled, its
// changes that have not run yet are dropped, so nothing of it reaches a window afterwards.

#include "base/cancellation.h"

#include <QObject>

#include <functional>
#include <memory>

namespace ql::ui {

class UiHandover {
  public:
    UiHandover(QObject* uiContext, std::shared_ptr<const CancellationToken> token)
        : m_context(uiContext), m_token(std::move(token)) {}

    // True when the change ran; false when the worker was cancelled first (the change is dropped).
    // Called on the user-interface thread itself, it runs the change at once.
    bool apply(const std::function<void()>& change) const;

    // Queues a change for the user-interface thread without waiting for it: for what must not run
    // inside a hand-over, such as a message box, whose own event loop would run the worker's later
    // hand-overs re-entrantly. Dropped when the worker is cancelled or the context is gone first.
    void post(std::function<void()> change) const;

    bool cancelled() const { return m_token->isCancelled(); }
    // How many workers wait in a hand-over right now, in the whole process (for teardown tests).
    static int waitingWorkers();
    const CancellationToken& token() const { return *m_token; }

  private:
    QObject* m_context;
    std::shared_ptr<const CancellationToken> m_token;
};

} // namespace ql::ui
