// The program as a new user meets it, under Xvfb: the engine is not loaded until 超级链接框7 opens
// the platform window from the qingluan-platform module, on the demo platform's home page.

#include "support/recording_messages.h"
#include "support/server_process.h"
#include "app/application.h"
#include "app/controllers/platform_opener.h"
#include "app/windows/main_window.h"
#include "app/windows/start_window.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace ql::app {
namespace {

// Every wait returns as soon as its condition holds. The long limit only bounds a failing run,
// which has to cover starting the server process and the browser engine.
constexpr int kWait = 60000;

// Reads the process's own memory map, where the engine library appears only once something has
// loaded it. This tells whether a window pulled the engine in. It needs Linux's /proc.
bool engineLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

TEST(PlatformProgram, TheLinkOpensThePlatformWindowOnTheDemoPlatformPage) {
    test::ServerProcess server(
        {"serve", "--listen", "127.0.0.1:0", "--data", test::temporaryFolder("platform-program")});
    ASSERT_TRUE(server.started());
    // Every endpoint the program queries is moved to the local server process, so no request
    // leaves the machine.
    ServerAddresses addresses = ServerAddresses::fromBuild();
    addresses.dataEndpoint = server.url() + "/ql/1.asp";
    addresses.query.queryEndpoint = server.url() + "/ql/WPasp2.asp";
    addresses.timeServices = {server.url() + "/getSysTime.do", "https://127.0.0.1:1/"};
    QTemporaryDir folder;
    RecordingMessages messages;
    Application program(folder.path(), messages, addresses);
    program.setPlatformModule(QStringLiteral(QL_PLATFORM_MODULE));
    ASSERT_TRUE(program.start());
    auto* enter = program.startWindow().control<QPushButton>("免费登陆开始使用");
    // A click on a disabled button does nothing, so the test waits for the button to be enabled
    // before pressing it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return enter->isEnabled(); }, kWait));
    enter->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.mainWindow()));
    EXPECT_FALSE(engineLoaded()) << "the start window and the main window never load the browser engine";

    QWidget* link = program.mainWindow().control<QLabel>("超级链接框7");
    // The link is a label, not a button, so it is clicked with a real mouse event at its centre,
    // as a user would.
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    // The window exists as soon as the click returns; if it doesn't, the messages the program
    // showed say why.
    ASSERT_NE(program.platform()->window(), nullptr) << messages.shown.join("; ").toStdString();
    EXPECT_TRUE(engineLoaded());
    QWidget* window = program.platform()->window()->widget();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "购彩平台，有问题请与平台客服联系");
    QWidget* browser = control<QWidget>(*window, "超文本浏览框1");
    // The title comes from the demo page the server sends, so seeing it means that page has loaded
    // in the engine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->property("title").toString() == "演示平台"; }, kWait))
        << browser->property("url").toString().toStdString();
    EXPECT_EQ(browser->property("url").toUrl(),
              QUrl(QString::fromStdString(server.url() + "/ql/platform/index.html")));
    EXPECT_EQ(control<QLineEdit>(*window, "编辑框1")->text(),
              "演示平台：本页面由 qingluan-server 提供，仅供演示。");
    // No message box was shown anywhere along the path from start to platform page.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("; ").toStdString();
}

} // namespace
} // namespace ql::app
