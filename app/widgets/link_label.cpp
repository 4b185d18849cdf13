/*
 * A label drawn as an underlined blue link with a pointing-hand cursor, grey when disabled. It
 * emits clicked when the left button is released over it while it is enabled.
 */
#include "app/widgets/link_label.h"

#include <QMouseEvent>

namespace ql::app {

LinkLabel::LinkLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QLabel { color: #0645ad; text-decoration: underline; }"
                                 "QLabel:disabled { color: gray; }"));
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Testing the release point lets a press dragged off the link end without a click. The base
    // handler still runs afterwards.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace ql::app
