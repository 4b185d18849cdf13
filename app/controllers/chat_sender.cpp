/*
 * Connects the 设置 page's chat group to the desktop's windows. Without a window system from the
 * backend, the constructor shows the reason and disables the refresh link and both send controls.
 * Otherwise it wires the refresh link and the test button. A refresh stores the titles it found in
 * `m_titles` and rebuilds the table; `rows()` pairs those titles with the table's check states,
 * and `sendPlan` hands them to `ql::sendPlan` together with a reader of the current plan post.
 * Sends never overlap: a request made during a send sets a flag that makes the running loop send
 * once more.
 */
#include "app/controllers/chat_sender.h"

#include "app/models/plan_result.h"
#include "app/pages/settings_page.h"
#include "app/widgets/colour_picker.h"
#include "app/widgets/link_label.h"
#include "chat/chat_windows.h"
#include "ui/image_canvas.h"
#include "ui/qt_text.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace ql::app {
namespace {

// Joins the class names with the enumeration comma, so {"a", "b"} gives "a、b"; an empty set gives
// an empty string.
QString joinedClasses(const WindowClasses& classes) {
    QStringList names;
    for (const std::string& name : classes)
        names << ui::qt(name);
    return names.join(QStringLiteral("、"));
}

} // namespace

// The first `arg` fills %1 and %2 with the classes and their origin, and the second fills %3 with
// the count.
QString noChatWindowsText(const ChatClassSetting& chatClasses, std::size_t topLevelCount) {
    QString text =
        QStringLiteral("没有找到聊天窗口。\n查找的窗口类：%1（%2）\n桌面上共有 %3 个顶层窗口。\n\n")
            .arg(joinedClasses(chatClasses.classes), ui::qt(chatClasses.origin))
            .arg(topLevelCount);
    text += QStringLiteral("在终端运行 xprop WM_CLASS 再点一下聊天窗口，显示的第二个名字就是它的窗口类；");
    // With no settings file known, only the command-line option is suggested; otherwise the file's
    // path is named as well.
    if (chatClasses.settingsFile.empty())
        return text + QStringLiteral("用 qingluan --chat-class 类名 启动即可。");
    return text + QStringLiteral("把它写进 %1 的 [chat] 组：window-classes=类名（多个用逗号分开），"
                                 "或用 qingluan --chat-class 类名 启动。")
                      .arg(ui::qt(chatClasses.settingsFile));
}

// `m_ownClipboard` is declared before `m_clipboard`, so it is already initialised when the
// reference binds to it. The reference takes the backend's own clipboard when there is one, and
// the desktop's clipboard otherwise.
ChatSender::ChatSender(SettingsPage& page, const PlanResult& plan, Clipboard& clipboard, ChatBackend backend)
    : m_page(page), m_plan(plan), m_ownClipboard(std::move(backend.clipboard)),
      m_clipboard(m_ownClipboard ? *m_ownClipboard : clipboard), m_windows(std::move(backend.windows)),
      m_chatClasses(std::move(backend.chatClasses)) {
    // No signal is connected on this path, so the page cannot reach the refresh or the test; the
    // public methods still check `m_windows` themselves.
    if (!m_windows) {
        page.chatStatus->setText(kChatNeedsX11 + ui::qt(backend.unavailable));
        page.refreshChatLink->setEnabled(false);
        page.testSend->setEnabled(false);
        page.autoSend->setEnabled(false);
        return;
    }
    connect(page.refreshChatLink, &LinkLabel::clicked, this, &ChatSender::refreshChatWindows);
    connect(page.testSend, &QPushButton::clicked, this, &ChatSender::testSend);
}

ChatSender::~ChatSender() = default;

void ChatSender::refreshChatWindows() {
    if (!m_windows)
        return;
    const ChatWindowScan scan = ql::refreshChatWindows(*m_windows, m_chatClasses.classes);
    // The titles are kept apart from the table, so `rows()` reads the refresh's titles whatever
    // the table's items show.
    m_titles = scan.rows;
    const std::vector<std::string>& titles = m_titles;
    QTableWidget& list = *m_page.chatWindows;
    // Clearing to zero rows first drops every old item, so each row gets a new unticked item and
    // no tick survives a refresh, even for the same titles.
    list.setRowCount(0);
    list.setRowCount(static_cast<int>(titles.size()));
    for (int row = 0; row < list.rowCount(); ++row) {
        auto* item = new QTableWidgetItem(ui::qt(titles[static_cast<std::size_t>(row)]));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        list.setItem(row, 0, item);
    }
    // The note is filled and shown only when the refresh found no window; otherwise it is emptied
    // and hidden.
    m_page.chatListNote->setText(titles.empty() ? noChatWindowsText(m_chatClasses, scan.topLevelCount)
                                                : QString());
    m_page.chatListNote->setVisible(titles.empty());
}

std::vector<ChatRow> ChatSender::rows() const {
    // The titles are the refresh's; the list's check boxes are the user's choice.
    std::vector<ChatRow> rows;
    const QTableWidget& list = *m_page.chatWindows;
    // Walks `m_titles`, not the table. A row with no item counts as unticked.
    for (std::size_t row = 0; row < m_titles.size(); ++row) {
        const QTableWidgetItem* item = list.item(static_cast<int>(row), 0);
        rows.push_back({m_titles[row], item && item->checkState() == Qt::Checked});
    }
    return rows;
}

PlanPost ChatSender::readPost() const {
    PlanPost post;
    // The plan as `编辑框` shows it, in the colours the pickers give it there.
    post.text = ui::fromDisplayText(m_plan.text());
    post.asPicture = m_page.pictureSend->isChecked();
    post.textColour = m_page.textColour->colour();
    post.backgroundColour = m_page.backgroundColour->colour();
    return post;
}

void ChatSender::sendPlan() {
    if (!m_windows)
        return;
    // Re-entry while `ql::sendPlan` runs only sets `m_sendAgain`. Several requests made during one
    // send collapse into one more pass.
    if (m_sending) {
        m_sendAgain = true;
        return;
    }
    m_sending = true;
    do {
        m_sendAgain = false;
        // Each pass builds `rows()` again and reads the post through the lambda, so a repeat sends
        // the newest plan to the current ticks.
        ChatDesktop desktop{*m_windows, m_clipboard, *m_page.pictureCanvas, m_chatClasses.classes};
        ql::sendPlan(
            rows(), [this] { return readPost(); }, desktop);
    } while (m_sendAgain);
    m_sending = false;
}

void ChatSender::testSend() {
    if (!m_windows)
        return;
    const std::vector<ChatRow> chosen = rows();
    const bool anyTicked =
        std::any_of(chosen.begin(), chosen.end(), [](const ChatRow& row) { return row.ticked; });
    // Ticked rows clear the status. With no tick, an empty list shows `kNoChatListed` and a list
    // with rows shows `kNoChatTicked`.
    m_page.chatStatus->setText(anyTicked ? QString() : chosen.empty() ? kNoChatListed : kNoChatTicked);
    if (anyTicked)
        sendPlan();
}

// No `m_windows` check is needed here: `sendPlan` returns at once without windows.
void ChatSender::sendAutomatically() {
    if (m_page.autoSend->isChecked())
        sendPlan();
}

} // namespace ql::app
