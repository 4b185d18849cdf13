/*
 * Shows each message as a blocking information box over the stored parent.
 */
#include "app/message_sink.h"

#include <QMessageBox>

namespace ql::app {

void MessageBoxSink::show(const QString& text, const QString& title) {
    QMessageBox::information(m_parent, title, text);
}

} // namespace ql::app
