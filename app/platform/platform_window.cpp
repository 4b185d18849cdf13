#include "app/platform/platform_window.h"

#include "app/platform/right_click_filter.h"
#include "app/platform/web_engine_setup.h"
#include "app/widgets/form_builder.h"

#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace ql::app {

namespace {

const QUrl kBlankPage(QStringLiteral("about:blank"));

// A page whose own navigations of the main frame pass the guard as well (links, scripts,
// redirects); frames inside the page follow the engine's rules.
class GuardedPage : public QWebEnginePage {
  public:
    GuardedPage(NavigationGuard guard, QObject* parent) : QWebEnginePage(parent), m_guard(std::move(guard)) {
        // Addresses of other kinds are never handed to the desktop's programs.
        settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        return !isMainFrame || url == kBlankPage || m_guard(url);
    }

  private:
    NavigationGuard m_guard;
};

} // namespace

PlatformWindow::PlatformWindow(NavigationGuard guard, QWidget* parent)
    : Named<QWidget>(parent), m_guard(std::move(guard)), m_rightClicks(new RightClickFilter(this)) {
    prepareWebEngine();
    setObjectName(QStringLiteral("平台窗口"));
    setWindowTitle(kPlatformWindowTitle);
    resize(kPlatformWindowWidth, kPlatformWindowHeight);
    setMinimumSize(440, 160); // the row's controls never overlap

    browser = new QWebEngineView(this);
    browser->setObjectName(QStringLiteral("超文本浏览框1"));
    browser->setPage(new GuardedPage(m_guard, browser));
    browser->setContextMenuPolicy(Qt::NoContextMenu);
    browser->setGeometry(14, 0, 835, 495);
    const FormBuilder form(this);
    home = form.button("按钮5", QStringLiteral("娱乐平台"), {14, 507, 80, 28});
    signup = form.button("按钮1", QStringLiteral("注册新用户帐号"), {100, 507, 110, 28});
    progress = form.progress("进度条1", {216, 511, 114, 20});
    notice = form.edit("编辑框1", QString(), {336, 507, 431, 28});
    notice->setReadOnly(true);
    exit = form.button("按钮4", QStringLiteral("退出"), {775, 507, 74, 28});
    layOut();

    m_rightClicks->attach(browser);
    connect(browser, &QWebEngineView::loadProgress, this,
            [this](int percent) { progress->setValue(progressShown(percent)); });
    // The engine may have put new widgets under the browser for the page: filter them too.
    connect(browser, &QWebEngineView::loadFinished, this, [this] {
        progress->setValue(0);
        m_rightClicks->attach(browser);
    });
    connect(home, &QPushButton::clicked, this, [this] { navigate(m_pages.home); });
    connect(signup, &QPushButton::clicked, this, [this] { navigate(m_pages.signup); });
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
}

void PlatformWindow::showState(const QString& text) {
    notice->setText(text);
}

void PlatformWindow::showPages(const PlatformPages& pages) {
    m_pages = pages;
    notice->setText(pages.notice);
    if (!pages.home.isEmpty()) // fewer than three parts: the browser stays as it is, empty
        navigate(pages.home);
}

void PlatformWindow::navigate(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    browser->load(!address.isEmpty() && m_guard(url) ? url : kBlankPage);
}

void PlatformWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

// The layout's rule in the window's width W and its client size CW × CH. The frame belongs to the
// window manager here and often has no sides, so W is taken as the client width.
void PlatformWindow::layOut() {
    const int windowWidth = width();
    const int clientWidth = width();
    const int clientHeight = height();
    browser->resize(windowWidth - 28, clientHeight - 52);
    const int row = browser->height() + 12;
    for (QWidget* control : {static_cast<QWidget*>(home), static_cast<QWidget*>(signup),
                             static_cast<QWidget*>(notice), static_cast<QWidget*>(exit)})
        control->move(control->x(), row);
    progress->move(progress->x(), signup->y() + 4);
    exit->move(clientWidth - 88, row);
    notice->resize(windowWidth - 432, notice->height());
}

} // namespace ql::app
