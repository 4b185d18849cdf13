// Chat sending on a real X11 server (an Xvfb of the test's own) into the windows of the test chat
// client: the settings page's list, the text and picture sends, and the automatic send after a
// new draw from qingluan-server.

#include "support/pump_events.h"
#include "support/recording_messages.h"
#include "support/server_addresses.h"
#include "support/server_process.h"
#include "support/xvfb_application.h"
#include "app/application.h"
#include "app/chat_settings.h"
#include "app/controllers/chat_backend.h"
#include "app/controllers/chat_sender.h"
#include "app/controllers/draw_clock_controller.h"
#include "app/controllers/history_controller.h"
#include "app/controllers/plan_run_controller.h"
#include "app/models/plan_result.h"
#include "app/pages/settings_page.h"
#include "app/panels/result_area.h"
#include "app/widgets/colour_picker.h"
#include "app/widgets/link_label.h"
#include "app/windows/main_window.h"
#include "app/windows/start_window.h"
#include "chat/x11_window_system.h"
#include "chat_checks.h"
#include "ui/image_canvas.h"
#include "ui/qt_clipboard.h"
#include "ui/qt_text.h"
#include "x11_desktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// Under LeakSanitizer: libdbus, which Qt's X11 platform loads, keeps an allocation to the end of
// the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace ql::app {
namespace {

using test::addressesOf;
using test::logReaches;
using test::pictureDescription;
using test::pumpUntil;

// One Xvfb and one QApplication on it for the whole program.
auto* const environment =
    static_cast<test::XvfbApplication*>(::testing::AddGlobalTestEnvironment(new test::XvfbApplication("chat_x11_tests")));
const test::XvfbServer* xvfbServer() {
    return environment->server();
}

// A connection of the test's own, for what the program never does: closing another program's
// window, reading the focus, writing the root's client list.
class XConnection {
  public:
    XConnection() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~XConnection() { xcb_disconnect(m_connection); }

    void destroy(std::uint32_t window) {
        xcb_destroy_window(m_connection, window);
        sync();
    }
    std::uint32_t focus() {
        auto* reply = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const std::uint32_t window = reply ? reply->focus : 0;
        std::free(reply);
        return window;
    }
    void setClientList(const std::vector<std::uint32_t>& windows) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, atom("_NET_CLIENT_LIST"),
                            XCB_ATOM_WINDOW, 32, static_cast<std::uint32_t>(windows.size()), windows.data());
        sync();
    }
    void removeClientList() {
        xcb_delete_property(m_connection, m_root, atom("_NET_CLIENT_LIST"));
        sync();
    }

  private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return value;
    }
    void sync() {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
};

constexpr const char* kPlan = "青鸾 个位计划\n001-003期 12345 对\n004-006期 67890 准备...";

// The main window with its chat sender on the X11 desktop, as the program composes them.
class ChatOnX11 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(xvfbServer());
        window.move(0, 0);
        window.pages->setCurrentWidget(window.settingsPage);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        useClasses(defaultChatClassSetting());
    }
    void useClasses(ChatClassSetting classes) {
        chat.reset();
        chat =
            std::make_unique<ChatSender>(page(), *window.planResult, clipboard, openChatBackend(classes, clipboard));
        ASSERT_TRUE(chat->available()) << page().chatStatus->text().toStdString();
    }

    SettingsPage& page() { return *window.settingsPage; }
    QPlainTextEdit& planText() { return *window.results->planText; }
    QTableWidget& list() { return *page().chatWindows; }
    QStringList rows() {
        QStringList titles;
        for (int row = 0; row < list().rowCount(); ++row)
            titles << list().item(row, 0)->text();
        return titles;
    }
    void refresh() { emit page().refreshChatLink->clicked(); }
    void tick(const QString& title) {
        const QList<QTableWidgetItem*> found = list().findItems(title, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << title.toStdString();
        found[0]->setCheckState(Qt::Checked);
    }
    void focusOurWindow() {
        window.activateWindow();
        ASSERT_TRUE(pumpUntil([&] { return x.focus() == window.winId(); }, 5000));
    }

    XConnection x;
    MainWindow window;
    ui::QtClipboard clipboard;
    std::unique_ptr<ChatSender> chat;
};

TEST_F(ChatOnX11, RefreshListsTheTitledChatWindowsInOrder) {
    test::ChatClientProcess client({"chat:青鸾一群", "chat:腾讯电脑管家", "popup:TXMenuWindow",
                                    "popup:TXFloatingWnd", "chat:甲|乙", "owned:消息盒子", "child:子窗口",
                                    "other:别的程序", "chat:", "legacy:Legacy group", "chat:青鸾二群"});
    ASSERT_TRUE(client.started());
    refresh();
    EXPECT_EQ(rows(), QStringList({"青鸾一群", "甲", "乙", "Legacy group", "青鸾二群"}));
    for (int row = 0; row < list().rowCount(); ++row) {
        EXPECT_EQ(list().item(row, 0)->checkState(), Qt::Unchecked);
        EXPECT_TRUE(list().item(row, 0)->flags() & Qt::ItemIsUserCheckable);
    }

    // A window manager's client list gives the order, and a refresh drops the ticks.
    tick("青鸾一群");
    x.setClientList({client.window("青鸾二群"), client.window("别的程序"), client.window("青鸾一群")});
    refresh();
    EXPECT_EQ(rows(), QStringList({"青鸾二群", "青鸾一群"}));
    EXPECT_EQ(list().item(1, 0)->checkState(), Qt::Unchecked);
    x.removeClientList();
}

TEST_F(ChatOnX11, TheClassesOfTheSettingsFileOrTheCommandLineAreListedAndReceiveTheSend) {
    QTemporaryDir config;
    const std::string settingsFile = config.filePath("qingluan/qingluan.conf").toStdString();
    ASSERT_TRUE(QDir().mkpath(config.filePath("qingluan")));
    QFile file(QString::fromStdString(settingsFile));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[chat]\nwindow-classes=WeChatMainWndForPC, Ignored\n");
    file.close();
    std::string error;
    const struct {
        const char* name;
        ChatClassSetting classes;
        const char* listed;
    } cases[] = {
        {"settings file", chatClassSetting({}, settingsFile), "微信群"},
        {"--chat-class",
         chatClassSetting(chatClassOptions({"qingluan", "--chat-class", "QQ"}, error), settingsFile),
         "新QQ群"},
    };
    test::ChatClientProcess client(
        {"chat:默认类的群", "chat/WeChatMainWndForPC:微信群", "chat/QQ:新QQ群", "other:别的程序"});
    ASSERT_TRUE(client.started());
    planText().setPlainText(kPlan);
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useClasses(c.classes);
        refresh();
        EXPECT_EQ(rows(), QStringList{c.listed});
        tick(c.listed);
        page().testSend->click();
        ASSERT_TRUE(logReaches(client, ++sent));
        const test::ChatLogEntry entry = client.log().back();
        EXPECT_EQ(entry.title, c.listed);
        EXPECT_EQ(entry.text, ui::fromDisplayText(kPlan));
    }
    EXPECT_EQ(client.log().size(), sent); // the default class's window got nothing
}

TEST_F(ChatOnX11, ARefreshWithNoMatchingWindowSaysWhatItLookedForAndSaw) {
    test::ChatClientProcess client({"chat:群A", "other:别的程序"});
    ASSERT_TRUE(client.started());
    useClasses({{"NoSuchClass"}, "命令行 --chat-class", {}});
    std::string error;
    const std::size_t seen = X11WindowSystem::connect({}, error)->topLevelWindows().size();
    refresh();
    EXPECT_EQ(list().rowCount(), 0);
    EXPECT_FALSE(page().chatListNote->isHidden());
    EXPECT_EQ(page().chatListNote->text(),
              noChatWindowsText({{"NoSuchClass"}, "命令行 --chat-class", {}}, seen));
    EXPECT_GE(seen, 3u); // the client's two windows and the main window at least
}

TEST_F(ChatOnX11, TextGoesToTheTickedWindowsAndTheClipboardTextComesBack) {
    test::ChatClientProcess client({"chat:群A", "chat:群B", "chat:群C"});
    ASSERT_TRUE(client.started());
    refresh();
    tick("群A");
    tick("群C");
    planText().setPlainText(kPlan);
    QGuiApplication::clipboard()->setText("剪贴板上原来的文字");
    focusOurWindow();

    page().testSend->click();
    ASSERT_TRUE(logReaches(client, 2));
    const std::vector<test::ChatLogEntry> log = client.log();
    ASSERT_EQ(log.size(), 2u);
    const std::string publication = ui::fromDisplayText(kPlan);
    EXPECT_EQ(log[0].title, "群A");
    EXPECT_EQ(log[0].text, publication);
    EXPECT_EQ(log[0].picture, "");
    EXPECT_EQ(log[1].title, "群C");
    EXPECT_EQ(log[1].text, publication);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "剪贴板上原来的文字");
    EXPECT_EQ(x.focus(), window.winId()); // the focus came back
}

TEST_F(ChatOnX11, NoTickSendsNothingAndLeavesTheClipboardAlone) {
    test::ChatClientProcess client({"chat:群A", "chat:群B"});
    ASSERT_TRUE(client.started());
    refresh();
    planText().setPlainText(kPlan);
    QGuiApplication::clipboard()->setText("原来的文字");
    QSignalSpy changes(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    for (const bool picture : {false, true}) {
        page().pictureSend->setChecked(picture);
        page().testSend->click();
    }
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "原来的文字");

    // A send with a tick reaches the client as its first and only message.
    page().pictureSend->setChecked(false);
    tick("群B");
    page().testSend->click();
    ASSERT_TRUE(logReaches(client, 1));
    ASSERT_EQ(client.log().size(), 1u);
    EXPECT_EQ(client.log()[0].title, "群B");
}

TEST_F(ChatOnX11, AWindowClosedAfterTheRefreshIsSkipped) {
    test::ChatClientProcess client({"chat:群A", "chat:群B", "chat:群C"});
    ASSERT_TRUE(client.started());
    refresh();
    tick("群A");
    tick("群B");
    tick("群C");
    planText().setPlainText(kPlan);
    QGuiApplication::clipboard()->setText("原来的文字");
    x.destroy(client.window("群B"));

    page().testSend->click();
    ASSERT_TRUE(logReaches(client, 2));
    const std::vector<test::ChatLogEntry> log = client.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].title, "群A");
    EXPECT_EQ(log[1].title, "群C");
    EXPECT_EQ(log[1].text, ui::fromDisplayText(kPlan));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "原来的文字");
    EXPECT_TRUE(page().chatStatus->text().isEmpty());
}

TEST_F(ChatOnX11, APictureIs434By14PerLineInTheChosenColours) {
    // Beside the main window, so the documentation's screenshot shows both.
    test::ChatClientProcess client({"chat:青鸾一群", "chat:青鸾二群"}, {"--at", "900,10", "--columns", "1"});
    ASSERT_TRUE(client.started());
    refresh();
    tick("青鸾二群");
    planText().setPlainText(kPlan);
    page().textColour->setColour(0x0000C0);       // dark red
    page().backgroundColour->setColour(0xE0FFFF); // light yellow
    page().pictureSend->setChecked(true);

    page().testSend->click();
    ASSERT_TRUE(logReaches(client, 1));
    std::vector<test::ChatLogEntry> log = client.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].title, "青鸾二群");
    EXPECT_EQ(log[0].text, "");

    // The client got exactly the picture the canvas draws for the plan in these colours.
    ui::ImageCanvas canvas(kPictureWidth, 0);
    const Picture expected =
        renderPlanPicture(canvas, {ui::fromDisplayText(kPlan), true, 0x0000C0, 0xE0FFFF});
    ASSERT_EQ(expected.height, 42);
    EXPECT_EQ(log[0].picture, pictureDescription(expected));
    EXPECT_TRUE(log[0].picture.starts_with("434x42 ")) << log[0].picture;
    EXPECT_TRUE(log[0].picture.ends_with("background=ffffe0")) << log[0].picture;
    // The picture stays on the clipboard.
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());

    // Text mode right after: the other window gets the text, not the picture still on the clipboard.
    page().pictureSend->setChecked(false);
    list().item(0, 0)->setCheckState(Qt::Checked);
    list().item(1, 0)->setCheckState(Qt::Unchecked);
    page().testSend->click();
    ASSERT_TRUE(logReaches(client, 2));
    log = client.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].title, "青鸾一群");
    EXPECT_EQ(log[1].text, ui::fromDisplayText(kPlan));
    EXPECT_EQ(log[1].picture, "");

    if (const char* path = std::getenv("QL_CHAT_SCREENSHOT")) {
        pumpUntil([] { return false; }, 300); // the client redraws after its log line
        EXPECT_TRUE(
            QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1360, 600).save(QString::fromUtf8(path)));
    }
}

// The whole program against qingluan-server, sending automatically to the first of two chat
// windows of the test client.
class ChatAutomaticSend : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(xvfbServer());
        ASSERT_TRUE(m_server.started());
        ASSERT_TRUE(m_client.started());
        m_program = std::make_unique<Application>(m_folder.path(), m_messages, addressesOf(m_server.url()));
        ASSERT_TRUE(m_program->start());
        ASSERT_TRUE(pumpUntil([&] {
            return m_program->startWindow().control<QPushButton>("免费登陆开始使用")->isEnabled() &&
                   m_program->startWindow().control<QLabel>("开始状态标签")->text().startsWith("初始化完成，请进入");
        }));
        SettingsPage& page = *window().settingsPage;
        ASSERT_TRUE(m_program->chat()->available()) << page.chatStatus->text().toStdString();
        emit page.refreshChatLink->clicked();
        ASSERT_EQ(page.chatWindows->rowCount(), 2);
        page.chatWindows->item(0, 0)->setCheckState(Qt::Checked);
        page.autoSend->setChecked(true);
    }

    MainWindow& window() { return m_program->mainWindow(); }
    QPlainTextEdit& planText() { return *window().results->planText; }
    // The panel shows an older issue, so the server's latest draw is new to the window.
    void newDraw() {
        m_program->history()->state().latest->issue = "20000101-001";
        auto* countdown = window().control<QLabel>("计时标签");
        countdown->clear();
        m_program->drawClock()->drawTimerEvent();
        ASSERT_TRUE(pumpUntil([&] { return countdown->text() == "开奖完成"; }));
    }

    test::ServerProcess m_server{
        {"serve", "--listen", "127.0.0.1:0", "--data", test::temporaryFolder("chat-server"), "--publish-delay", "0"}};
    test::ChatClientProcess m_client{{"chat:青鸾计划群", "chat:别的群"}};
    QTemporaryDir m_folder;
    RecordingMessages m_messages;
    std::unique_ptr<Application> m_program;
};

TEST_F(ChatAutomaticSend, ANewDrawFromTheServerSendsTheNewPlan) {
    planText().clear();
    newDraw();
    ASSERT_TRUE(pumpUntil([&] { return m_client.log().size() >= 1; }));
    const std::vector<test::ChatLogEntry> log = m_client.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].title, "青鸾计划群");
    EXPECT_FALSE(planText().toPlainText().isEmpty());
    EXPECT_EQ(log[0].text, ui::fromDisplayText(planText().toPlainText()));
    EXPECT_TRUE(m_messages.shown.isEmpty()) << m_messages.shown.join("; ").toStdString();
}

// A rerun that is refused must not let the previous draw's plan go out: nothing is sent, `编辑框`
// says why, and the message shows once, not at every draw, until the inputs change.
TEST_F(ChatAutomaticSend, ARefusedRerunSendsNothingAndSaysWhyOnce) {
    planText().setPlainText("上一期的计划");
    window().control<QLineEdit>("期数编辑框")->clear();
    for (int draw = 0; draw < 3; ++draw)
        newDraw();
    // The message shows after the draw's delivery has run, later on a busy machine.
    ASSERT_TRUE(pumpUntil([&] { return !m_messages.shown.isEmpty(); }));
    pumpUntil([] { return false; }, 500); // a send would have reached the client by now
    EXPECT_TRUE(m_client.log().empty());
    EXPECT_EQ(planText().toPlainText(), kPlanNotRerunText + kBadPeriodsMessage);
    EXPECT_EQ(m_messages.shown, QStringList{kBadPeriodsMessage});

    // Once the inputs are right again the next draw's plan goes out.
    window().control<QLineEdit>("期数编辑框")->setText("4");
    newDraw();
    ASSERT_TRUE(pumpUntil([&] { return m_client.log().size() >= 1; }));
    EXPECT_EQ(m_client.log()[0].text, ui::fromDisplayText(planText().toPlainText()));
    EXPECT_NE(planText().toPlainText(), kPlanNotRerunText + kBadPeriodsMessage);
    // And a refusal after that speaks again.
    window().control<QLineEdit>("期数编辑框")->clear();
    newDraw();
    EXPECT_TRUE(pumpUntil([&] { return m_messages.shown.size() == 2; }));
    EXPECT_EQ(m_messages.shown.size(), 2);
}

} // namespace
} // namespace ql::app
