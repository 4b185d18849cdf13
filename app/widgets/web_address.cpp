#include "app/widgets/web_address.h"

#include "base/log.h"

#include <QDesktopServices>
#include <QUrl>

namespace ql::app {

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    if (url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
        !url.host().isEmpty())
        return true;
    // The scheme says why; the rest of the address may carry anything.
    logLine(LogCategory::App, "refused a non-web address, scheme \"" + scheme.left(20).toStdString() + "\"");
    return false;
}

bool openWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return isWebAddress(url) && QDesktopServices::openUrl(url);
}

} // namespace ql::app
