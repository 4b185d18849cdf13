#pragma once
// Where the windows' message boxes go: real modal boxes in the program, a recorder in tests.

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace ql::ui {
class WorkerLink;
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

// Hands each message of a worker to another sink on the user-interface thread, in order with the
// worker's other deliveries; dropped once the worker's run is cancelled.
class PostedMessages : public MessageSink {
  public:
    PostedMessages(MessageSink& target, const ui::WorkerLink& link) : m_target(target), m_link(link) {}
    void show(const QString& text, const QString& title = kDefaultMessageTitle) override;

  private:
    MessageSink& m_target;
    const ui::WorkerLink& m_link;
};

inline const QString kWorkerFailedMessage = QStringLiteral("程序内部错误：");

// The failure report of the workers whose messages go to `messages`: the box says what failed.
std::function<void(const std::string&)> workerFailureReport(MessageSink& messages);

} // namespace ql::app
