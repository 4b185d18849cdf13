#pragma once
// The platform window: a browser on the recommended platform's pages, and under it one row of
// 娱乐平台, 注册新用户帐号, the load progress, the platform's notice and 退出.

#include "app/platform/platform_view.h"
#include "app/widgets/named_control.h"

#include <QWidget>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QWebEngineView;

namespace ql::app {

class RightClickFilter;

inline constexpr int kPlatformWindowWidth = 863;
inline constexpr int kPlatformWindowHeight = 547;
inline const QString kPlatformWindowTitle = QStringLiteral("购彩平台，有问题请与平台客服联系");

class PlatformWindow : public Named<QWidget>, public PlatformView {
    Q_OBJECT
  public:
    // `guard` decides every address the browser goes to, the server's and the pages' own.
    explicit PlatformWindow(NavigationGuard guard, QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void showState(const QString& text) override;
    void showPages(const PlatformPages& pages) override;

    // An empty address, or one the guard refuses, leaves the browser on a blank page.
    void navigate(const QString& address);
    // What 进度条1 shows for a load progress: the percent, but 0 for a finished load.
    static int progressShown(int percent) { return percent >= 100 ? 0 : percent; }

    QWebEngineView* browser; // `超文本浏览框1`
    QPushButton* home;       // `按钮5` "娱乐平台"
    QPushButton* signup;     // `按钮1` "注册新用户帐号"
    QProgressBar* progress;  // `进度条1`
    QLineEdit* notice;       // `编辑框1`
    QPushButton* exit;       // `按钮4` "退出"

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layOut();

    NavigationGuard m_guard;
    PlatformPages m_pages;
    RightClickFilter* m_rightClicks;
};

} // namespace ql::app
