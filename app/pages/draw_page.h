#pragma once
// The 开奖 page: the lottery tabs, the record grid over the draw history, the record count and the
// links that reload the history.

#include <QWidget>

class QLabel;
class QTabBar;
class QTableView;

namespace ql::app {

class LinkLabel;
class RecordGridModel;

class DrawPage : public QWidget {
    Q_OBJECT
  public:
    DrawPage(RecordGridModel& history, QWidget* parent = nullptr);

    QTabBar* lotteryTabs;        // `彩种选择夹`: tab i is the lottery of tab order i
    QTableView* recordGrid;      // `表格`
    QLabel* loading;             // `显示标签`: shown while a full load runs
    QLabel* recordCount;         // `记数标签`
    LinkLabel* switchSourceLink; // `换QQ接口超级链接框`
    LinkLabel* refreshLink;      // `手动刷新记录超级链接框`
};

} // namespace ql::app
