#pragma once
// The start window: status line, advert picture, enter and exit buttons. Dragged by its title strip.

#include <QPoint>
#include "app/named_window.h"

namespace ql::app {

inline constexpr int kStartWindowWidth = 250;
inline constexpr int kStartWindowHeight = 372;

class StartWindow : public NamedWindow {
    Q_OBJECT
  public:
    explicit StartWindow(QWidget* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPoint m_dragOffset;
    bool m_dragging = false;
};

} // namespace ql::app
