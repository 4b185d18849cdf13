/*
 * MessageBoxSink shows modal Qt boxes over its parent. PostedMessages passes each show call of a
 * worker through the worker's link to another sink. workerFailureReport turns a worker's error
 * text into one message.
 */
#include "app/widgets/message_sink.h"

#include "ui/worker_link.h"

#include <QMessageBox>

namespace ql::app {

void MessageBoxSink::show(const QString& text, const QString& title) {
    QMessageBox::information(m_parent, title, text);
}

bool MessageBoxSink::ask(const QString& text, const QString& title) {
    return QMessageBox::question(m_parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void PostedMessages::show(const QString& text, const QString& title) {
    // The lambda copies the text and title but holds the target by reference, so the target must
    // outlive every delivery still queued.
    m_link.deliver([&target = m_target, text, title] { target.show(text, title); });
}

std::function<void(const std::string&)> workerFailureReport(MessageSink& messages) {
    // `messages` is captured by reference, so the sink must live as long as the returned function.
    return [&messages](const std::string& error) {
        messages.show(kWorkerFailedMessage + QString::fromStdString(error));
    };
}

} // namespace ql::app
