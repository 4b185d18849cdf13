#pragma once
// The start window: status line, advert picture, enter and exit buttons. Dragged by its title strip.

#include "app/widgets/named_control.h"

#include <QPoint>
#include <QSize>
#include <QWidget>

class QLabel;
class QPushButton;

namespace ql::app {

class Adverts;
class LinkLabel;

inline constexpr int kStartWindowWidth = 250;
inline constexpr int kStartWindowHeight = 372;
// The box of the start window's advert picture.
inline constexpr QSize kStartAdvertSize{232, 248};

class StartWindow : public Named<QWidget> {
    Q_OBJECT
  public:
    explicit StartWindow(QWidget* parent = nullptr);

    // Shows a status and paints it at once, as a long step may follow on the same thread.
    void showStatus(const QString& text);
    // Shows the adverts' last slot in the advert picture from now on.
    void follow(const Adverts& adverts);

    QLabel* icon;          // `标签3`
    QLabel* advert;        // `图片框9`: enabled once the adverts are loaded
    LinkLabel* advertLink; // `超级链接9`: shows the advert's target
    QLabel* status;        // `开始状态标签`
    QPushButton* enter;    // `免费登陆开始使用`
    QPushButton* exit;     // `退出程序`
    QPushButton* retry;    // `重试按钮`: shown when the server could not be reached

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLabel* m_title;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

} // namespace ql::app
