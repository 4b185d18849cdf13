#include "ui/worker.h"

namespace ql::ui {

Worker::Worker(QObject* uiContext, WorkerBody body) {
    m_thread = std::thread(
        [body = std::move(body), handover = UiHandover(uiContext, m_token), finished = m_finished] {
            body(handover);
            *finished = true;
        });
}

Worker::~Worker() {
    cancel();
    if (m_thread.joinable())
        m_thread.join();
}

WorkerSlot::~WorkerSlot() {
    cancel();
    m_retired.clear(); // joins; every cancelled worker leaves its hand-overs and network calls at once
}

void WorkerSlot::start(WorkerBody body) {
    cancel();
    m_current = std::make_unique<Worker>(m_context, std::move(body));
}

void WorkerSlot::cancel() {
    reapRetired();
    if (m_current) {
        m_current->cancel();
        m_retired.push_back(std::move(m_current));
    }
}

void WorkerSlot::reapRetired() {
    m_retired.remove_if([](const std::unique_ptr<Worker>& worker) { return worker->finished(); });
}

} // namespace ql::ui
