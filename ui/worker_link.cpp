#include "ui/worker_link.h"

#include <atomic>

namespace ql::ui {

namespace {

std::atomic<int> g_pending{0};

// Counts a delivery as pending from its queueing until it has run or has been dropped with its
// context, whichever ends the queued call.
class PendingMark {
  public:
    PendingMark() { ++g_pending; }
    ~PendingMark() { --g_pending; }
    PendingMark(const PendingMark&) = delete;
    PendingMark& operator=(const PendingMark&) = delete;
};

} // namespace

void WorkerLink::deliver(std::function<void()> onUiThread) const {
    // Queued calls on one context run in the order they were queued.
    QMetaObject::invokeMethod(
        m_context,
        [onUiThread = std::move(onUiThread), token = m_token, pending = std::make_shared<PendingMark>()] {
            if (!token->isCancelled())
                onUiThread();
        },
        Qt::QueuedConnection);
}

int WorkerLink::pendingDeliveries() {
    return g_pending.load();
}

} // namespace ql::ui
