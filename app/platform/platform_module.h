#pragma once
// Loads the qingluan-platform module (the platform window and the browser engine) the first time
// the window opens, and creates windows from it.

#include "app/platform/platform_view.h"

#include <QLibrary>

namespace ql::app {

class PlatformModule {
  public:
    // `path`: the module file; `guard` decides every address the windows' browsers go to.
    PlatformModule(const QString& path, NavigationGuard guard);

    // A new, hidden platform window; nullptr with `error` set when the module cannot be loaded or
    // was built for another interface.
    PlatformView* createWindow(QString& error);

  private:
    QLibrary m_library;
    NavigationGuard m_guard;
    CreatePlatformWindow m_create = nullptr;
};

} // namespace ql::app
