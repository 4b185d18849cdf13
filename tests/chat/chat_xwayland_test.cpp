// Chat sending from a Wayland window into X11 chat windows on XWayland: a weston of the test's own
// (drawn into an Xvfb), the program's window on its Wayland socket, the test chat client on its X
// display.
// The program serves the X11 clipboard itself and presses the keys through XTest, as on a desktop
// whose chat client runs under XWayland.

#include "support/pump_events.h"
#include "app/chat_settings.h"
#include "app/controllers/chat_backend.h"
#include "app/controllers/chat_sender.h"
#include "app/models/plan_result.h"
#include "app/pages/settings_page.h"
#include "app/panels/result_area.h"
#include "app/widgets/colour_picker.h"
#include "app/widgets/link_label.h"
#include "app/windows/main_window.h"
#include "chat_checks.h"
#include "ui/image_canvas.h"
#include "ui/qt_clipboard.h"
#include "ui/qt_text.h"
#include "x11_desktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace ql::app {
namespace {

using test::logReaches;
using test::pictureDescription;
using test::pumpUntil;

test::XvfbServer* xvfb = nullptr;
test::WestonServer* weston = nullptr;

class WestonEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        xvfb = new test::XvfbServer;
        ASSERT_TRUE(xvfb->started()) << xvfb->error();
        weston = new test::WestonServer(xvfb->display());
        ASSERT_TRUE(weston->started())
            << weston->error() << " (weston, xwayland and qt6-wayland are installed by tools/setup-deps.sh)";
        // The program's window is a Wayland window; its X11 side and the chat client use XWayland.
        setenv("WAYLAND_DISPLAY", weston->socket().c_str(), 1);
        setenv("DISPLAY", weston->display().c_str(), 1);
        qputenv("QT_QPA_PLATFORM", "wayland");
        static int argc = 1;
        static char name[] = "chat_xwayland_tests";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        m_application.reset();
        delete weston;
        weston = nullptr;
        delete xvfb;
        xvfb = nullptr;
    }

  private:
    std::unique_ptr<QApplication> m_application;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new WestonEnvironment);

constexpr const char* kPlan = "青鸾 个位计划\n001-003期 12345 对\n004-006期 67890 准备...";

// Whether the window is shown: the compositor maps a new window's frame a moment after the
// client maps the window, and only a shown window takes the input focus.
bool viewable(std::uint32_t window) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    xcb_disconnect(connection);
    return shown;
}

// The X11 side's clipboard as another X program sees it: its owner, and its text.
class XClipboard {
  public:
    XClipboard() : m_connection(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_clipboard = atom("CLIPBOARD");
    }
    ~XClipboard() { xcb_disconnect(m_connection); }

    std::uint32_t owner() {
        auto* reply = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr);
        const std::uint32_t window = reply ? reply->owner : 0;
        std::free(reply);
        return window;
    }
    // The UTF-8 text its owner gives; nothing when it gives none within 5 s.
    std::optional<std::string> text() {
        const xcb_atom_t property = atom("QL_TEST_PASTE");
        xcb_convert_selection(m_connection, m_window, m_clipboard, atom("UTF8_STRING"), property,
                              XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        for (int waited = 0; waited < 5000; waited += 10) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const bool notify = (event->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
                const bool refused =
                    notify &&
                    reinterpret_cast<xcb_selection_notify_event_t*>(event)->property == XCB_ATOM_NONE;
                std::free(event);
                if (refused)
                    return std::nullopt;
                if (notify) {
                    auto* reply =
                        xcb_get_property_reply(m_connection,
                                               xcb_get_property(m_connection, 1, m_window, property,
                                                                XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                                               nullptr);
                    std::optional<std::string> bytes;
                    if (reply)
                        bytes = std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                                            static_cast<std::size_t>(xcb_get_property_value_length(reply)));
                    std::free(reply);
                    return bytes;
                }
            }
            QThread::msleep(10);
        }
        return std::nullopt;
    }

  private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
};

// One program window and one chat sender for all tests, as in the program: its X11 selection
// lives as long as the process.
class ChatOnXWayland : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!weston || !weston->started())
            return;
        s_window = std::make_unique<MainWindow>();
        s_window->show();
        s_clipboard = std::make_unique<ui::QtClipboard>();
        s_chat =
            std::make_unique<ChatSender>(*s_window->settingsPage, *s_window->planResult, *s_clipboard,
                                         openChatBackend(defaultChatClassSetting(), *s_clipboard));
    }
    static void TearDownTestSuite() {
        s_chat.reset();
        s_clipboard.reset();
        s_window.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(weston && weston->started());
        ASSERT_EQ(QGuiApplication::platformName(), "wayland");
        ASSERT_TRUE(s_chat->available()) << page().chatStatus->text().toStdString();
        page().pictureSend->setChecked(false);
    }

    SettingsPage& page() { return *s_window->settingsPage; }
    QPlainTextEdit& planText() { return *s_window->results->planText; }
    QTableWidget& list() { return *page().chatWindows; }
    QStringList rows() {
        QStringList titles;
        for (int row = 0; row < list().rowCount(); ++row)
            titles << list().item(row, 0)->text();
        return titles;
    }
    // The compositor takes a moment to put the client's new windows into its frames and show them.
    bool refreshUntilShown(const test::ChatClientProcess& client, int count) {
        return pumpUntil([&] {
            emit page().refreshChatLink->clicked();
            for (const QString& title : rows()) {
                if (!viewable(client.window(title.toStdString())))
                    return false;
            }
            return list().rowCount() == count;
        });
    }
    void tick(const QString& title) {
        const QList<QTableWidgetItem*> found = list().findItems(title, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << title.toStdString();
        found[0]->setCheckState(Qt::Checked);
    }

    static inline std::unique_ptr<MainWindow> s_window;
    static inline std::unique_ptr<ui::QtClipboard> s_clipboard; // the Wayland clipboard
    static inline std::unique_ptr<ChatSender> s_chat;
};

TEST_F(ChatOnXWayland, TheXWaylandChatWindowsAreListedAndGetTheTextAndTheEarlierTextComesBack) {
    test::ChatClientProcess client({"chat:群A", "other:别的程序", "chat:群B", "chat:群C"});
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(refreshUntilShown(client, 3));
    // The compositor's frames hold them, in its stacking order.
    QStringList listed = rows();
    listed.sort();
    EXPECT_EQ(listed, QStringList({"群A", "群B", "群C"}));
    tick("群A");
    tick("群C");
    planText().setPlainText(kPlan);
    // Copied in the program's Wayland window: the compositor offers it to the X11 side too. The
    // send starts once it has (the compositor's bridge fails on a request it gets meanwhile).
    XClipboard x11Clipboard;
    QGuiApplication::clipboard()->setText("剪贴板上原来的文字");
    ASSERT_TRUE(pumpUntil([&] { return x11Clipboard.owner() != XCB_NONE; }));

    page().testSend->click();
    ASSERT_TRUE(logReaches(client, 2));
    std::vector<test::ChatLogEntry> log = client.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(std::set<std::string>({log[0].title, log[1].title}), std::set<std::string>({"群A", "群C"}));
    EXPECT_EQ(log[0].text, ui::fromDisplayText(kPlan));
    EXPECT_EQ(log[1].text, ui::fromDisplayText(kPlan));

    // The earlier text is on the clipboard again, for X11 programs and, through the compositor's
    // bridge, for Wayland ones.
    EXPECT_EQ(x11Clipboard.text(), "剪贴板上原来的文字");
    EXPECT_TRUE(pumpUntil([] { return QGuiApplication::clipboard()->text() == "剪贴板上原来的文字"; }))
        << QGuiApplication::clipboard()->text().toStdString();
}

TEST_F(ChatOnXWayland, APictureReachesTheXWaylandWindowAsDrawn) {
    test::ChatClientProcess client({"chat:青鸾一群"});
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(refreshUntilShown(client, 1));
    tick("青鸾一群");
    planText().setPlainText(kPlan);
    page().textColour->setColour(0x0000C0);
    page().backgroundColour->setColour(0xE0FFFF);
    page().pictureSend->setChecked(true);
    page().testSend->click();
    ASSERT_TRUE(logReaches(client, 1));
    const std::vector<test::ChatLogEntry> log = client.log();
    ASSERT_EQ(log.size(), 1u);
    ui::ImageCanvas canvas(kPictureWidth, 0);
    EXPECT_EQ(log[0].picture, pictureDescription(renderPlanPicture(
                                  canvas, {ui::fromDisplayText(kPlan), true, 0x0000C0, 0xE0FFFF})));
    EXPECT_EQ(log[0].text, "");
}

TEST_F(ChatOnXWayland, ARefreshWithNoChatWindowSaysSo) {
    test::ChatClientProcess client({"other:别的程序"});
    ASSERT_TRUE(client.started());
    emit page().refreshChatLink->clicked();
    EXPECT_EQ(list().rowCount(), 0);
    EXPECT_TRUE(page().chatListNote->text().contains("TXGuiFoundation"))
        << page().chatListNote->text().toStdString();
}

} // namespace
} // namespace ql::app
