#pragma once
// Where the windows' message boxes go: real modal boxes in the program, a recorder in tests.

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace ql::ui {
class UiHandover;
}

namespace ql::app {

inline const QString kDefaultMessageTitle = QStringLiteral("信息：");

class MessageSink {
  public:
    virtual ~MessageSink() = default;
    virtual void show(const QString& text, const QString& title = kDefaultMessageTitle) = 0;
    // A question with Yes and No; true for Yes. A sink that cannot ask answers No.
    virtual bool ask(const QString& text, const QString& title = kDefaultMessageTitle) {
        show(text, title);
        return false;
    }
};

// Modal message boxes over the given parent window.
class MessageBoxSink : public MessageSink {
  public:
    explicit MessageBoxSink(QWidget* parent) : m_parent(parent) {}
    void show(const QString& text, const QString& title) override;
    bool ask(const QString& text, const QString& title) override;

  private:
    QWidget* m_parent;
};

// Hands each message to another sink after the worker's current hand-over has returned, so no
// message box's event loop runs inside a hand-over.
class PostedMessages : public MessageSink {
  public:
    PostedMessages(MessageSink& target, const ui::UiHandover& handover)
        : m_target(target), m_handover(handover) {}
    void show(const QString& text, const QString& title = kDefaultMessageTitle) override;

  private:
    MessageSink& m_target;
    const ui::UiHandover& m_handover;
};

inline const QString kWorkerFailedMessage = QStringLiteral("程序内部错误：");

// The failure report of the workers whose messages go to `messages`: the box says what failed.
std::function<void(const std::string&)> workerFailureReport(MessageSink& messages);

} // namespace ql::app
