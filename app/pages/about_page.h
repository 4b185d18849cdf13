#pragma once
// The 关于 page: the program's name and version, the notice and the customer-service link.

#include <QWidget>

class QLabel;

namespace ql::app {

class LinkLabel;

class AboutPage : public QWidget {
    Q_OBJECT
  public:
    explicit AboutPage(QWidget* parent = nullptr);

    QLabel* version;        // `标签59`: the program's version text
    LinkLabel* serviceLink; // `超级链接`: the customer-service chat link
};

} // namespace ql::app
