#pragma once
// The start window: status line, advert picture, enter and exit buttons. Dragged by its title strip.

#include <QPoint>
#include <QWidget>

namespace ql::app {

inline constexpr int kStartWindowWidth = 250;
inline constexpr int kStartWindowHeight = 372;

class StartWindow : public QWidget {
    Q_OBJECT
  public:
    explicit StartWindow(QWidget* parent = nullptr);

    template <typename Control = QWidget> Control* control(const char* name) const {
        return findChild<Control*>(QString::fromUtf8(name));
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPoint m_dragOffset;
    bool m_dragging = false;
};

} // namespace ql::app
