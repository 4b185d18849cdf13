/*
 * Runs each worker body on its own thread with a link bound to the worker's token and turns an
 * exception into a failure report delivered on the UI thread. The slot moves cancelled workers to
 * a retired list, drops finished ones at later cancels and joins the rest on stop.
 */
#include "ui/worker.h"

#include <exception>

namespace ql::ui {

Worker::Worker(QObject* uiContext, WorkerBody body, FailureReport failure) {
    // The token and the finished flag are initialised before this body runs, so the thread gets
    // shared copies of both.
    m_thread = std::thread([body = std::move(body), failure = std::move(failure),
                            link = WorkerLink(uiContext, m_token), finished = m_finished] {
        // An exception must not end the program; the window learns what went wrong instead.
        std::string error;
        try {
            body(link);
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unknown failure";
        }
        if (!error.empty() && failure)
            link.deliver([failure, error] { failure(error); });
        *finished = true;
    });
}

Worker::~Worker() {
    cancel();
    if (m_thread.joinable())
        m_thread.join();
}

WorkerSlot::~WorkerSlot() {
    stop();
}

void WorkerSlot::start(WorkerBody body) {
    cancel();
    m_current = std::make_unique<Worker>(m_context, std::move(body), m_failure);
}

void WorkerSlot::cancel() {
    reapRetired();
    if (m_current) {
        // Retired instead of destroyed, because destroying it would join its thread on the UI
        // thread.
        m_current->cancel();
        m_retired.push_back(std::move(m_current));
    }
}

void WorkerSlot::stop() {
    cancel();
    m_retired.clear(); // joins; every cancelled worker leaves its work and network calls at its token
}

bool WorkerSlot::idle() const {
    if (running())
        return false;
    for (const std::unique_ptr<Worker>& worker : m_retired)
        if (!worker->finished())
            return false;
    return true;
}

void WorkerSlot::reapRetired() {
    m_retired.remove_if([](const std::unique_ptr<Worker>& worker) { return worker->finished(); });
}

} // namespace ql::ui
