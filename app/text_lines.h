#pragma once
// The program's texts end lines in "\r\n"; Qt's text boxes hold "\n".

#include <QString>

#include <string>
#include <string_view>

namespace ql::app {

inline QString toDisplayText(std::string_view text) {
    QString display = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return display;
}

inline std::string fromDisplayText(const QString& display) {
    QString text = display;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text.toStdString();
}

} // namespace ql::app
