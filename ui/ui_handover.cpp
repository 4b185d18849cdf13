#include "ui/ui_handover.h"

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ql::ui {

namespace {

struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    bool ran = false;
};

} // namespace

bool UiHandover::apply(const std::function<void()>& change) const {
    if (m_token->isCancelled())
        return false;
    if (QThread::currentThread() == m_context->thread()) {
        change();
        return true;
    }
    auto completion = std::make_shared<Completion>();
    // Cancelling happens on the user-interface thread too, so the check below and the change are
    // never interleaved with it: a change either runs before the cancel or not at all.
    QMetaObject::invokeMethod(
        m_context,
        [change, completion, token = m_token] {
            if (!token->isCancelled())
                change();
            const std::lock_guard lock(completion->mutex);
            completion->ran = true;
            completion->done.notify_one();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(completion->mutex);
    // Waiting in short steps lets a cancelled worker leave even if the window never gets to it.
    while (!completion->ran) {
        if (m_token->isCancelled())
            return false;
        completion->done.wait_for(lock, std::chrono::milliseconds(20));
    }
    return !m_token->isCancelled();
}

} // namespace ql::ui
