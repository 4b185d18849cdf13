/*
 * Checks the main window's links and the helpers behind them. It covers which addresses count as
 * web addresses and how a star-separated platform field splits into home, signup and notice. It
 * also covers how clicks on advert pictures and the about page's link reach an opener callback,
 * and what the platform opener reports when its module cannot load. The MainWindowLinks fixture
 * replaces real opening with two lambdas: one records each address, the other counts
 * platform-window requests. The tests can then read what would have opened without leaving the
 * process.
 */
#include "app/controllers/main_window_links.h"
#include "app/controllers/platform_opener.h"
#include "app/models/adverts.h"
#include "app/pages/about_page.h"
#include "app/panels/strips.h"
#include "app/platform/platform_module.h"
#include "app/widgets/link_label.h"
#include "app/widgets/web_address.h"
#include "app/windows/main_window.h"
#include "net/http_request.h"
#include "support/recording_messages.h"

#include <QLabel>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace ql::app {
namespace {

// The page opened by the about link and by every picture whose advert has no link of its own in
// these tests.
const QString kService = QStringLiteral("http://127.0.0.1:8360/ql/ad/service.html");

TEST(WebAddress, OnlyHttpAndHttpsWithAHostPass) {
    const struct {
        const char* address;
        bool web;
    } cases[] = {
        {"http://127.0.0.1:8360/ql/platform/index.html", true},
        {"https://example.com/a?b=1", true},
        {"HTTP://EXAMPLE.COM/", true},
        {"file:///etc/hostname", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"mailto:someone@example.com", false},
        {"http://", false},
        {"http:///path", false},
        {"example.com/page", false},
        {"", false},
    };
    // StrictMode parsing does not repair malformed input into a valid URL. The cases show that the
    // scheme must be http or https, in any letter case, and that a host must follow it.
    for (const auto& c : cases)
        EXPECT_EQ(isWebAddress(QUrl(QString::fromUtf8(c.address), QUrl::StrictMode)), c.web) << c.address;
    // openWebAddress turns down the same file address and returns false.
    EXPECT_FALSE(openWebAddress(QStringLiteral("file:///etc/hostname")));
}

TEST(PlatformPages, ThreePartsOrMoreGiveHomeSignupAndNotice) {
    const struct {
        const char* field;
        const char* home;
        const char* signup;
        const char* notice;
    } cases[] = {
        {"http://a/*http://a/s*公告", "http://a/", "http://a/s", "公告"},
        {"h*s*n*extra", "h", "s", "n"},
        {"h*s**", "h", "s", ""}, // an empty third part, the last delimiter gives no piece
        {"h*s*第一行\r\n第二行", "h", "s", "第一行\n第二行"},
        {"h*s", "", "", ""},  // two parts: nothing to show
        {"h*s*", "", "", ""}, // a delimiter at the end gives no empty last piece
        {"-1", "", "", ""},   // no answer
        {"", "", "", ""},
    };
    // The cases show that pieces past the third are dropped and that a \r\n inside the notice
    // becomes \n. Fewer than three pieces leave all three fields empty.
    for (const auto& c : cases) {
        const PlatformPages pages = platformPages(c.field);
        EXPECT_EQ(pages.home, QString::fromUtf8(c.home)) << c.field;
        EXPECT_EQ(pages.signup, QString::fromUtf8(c.signup)) << c.field;
        EXPECT_EQ(pages.notice, QString::fromUtf8(c.notice)) << c.field;
    }
}

class MainWindowLinksTest : public ::testing::Test {
  protected:
    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

    MainWindow m_window;
    Adverts m_adverts;
    QStringList m_opened;
    int m_platformOpened = 0;
    // Declared after m_window and m_adverts, so it is built once the references it takes are live.
    // Its opener lambda records every address and reports success; the second lambda counts
    // platform-window requests.
    MainWindowLinks m_links{*m_window.functions,
                            *m_window.adverts,
                            *m_window.aboutPage,
                            m_adverts,
                            kService,
                            [this](const QString& address) {
                                m_opened << address;
                                return true;
                            },
                            [this] { ++m_platformOpened; }};
};

TEST_F(MainWindowLinksTest, AdvertPicturesOpenTheirLinksOrTheServicePage) {
    const char* pictures[] = {"图12", "图13", "图14", "图15"};
    const char* links[] = {"超q12", "超q13", "超q14", "超q15"};
    // Only adverts 1 and 3 get a link, so 图12 and 图14, with empty adverts, open kService.
    m_window.adverts->follow(m_adverts);
    m_adverts.set(1, {QStringLiteral("http://127.0.0.1:8360/ql/ad/2.html"), {}});
    m_adverts.set(3, {QStringLiteral("http://127.0.0.1:8360/ql/ad/4.html"), {}});
    // The strip's hidden links show the targets; the clicks open what the adverts hold.
    EXPECT_EQ(m_window.control<LinkLabel>(links[3])->target(), "http://127.0.0.1:8360/ql/ad/4.html");
    for (const char* picture : pictures)
        click(m_window.control<QLabel>(picture));
    EXPECT_EQ(m_opened, QStringList({kService, "http://127.0.0.1:8360/ql/ad/2.html", kService,
                                     "http://127.0.0.1:8360/ql/ad/4.html"}));
    // A right click opens nothing.
    QTest::mouseClick(m_window.control<QLabel>("图13"), Qt::RightButton);
    // Still four, so the right click added no address.
    EXPECT_EQ(m_opened.size(), 4);
    EXPECT_EQ(m_platformOpened, 0);
}

TEST_F(MainWindowLinksTest, TheAboutLinkOpensTheServicePageAndThePlatformLinkThePlatformWindow) {
    auto* service = m_window.control<LinkLabel>("超级链接");
    EXPECT_EQ(service->target(), kService);
    click(service);
    EXPECT_EQ(m_opened, QStringList({kService}));
    click(m_window.control<LinkLabel>("超级链接框7"));
    EXPECT_EQ(m_platformOpened, 1);
    EXPECT_EQ(m_opened.size(), 1);
}

TEST(PlatformOpener, AMissingModuleSaysSoAndOpensNothing) {
    RecordingMessages messages;
    // The path does not exist, so createWindow fails and fills the error. The opener shows that
    // error after kPlatformUnavailable, which is why the message is longer than the prefix.
    PlatformModule module(QStringLiteral("/nonexistent/qingluan-platform.so"), isWebAddress);
    PlatformOpener opener([&module](QString& error) { return module.createWindow(error); },
                          std::make_shared<HttpClient>(), defaultQueryConfig(), messages);
    opener.open();
    EXPECT_EQ(opener.window(), nullptr);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.front().startsWith(kPlatformUnavailable))
        << messages.shown.front().toStdString();
    EXPECT_GT(messages.shown.front().size(), kPlatformUnavailable.size()); // and why
}

} // namespace
} // namespace ql::app
