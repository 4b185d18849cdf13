#pragma once
// The 开奖 page's choices of what to load: the lottery tabs, "手动刷新记录" and the switch between
// the QQ and 腾讯 interfaces. Each starts a load of the whole history; this controller is the one
// writer of the two links' captions.

#include <QObject>

namespace ql::app {

class DrawPage;
class DrawEvents;
class HistoryController;

class DataSourceLinks : public QObject {
    Q_OBJECT
  public:
    DataSourceLinks(DrawPage& page, DrawEvents& events, HistoryController& history);

    // The interface the switch link offers to change to: 1 or 2.
    int offeredSource() const { return m_offeredSource; }

  private:
    void reload();

    DrawPage& m_page;
    HistoryController& m_history;
    int m_offeredSource = 2;
};

} // namespace ql::app
