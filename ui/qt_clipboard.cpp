#include "ui/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ql::ui {

std::string QtClipboard::text() const {
    return QGuiApplication::clipboard()->text().toStdString();
}

void QtClipboard::setText(const std::string& utf8) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(utf8));
}

} // namespace ql::ui
