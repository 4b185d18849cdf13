#include "ui/worker_link.h"

namespace ql::ui {

void WorkerLink::deliver(std::function<void()> onUiThread) const {
    // Queued calls on one context run in the order they were queued.
    QMetaObject::invokeMethod(
        m_context,
        [onUiThread = std::move(onUiThread), token = m_token] {
            if (!token->isCancelled())
                onUiThread();
        },
        Qt::QueuedConnection);
}

} // namespace ql::ui
