#pragma once
// `ChatSender`: the chat group of the 设置 page. It lists the chat windows open on the desktop in
// `列表框`, sends the window's plan text (what `编辑框` shows) to the ticked ones (the button, and
// every new draw while `开始启动自动发送` is ticked), as text or as a picture in the pickers' colours.

#include "app/chat_settings.h"
#include "app/controllers/chat_backend.h"
#include "chat/clipboard.h"
#include "chat/plan_sender.h"
#include "chat/window_system.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace ql::app {

class PlanResult;
class SettingsPage;

inline const QString kChatNeedsX11 = QStringLiteral("QQ群发需要X11桌面：");
// 测试发送计划 with no row ticked: what to do, for an empty list and for a list without a tick.
inline const QString kNoChatListed =
    QStringLiteral("没有可发送的聊天窗口：先打开要发送的QQ聊天窗口，点“刷新QQ会话列表”，再勾选接收窗口。");
inline const QString kNoChatTicked = QStringLiteral(
    "没有勾选接收窗口：在上面的列表里勾选要接收计划的聊天窗口（看不到窗口时先点“刷新QQ会话列表”）。");

// What the page says when a refresh finds no chat window: the classes it looked for and where they
// came from, how many top-level windows it saw, and how to find and set a window's class.
QString noChatWindowsText(const ChatClassSetting& chatClasses, std::size_t topLevelCount);

class ChatSender : public QObject {
    Q_OBJECT
  public:
    ChatSender(SettingsPage& page, const PlanResult& plan, Clipboard& clipboard, ChatBackend backend);
    ~ChatSender() override;

    bool available() const { return m_windows != nullptr; }

    // `refreshChatWindows`: rebuilds `列表框` with unticked rows; an empty list says why.
    void refreshChatWindows();
    // `sendPlan` on the user-interface thread, where the clipboard lives. A send asked for while
    // one runs (a new draw arriving while a paste waits for its window) follows it, never overlaps.
    void sendPlan();
    // After a new draw's plan run: sends when `开始启动自动发送` is ticked.
    void sendAutomatically();
    // `测试发送计划`: sends, or, with no row ticked, says in `群发状态标签` how to choose a window.
    void testSend();

  private:
    PlanPost readPost() const;
    std::vector<ChatRow> rows() const;

    SettingsPage& m_page;
    const PlanResult& m_plan;
    std::unique_ptr<Clipboard> m_ownClipboard; // outlives the windows, whose pastes it serves
    Clipboard& m_clipboard;
    std::unique_ptr<WindowSystem> m_windows;
    ChatClassSetting m_chatClasses;
    std::vector<std::string> m_titles; // of the chat windows the last refresh listed, in its order
    bool m_sending = false;
    bool m_sendAgain = false;
};

} // namespace ql::app
