#pragma once
// A window whose controls are found by the names the program gives them (their objectName).

#include <QWidget>

namespace ql::app {

class NamedWindow : public QWidget {
  public:
    using QWidget::QWidget;

    // The control of that name; nullptr when the window has none.
    template <typename Control = QWidget> Control* control(const char* name) const {
        return findChild<Control*>(QString::fromUtf8(name));
    }
};

} // namespace ql::app
