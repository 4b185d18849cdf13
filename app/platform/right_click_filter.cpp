/*
 * Installs one filter object on a widget tree and keeps it on widgets added later, swallowing
 * right-button mouse events and context-menu events everywhere below the root.
 */
#include "app/platform/right_click_filter.h"

#include <QChildEvent>
#include <QMouseEvent>

namespace ql::app {

void RightClickFilter::attach(QObject* root) {
    root->installEventFilter(this); // installing twice keeps one filter
    for (QObject* child : root->children())
        attach(child);
}

bool RightClickFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildAdded:
        // A new child gets the filter, with all its own children, before it can take any click.
        attach(static_cast<QChildEvent*>(event)->child());
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            return true;
        break;
    case QEvent::ContextMenu:
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ql::app
