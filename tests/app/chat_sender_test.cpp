// The chat group of the 设置 page over a desktop in memory, and without X11 (the offscreen
// platform these tests run on).

#include "app/controllers/chat_backend.h"
#include "app/controllers/chat_sender.h"
#include "app/models/plan_result.h"
#include "app/pages/settings_page.h"
#include "app/panels/result_area.h"
#include "app/widgets/colour_picker.h"
#include "app/widgets/link_label.h"
#include "app/windows/main_window.h"
#include "chat/memory_window_system.h"
#include "ui/qt_text.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <cstdlib>

namespace ql::app {
namespace {

// Three lines joined by "\n". Sends compare against ui::fromDisplayText(kPlan), not kPlan itself.
constexpr const char* kPlan = "青鸾 个位计划\n001-003期 12345 对\n004-006期 67890 准备...";

// Wires a ChatSender to a fresh MainWindow and an in-memory desktop that shares the fixture's
// clipboard. Tests open fake chat windows through desktop and read back what each one received.
class ChatSenderInMemory : public ::testing::Test {
  protected:
    ChatSenderInMemory() {
        // The raw pointer must be taken before the unique_ptr is moved into ChatBackend, because
        // the move leaves memory empty. The ChatSender then owns the desktop, and chat, declared
        // last, is destroyed first.
        auto memory = std::make_unique<MemoryWindowSystem>(clipboard);
        desktop = memory.get();
        chat = std::make_unique<ChatSender>(
            page(), *window.planResult, clipboard,
            ChatBackend{std::move(memory), {}, defaultChatClassSetting(), nullptr});
    }

    SettingsPage& page() { return *window.settingsPage; }
    QPlainTextEdit& planText() { return *window.results->planText; }
    QTableWidget& list() { return *page().chatWindows; }
    // Column 0 of each row holds the check box that marks a window as a send target.
    void tick(int row) { list().item(row, 0)->setCheckState(Qt::Checked); }

    MainWindow window;
    MemoryClipboard clipboard;
    MemoryWindowSystem* desktop = nullptr;
    std::unique_ptr<ChatSender> chat;
};

TEST_F(ChatSenderInMemory, TheRefreshLinkFillsTheListWithCheckBoxes) {
    desktop->open("群A");
    desktop->open("电脑管家");
    desktop->open("甲|乙");
    // A stale row before the refresh. The count of 3 below proves the refresh replaces the list
    // instead of appending to it.
    list().setRowCount(1);
    list().setItem(0, 0, new QTableWidgetItem("旧的一行"));
    emit page().refreshChatLink->clicked();
    // Three windows were opened but three rows come out: "电脑管家" is left out and "甲|乙" becomes two
    // rows, "甲" and "乙".
    ASSERT_EQ(list().rowCount(), 3);
    const char* titles[] = {"群A", "甲", "乙"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(list().item(row, 0)->text(), titles[row]);
        EXPECT_EQ(list().item(row, 0)->checkState(), Qt::Unchecked);
        EXPECT_FALSE(list().item(row, 0)->flags() & Qt::ItemIsEditable);
    }
    EXPECT_TRUE(page().chatStatus->text().isEmpty());
    EXPECT_TRUE(page().testSend->isEnabled());
}

TEST_F(ChatSenderInMemory, ARefreshThatFindsNothingSaysWhatItLookedFor) {
    // Both windows belong to classes outside the default setting, so nothing is listed. The note
    // still counts both as top-level windows.
    desktop->open("别的程序", "OtherProgram");
    desktop->open("群A", "WeChat");
    emit page().refreshChatLink->clicked();
    EXPECT_EQ(list().rowCount(), 0);
    EXPECT_FALSE(page().chatListNote->isHidden());
    const QString note = page().chatListNote->text();
    // The note must equal what noChatWindowsText builds for the default setting and the count of
    // 2.
    EXPECT_EQ(note, noChatWindowsText(defaultChatClassSetting(), 2));
    EXPECT_TRUE(note.contains("TXGuiFoundation（默认值）")) << note.toStdString();
    EXPECT_TRUE(note.contains("共有 2 个顶层窗口")) << note.toStdString();
    EXPECT_TRUE(note.contains("xprop WM_CLASS")) << note.toStdString();

    // Once a chat window is open, the list shows it and the note goes.
    desktop->open("群B");
    // "群B" is opened with the default class, so this refresh finds it.
    emit page().refreshChatLink->clicked();
    EXPECT_EQ(list().rowCount(), 1);
    EXPECT_TRUE(page().chatListNote->isHidden());
}

TEST(NoChatWindowsText, NamesTheClassesTheirOriginAndWhereToSetThem) {
    // The setting reads as {classes, origin, settings file path}, and the second argument is the
    // window count. Classes are joined with "、" and followed by their origin in parentheses.
    const QString fromFile = noChatWindowsText(
        {{"WeChat", "TXGuiFoundation"}, "设置文件", "/home/u/.config/qingluan/qingluan.conf"}, 0);
    EXPECT_TRUE(fromFile.contains("WeChat、TXGuiFoundation（设置文件）")) << fromFile.toStdString();
    EXPECT_TRUE(fromFile.contains("共有 0 个顶层窗口")) << fromFile.toStdString();
    EXPECT_TRUE(fromFile.contains("/home/u/.config/qingluan/qingluan.conf 的 [chat] 组"))
        << fromFile.toStdString();
    EXPECT_TRUE(fromFile.contains("window-classes=")) << fromFile.toStdString();
    EXPECT_TRUE(fromFile.contains("--chat-class")) << fromFile.toStdString();
    // Without a config folder only the command line is offered.
    const QString noFolder = noChatWindowsText({{"QQ"}, "命令行 --chat-class", ""}, 7);
    EXPECT_TRUE(noFolder.contains("QQ（命令行 --chat-class）")) << noFolder.toStdString();
    EXPECT_FALSE(noFolder.contains("window-classes")) << noFolder.toStdString();
    EXPECT_TRUE(noFolder.contains("--chat-class 类名")) << noFolder.toStdString();
}

TEST(ChatSenderClasses, TheWindowsOfTheSetClassesAreListedAndReceiveTheSend) {
    MainWindow window;
    MemoryClipboard clipboard;
    auto memory = std::make_unique<MemoryWindowSystem>(clipboard);
    MemoryWindowSystem& desktop = *memory;
    const WindowId byDefault = desktop.open("默认类的群");
    const WindowId weChat = desktop.open("微信群", "WeChat");
    ChatSender chat(*window.settingsPage, *window.planResult, clipboard,
                    ChatBackend{std::move(memory), {}, {{"WeChat"}, "设置文件", {}}, nullptr});
    chat.refreshChatWindows();
    QTableWidget& list = *window.settingsPage->chatWindows;
    ASSERT_EQ(list.rowCount(), 1); // the setting replaces the default class
    EXPECT_EQ(list.item(0, 0)->text(), "微信群");
    list.item(0, 0)->setCheckState(Qt::Checked);
    window.results->planText->setPlainText("计划");
    chat.sendPlan();
    ASSERT_EQ(desktop.sent(weChat).size(), 1u);
    EXPECT_EQ(desktop.sent(weChat)[0].text, "计划");
    // The window of the default class was neither listed nor ticked, so it receives nothing.
    EXPECT_TRUE(desktop.sent(byDefault).empty());
}

TEST_F(ChatSenderInMemory, TheButtonSendsThePublicationTextToTheTickedRows) {
    const WindowId a = desktop->open("群A");
    const WindowId b = desktop->open("群B");
    emit page().refreshChatLink->clicked();
    // Only row 1, "群B", is ticked. "群A" must stay untouched.
    tick(1);
    planText().setPlainText(kPlan);
    clipboard.setText("原来的文字");
    page().testSend->click();
    EXPECT_TRUE(desktop->sent(a).empty());
    ASSERT_EQ(desktop->sent(b).size(), 1u);
    EXPECT_EQ(desktop->sent(b)[0].text, ui::fromDisplayText(kPlan)); // lines end in "\r\n"
    // Sending goes through the clipboard, and the text the user had there is put back afterwards.
    EXPECT_EQ(clipboard.text(), "原来的文字");
}

// What goes out is the window's plan: the one `编辑框` and the code label show, and, once the user
// has edited `编辑框`, the edited text.
TEST_F(ChatSenderInMemory, TheSendPostsTheWindowsPlanAsTheTextBoxShowsAndTheUserEditsIt) {
    const WindowId a = desktop->open("群A");
    emit page().refreshChatLink->clicked();
    tick(0);
    // setPlan fills both the text box and the code label.
    window.planResult->setPlan(QString::fromUtf8(kPlan), "12345");
    EXPECT_EQ(planText().toPlainText(), kPlan);
    EXPECT_EQ(window.control<QLabel>("算出号标签")->text(), "12345");
    page().testSend->click();
    planText().setPlainText("改过的计划");
    // Editing the text box changes the plan text, while the codes from setPlan stay.
    EXPECT_EQ(window.planResult->text(), "改过的计划");
    EXPECT_EQ(window.planResult->codes(), "12345");
    page().testSend->click();
    ASSERT_EQ(desktop->sent(a).size(), 2u);
    EXPECT_EQ(desktop->sent(a)[0].text, ui::fromDisplayText(kPlan));
    // The edited text has no line break, so it goes out exactly as typed.
    EXPECT_EQ(desktop->sent(a)[1].text, "改过的计划");
}

TEST_F(ChatSenderInMemory, TheButtonWithNothingTickedSaysWhatToDoAndSendsNothing) {
    planText().setPlainText(kPlan);
    clipboard.setText("原来的文字");
    // Before any refresh, the list is empty: open a chat window and refresh.
    page().testSend->click();
    // With no rows listed, the status asks the user to open a chat window and refresh.
    EXPECT_EQ(page().chatStatus->text(), kNoChatListed);
    EXPECT_FALSE(page().chatStatus->isHidden());

    const WindowId a = desktop->open("群A");
    emit page().refreshChatLink->clicked();
    page().testSend->click();
    // Rows are now listed but none is ticked, so the status changes to the tick hint.
    EXPECT_EQ(page().chatStatus->text(), kNoChatTicked);
    EXPECT_TRUE(page().chatStatus->text().contains("勾选")) << page().chatStatus->text().toStdString();
    EXPECT_TRUE(desktop->sent(a).empty());
    EXPECT_EQ(clipboard.text(), "原来的文字");

    // With a tick the plan goes out and the note goes.
    tick(0);
    page().testSend->click();
    EXPECT_EQ(desktop->sent(a).size(), 1u);
    // A successful send clears the status text.
    EXPECT_TRUE(page().chatStatus->text().isEmpty());
}

TEST_F(ChatSenderInMemory, ThePictureIsDrawnOnTheCanvasInTheColoursOfThePlanText) {
    const WindowId a = desktop->open("群A");
    emit page().refreshChatLink->clicked();
    tick(0);
    planText().setPlainText(kPlan);
    // Colours are written as 0xBBGGRR. 0x0000FF is red, 0x00FF00 is green, and the palette checks
    // below confirm it.
    page().textColour->setColour(0x0000FF);
    page().backgroundColour->setColour(0x00FF00);
    EXPECT_EQ(planText().palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(planText().palette().color(QPalette::Base), QColor(0, 255, 0));
    page().pictureSend->setChecked(true);
    page().testSend->click();
    ASSERT_EQ(desktop->sent(a).size(), 1u);
    const std::optional<Picture>& picture = desktop->sent(a)[0].picture;
    ASSERT_TRUE(picture);
    // A drawn picture of 434 by 42 pixels for this three-line plan in the page's font.
    EXPECT_EQ(picture->width, 434);
    EXPECT_EQ(picture->height, 42);
    // Only the two colours and, at the edges of the antialiased strokes, their blends.
    int nearText = 0;
    for (const unsigned colour : picture->pixels) {
        // Pixels use the same byte order as the colour pickers: red is the low byte and blue bits
        // 16 to 23.
        const int red = colour & 0xFF, green = colour >> 8 & 0xFF, blue = colour >> 16 & 0xFF;
        ASSERT_EQ(blue, 0) << std::hex << colour;
        // Every pixel lies on the line from green to red, within rounding. For example, a half
        // blend 0x007F80 gives red 128 + green 127 = 255.
        ASSERT_LE(std::abs(red + green - 255), 2)
            << std::hex << colour; // between green and red, give or take rounding
        nearText += red > green;
    }
    // More than 300 pixels closer to red shows the text was drawn at all, not just the background.
    EXPECT_GT(nearText, 300);
    EXPECT_EQ(picture->at(0, 0), 0x00FF00u);
    // Both the first and the last pixel (width-1, height-1) are background.
    EXPECT_EQ(picture->at(433, 41), 0x00FF00u);
    // Unlike text, the picture stays on the clipboard after the send.
    EXPECT_EQ(clipboard.picture(), picture);
}

TEST_F(ChatSenderInMemory, TheColourPickersStartBlackOnWhite) {
    EXPECT_EQ(page().textColour->colour(), 0x000000u);
    EXPECT_EQ(page().backgroundColour->colour(), 0xFFFFFFu);
    EXPECT_EQ(planText().palette().color(QPalette::Text), QColor(0, 0, 0));
    EXPECT_EQ(planText().palette().color(QPalette::Base), QColor(255, 255, 255));
}

TEST_F(ChatSenderInMemory, ANewDrawSendsOnlyWhenAutomaticSendingIsTicked) {
    const WindowId a = desktop->open("群A");
    emit page().refreshChatLink->clicked();
    tick(0);
    planText().setPlainText(kPlan);
    // A draw asks for a send, but nothing goes out while autoSend is unticked.
    chat->sendAutomatically();
    EXPECT_TRUE(desktop->sent(a).empty());
    page().autoSend->setChecked(true);
    chat->sendAutomatically();
    EXPECT_EQ(desktop->sent(a).size(), 1u);
}

TEST_F(ChatSenderInMemory, ASendAskedForDuringASendFollowsIt) {
    const WindowId a = desktop->open("群A");
    const WindowId b = desktop->open("群B");
    emit page().refreshChatLink->clicked();
    tick(0);
    tick(1);
    planText().setPlainText("第一份计划");
    clipboard.setText("原来的文字");
    page().autoSend->setChecked(true);
    // While 群A's paste waits, a new draw brings a new plan and asks for a send.
    std::vector<std::string> clipboardAtPaste;
    bool asked = false;
    // Runs before each paste into a window. On the first paste, into 群A, it replaces the plan and
    // asks for an automatic send while the manual one is still running.
    desktop->beforePaste = [&](WindowId) {
        clipboardAtPaste.push_back(clipboard.text());
        if (!asked) {
            asked = true;
            planText().setPlainText("第二份计划");
            chat->sendAutomatically();
        }
    };
    page().testSend->click();
    // The first send went on to 群B with the text it reads there; the second followed it.
    EXPECT_EQ(clipboardAtPaste,
              (std::vector<std::string>{"第一份计划", "第二份计划", "第二份计划", "第二份计划"}));
    ASSERT_EQ(desktop->sent(a).size(), 2u);
    EXPECT_EQ(desktop->sent(a)[0].text, "第一份计划");
    EXPECT_EQ(desktop->sent(a)[1].text, "第二份计划");
    ASSERT_EQ(desktop->sent(b).size(), 2u);
    // The clipboard is put back only once, after both sends, to the text from before the first.
    EXPECT_EQ(clipboard.text(), "原来的文字");
}

TEST(ChatSenderWithoutX11, ThePageSaysWhyAndNothingIsSent) {
    MainWindow window;
    MemoryClipboard clipboard;
    clipboard.setText("原来的文字");
    ChatSender chat(*window.settingsPage, *window.planResult, clipboard,
                    openChatBackend(defaultChatClassSetting(), clipboard));
    SettingsPage& page = *window.settingsPage;
    EXPECT_FALSE(chat.available());
    EXPECT_TRUE(page.chatStatus->text().startsWith(kChatNeedsX11)) << page.chatStatus->text().toStdString();
    EXPECT_TRUE(page.chatStatus->text().contains("offscreen")) << page.chatStatus->text().toStdString();
    // Every chat control is disabled, so the user cannot start what cannot work.
    EXPECT_FALSE(page.refreshChatLink->isEnabled());
    EXPECT_FALSE(page.testSend->isEnabled());
    EXPECT_FALSE(page.autoSend->isEnabled());
    // Asked anyway, it does nothing.
    chat.refreshChatWindows();
    page.autoSend->setChecked(true);
    chat.sendAutomatically();
    chat.sendPlan();
    // Direct calls that go around the disabled controls still list nothing and leave the clipboard
    // alone.
    EXPECT_EQ(page.chatWindows->rowCount(), 0);
    EXPECT_EQ(clipboard.text(), "原来的文字");
    // The colour pickers work without X11.
    page.textColour->setColour(0x0000FF);
    // The colour pickers work without X11: 0x0000FF still turns the text red.
    EXPECT_EQ(window.results->planText->palette().color(QPalette::Text), QColor(255, 0, 0));
}

} // namespace
} // namespace ql::app
