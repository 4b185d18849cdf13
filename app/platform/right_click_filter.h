#pragma once
// Right clicks in the browser open no menu: the filter swallows right-button presses, releases
// and context-menu events on the browser and on every widget below it, including the widgets
// the engine adds when a page navigates on.

#include <QObject>

namespace ql::app {

class RightClickFilter : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Filters `root` and everything below it; children added later are filtered as they arrive.
    void attach(QObject* root);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace ql::app
