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

    bool cancelled() const { return m_token->isCancelled(); }
    const CancellationToken& token() const { return *m_token; }

  private:
    QObject* m_context;
    std::shared_ptr<const CancellationToken> m_token;
};

} // namespace ql::ui
