/*
 * Loads the platform library on the first createWindow and keeps the resolved entry, so later
 * windows reuse it. A failed load or resolve leaves the entry unset, so the next call tries again.
 */
#include "app/platform/platform_module.h"

namespace ql::app {

PlatformModule::PlatformModule(const QString& path, NavigationGuard guard)
    : m_library(path), m_guard(std::move(guard)) {}

PlatformView* PlatformModule::createWindow(QString& error) {
    if (!m_create) {
        // The engine keeps threads and handlers of its own: once loaded, the module stays.
        m_library.setLoadHints(QLibrary::PreventUnloadHint);
        // The load hint must be set before load() for it to take effect.
        if (!m_library.load()) {
            error = m_library.errorString();
            return nullptr;
        }
        m_create = reinterpret_cast<CreatePlatformWindow>(m_library.resolve(kCreatePlatformSymbol));
        if (!m_create) {
            error = m_library.errorString();
            return nullptr;
        }
    }
    PlatformView* window = m_create(kPlatformInterface, &m_guard);
    // m_guard's address is never null, so a null window here means the entry refused the interface
    // number.
    if (!window)
        error = QStringLiteral("%1 was built for another version of the program").arg(m_library.fileName());
    return window;
}

} // namespace ql::app
