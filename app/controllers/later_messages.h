#pragma once
// Messages asked for in a slot that a worker's delivery runs: each goes to its sink from the event
// loop once the slot has returned, so a message box's own event loop never runs in the middle of a
// delivery (where it would run later deliveries ahead of the rest of this one).

#include "app/widgets/message_sink.h"

#include <QObject>

namespace ql::app {

class LaterMessages : public MessageSink {
  public:
    // Dropped when `context` goes first.
    LaterMessages(MessageSink& target, QObject& context) : m_target(target), m_context(context) {}
    void show(const QString& text, const QString& title = kDefaultMessageTitle) override {
        QMetaObject::invokeMethod(
            &m_context, [target = &m_target, text, title] { target->show(text, title); },
            Qt::QueuedConnection);
    }

  private:
    MessageSink& m_target;
    QObject& m_context;
};

} // namespace ql::app
