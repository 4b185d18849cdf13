#pragma once
// Web addresses from the server: only http and https with a host are opened or navigated to;
// anything else is refused and logged.

#include <QString>

class QUrl;

namespace ql::app {

// True for an http or https address with a host; otherwise false, and the refusal is logged.
bool isWebAddress(const QUrl& url);

// Opens a web address in the desktop's browser; false when refused or when nothing opened it.
bool openWebAddress(const QString& address);

} // namespace ql::app
