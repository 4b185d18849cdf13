// The platform window against a qingluan-server on a free loopback port, under Xvfb.

#include "support/recording_messages.h"
#include "support/server_process.h"
#include "app/controllers/platform_opener.h"
#include "app/platform/platform_window.h"
#include "app/widgets/web_address.h"
#include "net/http_request.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace ql::app {
namespace {

// The engine starts slowly, a renderer process first: every wait is generous and ends early.
constexpr int kWait = 60000;

// Three parts separated by '*': the address opened first and by 按钮5, the address opened by 按钮1,
// and the notice shown in 编辑框1.
const std::string kDemoPlatform =
    "{server}/ql/platform/index.html*{server}/ql/platform/signup.html*演示平台：本页面由 qingluan-server "
    "提供，仅供演示。";

// The base may be the test server, a socket that never answers, or a refused port, depending on
// the test.
QueryConfig queryAt(const std::string& base) {
    QueryConfig config = defaultQueryConfig();
    config.queryEndpoint = base + "/ql/WPasp2.asp";
    return config;
}

// A value the page computes, read through the engine.
QString pageValue(QWebEngineView* browser, const QString& script) {
    // runJavaScript answers later through the event loop, and the callback writes into these
    // locals by reference. So the function waits for the answer before returning; if no answer
    // comes, it returns an empty string.
    QString value;
    bool answered = false;
    browser->page()->runJavaScript(script, [&](const QVariant& result) {
        value = result.toString();
        answered = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, kWait)) << script.toStdString();
    return value;
}

// A context menu could show up as the active popup or as a visible top-level QMenu, so both are
// checked.
bool anyMenuShown() {
    if (QApplication::activePopupWidget())
        return true;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(widget) && widget->isVisible())
            return true;
    return false;
}

class PlatformWindowTest : public ::testing::Test {
  protected:
    // One server process and data folder serve the whole suite. A field set by one test therefore
    // stays for the next, which is why SetUp writes the demo value back before each test.
    static void SetUpTestSuite() {
        s_data = new std::string(test::temporaryFolder("platform-window"));
        s_server = new test::ServerProcess({"serve", "--listen", "127.0.0.1:0", "--data", *s_data});
    }
    static void TearDownTestSuite() {
        delete s_server;
        delete s_data;
    }
    void SetUp() override {
        // If the server failed to start, each test stops here instead of using its address.
        ASSERT_TRUE(s_server->started());
        setPlatformField(kDemoPlatform); // whatever an earlier test of the program set
    }

    // The 推荐平台 field of table BZ; "{server}" stands for the server's own address.
    static void setPlatformField(const std::string& value) {
        // Changes the field through the server program's own `set` command on the shared data
        // folder; a nonzero exit fails the test.
        ASSERT_EQ(test::runServerCommand({"set", "推荐平台", value, "--data", *s_data}), 0);
    }

    // Each opener builds its windows through this factory, so every window it opens is a
    // PlatformWindow checking addresses with isWebAddress. All openers in a test share the
    // fixture's client and message recorder.
    std::unique_ptr<PlatformOpener> openerFor(const std::string& base) {
        return std::make_unique<PlatformOpener>(
            [](QString&) -> PlatformView* { return new PlatformWindow(isWebAddress); }, m_client,
            queryAt(base), m_messages);
    }
    static PlatformWindow& windowOf(const PlatformOpener& opener) {
        // The static_cast holds only because openerFor's factory makes nothing but PlatformWindow.
        return *static_cast<PlatformWindow*>(opener.window());
    }
    // Opens the window and notes each page it finishes loading.
    PlatformWindow* open(PlatformOpener& opener) {
        opener.open();
        if (!opener.window())
            return nullptr;
        PlatformWindow& window = windowOf(opener);
        // Cleared before connecting, so an address from an earlier window cannot satisfy loaded().
        m_finished.clear();
        // The window is the connection's context, so the connection ends when the window goes.
        QObject::connect(window.browser, &QWebEngineView::loadFinished, &window,
                         [this, &window] { m_finished = window.browser->url().toString(); });
        return &window;
    }
    // Waits until the browser has finished loading a page whose address ends in `ending`.
    bool loaded(const QString& ending) {
        // Clearing after the wait makes the next call wait for a new load. In the first test
        // index.html loads twice, and the second wait must not pass on the first load.
        const bool done = QTest::qWaitFor([&] { return m_finished.endsWith(ending); }, kWait);
        m_finished.clear();
        return done;
    }

    static test::ServerProcess* s_server;
    static std::string* s_data;
    std::shared_ptr<HttpClient> m_client = std::make_shared<HttpClient>();
    RecordingMessages m_messages;
    QString m_finished; // the address of the page loaded last
};

test::ServerProcess* PlatformWindowTest::s_server = nullptr;
std::string* PlatformWindowTest::s_data = nullptr;

TEST_F(PlatformWindowTest, OpensOnTheHomePageWithTheNoticeAndItsButtonsLoadTheirPages) {
    const auto opener = openerFor(s_server->url());
    ASSERT_NE(open(*opener), nullptr) << m_messages.shown.join("; ").toStdString();
    PlatformWindow& window = windowOf(*opener);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "购彩平台，有问题请与平台客服联系");
    // 863 by 547 is the size the window opens at; the resize test starts from it too.
    EXPECT_EQ(window.size(), QSize(863, 547));
    // The query runs on its worker; the window shows it is waiting meanwhile.
    EXPECT_EQ(window.control<QLineEdit>("编辑框1")->text(), kPlatformQuerying);

    ASSERT_TRUE(loaded("/ql/platform/index.html")) << window.browser->url().toString().toStdString();
    EXPECT_EQ(window.browser->title(), "演示平台");
    EXPECT_TRUE(pageValue(window.browser, "document.body.innerText").contains("欢迎访问演示平台"));
    EXPECT_EQ(window.control<QLineEdit>("编辑框1")->text(),
              "演示平台：本页面由 qingluan-server 提供，仅供演示。");
    // After a finished load the bar shows 0, not 100, as the load-progress test pins down.
    EXPECT_EQ(window.control<QProgressBar>("进度条1")->value(), 0);

    // 按钮1 goes to the field's second address, and 按钮5 goes back to the first.
    window.control<QPushButton>("按钮1")->click();
    ASSERT_TRUE(loaded("/ql/platform/signup.html"));
    EXPECT_EQ(window.browser->title(), "注册新用户帐号");
    window.control<QPushButton>("按钮5")->click();
    ASSERT_TRUE(loaded("/ql/platform/index.html"));
    EXPECT_TRUE(m_messages.shown.isEmpty()) << m_messages.shown.join("; ").toStdString();
}

TEST_F(PlatformWindowTest, ClosingEndsTheWindowAndOpeningAgainRepeatsTheQuery) {
    const auto opener = openerFor(s_server->url());
    ASSERT_NE(open(*opener), nullptr);
    ASSERT_TRUE(loaded("/index.html"));
    // 按钮4 closes the window. The opener may drop it only once the event loop has run, hence the
    // wait.
    windowOf(*opener).control<QPushButton>("按钮4")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener->window() == nullptr; }, kWait));

    // The addresses are swapped and the notice replaced. Opening again must run the query again,
    // because the window now starts on signup.html and shows the new notice.
    setPlatformField("{server}/ql/platform/signup.html*{server}/ql/platform/index.html*换了一个通知");
    ASSERT_NE(open(*opener), nullptr);
    PlatformWindow& window = windowOf(*opener);
    ASSERT_TRUE(loaded("/ql/platform/signup.html"));
    EXPECT_EQ(window.notice->text(), "换了一个通知");
    // The link again while the window is open: the same window, in front.
    opener->open();
    EXPECT_EQ(opener->window(), &window);
}

TEST_F(PlatformWindowTest, LoadProgressShowsThePercentAndAFinishedLoadAnEmptyBar) {
    // No opener and no server: the signal is emitted by hand, and only the window's own handler
    // runs.
    PlatformWindow window(isWebAddress);
    const struct {
        int percent;
        int shown;
    } cases[] = {{0, 0}, {37, 37}, {99, 99}, {100, 0}};
    for (const auto& c : cases) {
        emit window.browser->loadProgress(c.percent);
        EXPECT_EQ(window.progress->value(), c.shown) << c.percent;
    }
}

// At 863×547 the rule gives a browser of 835×495 at x 14, a row at y 507, 退出 at x 775 and a notice
// 431 wide. The margins are 28 for the browser width, 52 for its height, 88 for 退出 and 432 for the
// notice.
TEST_F(PlatformWindowTest, TheResizeRulePlacesTheBrowserAndTheRowAtEverySize) {
    PlatformWindow window(isWebAddress);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto rowAt = [&](QWidget* control) { return control->y(); };
    struct Place {
        int browserWidth, browserHeight, exitLeft, noticeWidth;
    };
    const auto placeAt = [&](QSize size) {
        window.resize(size);
        // Under an X server the resize lands asynchronously, so each size is waited for before
        // anything is measured.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == size; }, kWait)) << size.width();
        const int top = window.browser->height() + 12;
        EXPECT_EQ(window.browser->width(), size.width() - 28);
        EXPECT_EQ(window.browser->height(), size.height() - 52);
        EXPECT_EQ(window.browser->pos(), QPoint(14, 0)); // its left and top stay
        for (QWidget* control : {static_cast<QWidget*>(window.home), static_cast<QWidget*>(window.signup),
                                 static_cast<QWidget*>(window.notice), static_cast<QWidget*>(window.exit)})
            EXPECT_EQ(rowAt(control), top) << control->objectName().toStdString();
        EXPECT_EQ(window.progress->y(), top + 4);
        EXPECT_EQ(window.exit->x(), size.width() - 88);
        EXPECT_EQ(window.notice->width(), size.width() - 432);
        // One row from left to right: 娱乐平台, 注册新用户帐号, the bar, the notice, 退出.
        EXPECT_LT(window.home->geometry().right(), window.signup->x());
        EXPECT_LT(window.signup->geometry().right(), window.progress->x());
        EXPECT_LT(window.progress->geometry().right(), window.notice->x());
        EXPECT_LT(window.notice->geometry().right(), window.exit->x());
        return Place{window.browser->width(), window.browser->height(), window.exit->x(),
                     window.notice->width()};
    };
    const Place first = placeAt({863, 547});
    const Place wider = placeAt({1063, 547});
    // Only the browser and the notice stretch across the width; 退出 moves by the same 200 and the
    // height is unchanged.
    EXPECT_EQ(wider.browserWidth - first.browserWidth, 200);
    EXPECT_EQ(wider.noticeWidth - first.noticeWidth, 200);
    EXPECT_EQ(wider.exitLeft - first.exitLeft, 200);
    EXPECT_EQ(wider.browserHeight, first.browserHeight);
    // A size smaller than the one the window opens at must follow the same rule.
    placeAt({700, 420});
}

TEST_F(PlatformWindowTest, RightClicksReachNoPageAndOpenNoMenuOnEveryPage) {
    const auto opener = openerFor(s_server->url());
    ASSERT_NE(open(*opener), nullptr);
    PlatformWindow& window = windowOf(*opener);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const char* page : {"/ql/platform/index.html", "/ql/platform/signup.html"}) {
        SCOPED_TRACE(page);
        if (QString(page).endsWith("signup.html"))
            window.signup->click();
        ASSERT_TRUE(loaded(page));
        // The view hands input to this widget, the one that actually receives mouse events for the
        // page.
        QWidget* surface = window.browser->focusProxy();
        ASSERT_NE(surface, nullptr);
        const QPoint middle = surface->rect().center();
        // The page is expected to record the button of the last mousedown in data-mousedown and to
        // mark a contextmenu event in data-contextmenu. "0" is the DOM number of the left button.
        QTest::mouseClick(surface, Qt::RightButton, {}, middle);
        // A left click after it reaches the page: once it has, the right click has been dealt with.
        QTest::mouseClick(surface, Qt::LeftButton, {}, middle);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return pageValue(window.browser, "document.body.dataset.mousedown || ''") == "0"; },
            kWait));
        EXPECT_EQ(pageValue(window.browser, "document.body.dataset.contextmenu || ''").toStdString(), "");
        // Besides the page seeing no contextmenu, Qt itself must not have opened a menu.
        EXPECT_FALSE(anyMenuShown());
    }
}

// A field without a notice part: the notice stays empty and the browser never starts a load.
TEST_F(PlatformWindowTest, APlatformFieldWithTwoPartsLeavesTheBrowserEmpty) {
    setPlatformField("{server}/ql/platform/index.html*{server}/ql/platform/signup.html");
    const auto opener = openerFor(s_server->url());
    opener->open();
    ASSERT_NE(opener->window(), nullptr);
    PlatformWindow& window = windowOf(*opener);
    // Created right after open; the query answers later, so any load it started would be counted
    // here.
    QSignalSpy loads(window.browser, &QWebEngineView::loadStarted);
    // The notice leaves its waiting text once the query has answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.notice->text() != kPlatformQuerying; }, kWait));
    EXPECT_EQ(window.notice->text(), "");
    EXPECT_TRUE(window.browser->url().isEmpty());
    EXPECT_EQ(loads.count(), 0);
    // The buttons have no address: they show nothing.
    window.home->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.browser->url() == QUrl("about:blank"); }, kWait));
    EXPECT_EQ(pageValue(window.browser, "document.body ? document.body.innerText : ''"), "");
}

TEST_F(PlatformWindowTest, AddressesOtherThanHttpAndHttpsAreRefused) {
    // A file address and a javascript address, both with a plain notice. The notice must still
    // show, while neither address is loaded.
    setPlatformField("file:///etc/hostname*javascript:document.title='x'*通知");
    const auto opener = openerFor(s_server->url());
    opener->open();
    ASSERT_NE(opener->window(), nullptr);
    PlatformWindow& window = windowOf(*opener);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.notice->text() == "通知"; }, kWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.browser->url() == QUrl("about:blank"); }, kWait));
    EXPECT_EQ(pageValue(window.browser, "document.body ? document.body.innerText : ''"), "");
    window.signup->click();
    QSignalSpy finished(window.browser, &QWebEngineView::loadFinished);
    ASSERT_TRUE(finished.wait(kWait));
    EXPECT_EQ(window.browser->url(), QUrl("about:blank"));
    // The javascript address would set the title to "x". The title is checked through the view and
    // again inside the page.
    EXPECT_NE(window.browser->title(), "x");
    EXPECT_NE(pageValue(window.browser, "document.title"), "x");
}

TEST_F(PlatformWindowTest, TheWindowStaysLiveWhileTheServerDoesNotAnswer) {
    QTcpServer silent; // takes connections and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const auto opener = openerFor("http://127.0.0.1:" + std::to_string(silent.serverPort()));
    opener->open();
    ASSERT_NE(opener->window(), nullptr);
    PlatformWindow& window = windowOf(*opener);
    // Waits until the query's connection has reached the silent socket, so the resize happens
    // while the query is in flight.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, kWait));
    // The user-interface thread is free: the window follows a resize while the query waits.
    window.resize(963, 547);
    // 963 − 88 = 875, by the resize rule's margin for 退出.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.exit->x() == 963 - 88; }, kWait));
    EXPECT_EQ(window.notice->text(), kPlatformQuerying);
    window.exit->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opener->window() == nullptr; }, kWait));

    // A server that refuses: the window says the query failed and shows nothing.
    const auto refused = openerFor("http://127.0.0.1:1");
    refused->open();
    ASSERT_NE(refused->window(), nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return windowOf(*refused).notice->text() == kPlatformQueryFailed; }, kWait));
    EXPECT_TRUE(windowOf(*refused).browser->url().isEmpty());
}

} // namespace
} // namespace ql::app
