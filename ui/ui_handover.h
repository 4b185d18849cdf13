#pragma once
// How a worker changes the windows: every change runs on the user-interface thread, in the
// order made, and the worker waits until it is in effect. Once the worker is cancelled, its
// changes that have not run yet are dropped, so nothing of it reaches a window afterwards.

#include "ui/worker_link.h"

namespace ql::ui {

// The blocking hand-over is on its way out: workers move to WorkerLink::deliver one by one.
class UiHandover : public WorkerLink {
  public:
    using WorkerLink::WorkerLink;

    // True when the change ran; false when the worker was cancelled first (the change is dropped).
    // Called on the user-interface thread itself, it runs the change at once.
    bool apply(const std::function<void()>& change) const;

    // Queues a change for the user-interface thread without waiting for it: for what must not run
    // inside a hand-over, such as a message box, whose own event loop would run the worker's later
    // hand-overs re-entrantly. Dropped when the worker is cancelled first.
    void post(std::function<void()> change) const { deliver(std::move(change)); }

    // How many workers wait in a hand-over right now, in the whole process (for teardown tests).
    static int waitingWorkers();
};

} // namespace ql::ui
