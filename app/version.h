#pragma once
// The program's version and window title.

#include "net/cipher_settings.h"
#include "ui/qt_text.h"

#include <ql_build_settings.h>

#include <QString>

namespace ql::app {

inline QString versionText() {
    return ui::qt(build::kVersionText);
}

// The deciphered title prefix, " V" and the version text.
inline QString windowTitle() {
    return ui::qt(titlePrefixText()) + QStringLiteral(" V") + versionText();
}

} // namespace ql::app
