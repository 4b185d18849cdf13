#pragma once
// Where the windows' message boxes go: real modal boxes in the program, a recorder in tests.

#include <QString>

class QWidget;

namespace ql::app {

inline const QString kDefaultMessageTitle = QStringLiteral("信息：");

class MessageSink {
  public:
    virtual ~MessageSink() = default;
    virtual void show(const QString& text, const QString& title = kDefaultMessageTitle) = 0;
};

// Modal message boxes over the given parent window.
class MessageBoxSink : public MessageSink {
  public:
    explicit MessageBoxSink(QWidget* parent) : m_parent(parent) {}
    void show(const QString& text, const QString& title) override;

  private:
    QWidget* m_parent;
};

} // namespace ql::app
