#pragma once
// The platform window as the program sees it. The window itself sits in the qingluan-platform
// module with the browser engine, loaded when the window first opens, so the start window and the
// main window never pay for the engine. Both sides include this header; a change to it bumps
// kPlatformInterface, so a module built for another interface is refused instead of called.

#include <QString>

#include <functional>

class QUrl;
class QWidget;

namespace ql::app {

inline constexpr int kPlatformInterface = 1;
inline constexpr char kPlatformModuleFile[] = "qingluan-platform.so";
inline constexpr char kCreatePlatformSymbol[] = "qlCreatePlatformWindow";

// The 推荐平台 field read: home address, sign-up address, notice. Empty addresses show nothing.
struct PlatformPages {
    QString home;
    QString signup;
    QString notice;
};

// Says whether the browser may go to an address; it logs what it refuses.
using NavigationGuard = std::function<bool(const QUrl&)>;

class PlatformView {
  public:
    virtual QWidget* widget() = 0;
    // A state of the platform query, shown in the notice box while the browser is empty.
    virtual void showState(const QString& text) = 0;
    // The notice, and the browser on the home page.
    virtual void showPages(const PlatformPages& pages) = 0;

  protected:
    ~PlatformView() = default; // the window is a widget and goes with its widget
};

// The module's entry: a new, hidden platform window, or nullptr for another interface.
using CreatePlatformWindow = PlatformView* (*)(int interfaceVersion, const NavigationGuard* guard);

} // namespace ql::app
