#pragma once
// The 开奖 page: the lottery tabs, the record grid over the draw history, the record count and the
// links that reload the history.

#include "draw/draw_history.h"

#include <QString>
#include <QWidget>

class QLabel;
class QTabBar;
class QTableView;

namespace ql::app {

class LinkLabel;
class RecordGridModel;

inline const QString kRefreshCaption = QStringLiteral("手动刷新记录");
inline const QString kLoadingCaption = QStringLiteral("载入中。。。");
inline const QString kLoadingCount = QStringLiteral("载入中...");
inline const QString kLoadingText = QStringLiteral("青鸾数策正在读入开奖记录中  [ --- ]");

class DrawPage : public QWidget {
    Q_OBJECT
  public:
    DrawPage(RecordGridModel& history, QWidget* parent = nullptr);

    // The history's events, as this page shows them.
    void showFetchStarted(int count);
    void showLoadFailed(const QString& error);
    void showDrawAdded(const GridRow& row);
    void showHistoryLoaded(int count);

    QTabBar* lotteryTabs;        // `彩种选择夹`: tab i is the lottery of tab order i
    QTableView* recordGrid;      // `表格`
    QLabel* loading;             // `显示标签`: shown while a full load runs
    QLabel* recordCount;         // `记数标签`
    LinkLabel* switchSourceLink; // `换QQ接口超级链接框`
    LinkLabel* refreshLink;      // `手动刷新记录超级链接框`

  private:
    RecordGridModel& m_history;
};

} // namespace ql::app
