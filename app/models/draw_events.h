#pragma once
// The draw history's events. The history controller sends each once; every page subscribes for
// its own widgets, so no controller writes into a page it does not own.

#include "app/models/draw_state.h"

#include <QObject>
#include <QString>

namespace ql::app {

class DrawEvents : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

  signals:
    // A fetch of `count` draws has begun (a poll fetches one, a load of the whole history more):
    // the draw clock's timers stop, and a whole load shows that it is loading.
    void fetchStarted(int count);
    // A load brought nothing; `error` says why when it is known.
    void loadFailed(const QString& error);
    // The history is empty again (before its rows go in anew).
    void historyCleared();
    // `row` went in on top of the history.
    void drawAdded(const ql::GridRow& row);
    // Record 0 was read: `state` holds the latest draw and the next draw time.
    void latestDrawRead(const ql::app::DrawState& state);
    // A fetch of `count` draws has ended with the history as the grid now shows it.
    void historyLoaded(const ql::app::DrawState& state, int count);
    // A poll found a new draw; `planRerun` when the plan was rerun for it, so the publication text
    // is that draw's plan.
    void newDrawArrived(bool planRerun);
};

} // namespace ql::app
