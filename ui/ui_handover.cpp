#include "ui/ui_handover.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ql::ui {

namespace {

std::atomic<int> g_waiting{0};

// Counts the calling worker as waiting while it lives.
struct WaitingMark {
    WaitingMark() { ++g_waiting; }
    ~WaitingMark() { --g_waiting; }
    WaitingMark(const WaitingMark&) = delete;
    WaitingMark& operator=(const WaitingMark&) = delete;
};

struct Completion {
    std::mutex mutex;
    std::condition_variable done;
    bool ran = false;
};

} // namespace

bool UiHandover::apply(const std::function<void()>& change) const {
    const auto& token = sharedToken();
    if (token->isCancelled())
        return false;
    if (QThread::currentThread() == context()->thread()) {
        change();
        return true;
    }
    auto completion = std::make_shared<Completion>();
    // Cancelling happens on the user-interface thread too, so the check below and the change are
    // never interleaved with it: a change either runs before the cancel or not at all.
    QMetaObject::invokeMethod(
        context(),
        [change, completion, token] {
            if (!token->isCancelled())
                change();
            const std::lock_guard lock(completion->mutex);
            completion->ran = true;
            completion->done.notify_one();
        },
        Qt::QueuedConnection);
    const WaitingMark waiting;
    std::unique_lock lock(completion->mutex);
    // Waiting in short steps lets a cancelled worker leave even if the window never gets to it.
    while (!completion->ran) {
        if (token->isCancelled())
            return false;
        completion->done.wait_for(lock, std::chrono::milliseconds(20));
    }
    return !token->isCancelled();
}

int UiHandover::waitingWorkers() {
    return g_waiting.load();
}

} // namespace ql::ui
