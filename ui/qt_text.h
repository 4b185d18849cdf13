#pragma once
// UTF-8 texts of the core as Qt strings, and the line ends of the two: the program's texts end
// lines in "\r\n", Qt's text boxes hold "\n".

#include <QString>

#include <string>
#include <string_view>

namespace ql::ui {

inline QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString toDisplayText(std::string_view text) {
    QString display = qt(text);
    display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return display;
}

inline std::string fromDisplayText(const QString& display) {
    QString text = display;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text.toStdString();
}

} // namespace ql::ui
