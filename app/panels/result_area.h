#pragma once
// The result tab control `选择夹3`: its one page "显结果" holds the publication text `编辑框`, the
// bet-reduction group and the labels with the codes of the last plan run.

#include <QTabWidget>

class QLabel;
class QPlainTextEdit;

namespace ql::app {

class ReductionPanel;

class ResultArea : public QTabWidget {
    Q_OBJECT
  public:
    explicit ResultArea(QWidget* parent = nullptr);

    QPlainTextEdit* planText;  // `编辑框`: the publication text
    ReductionPanel* reduction; // `分组框5`
    QLabel* codes;             // `算出号标签`
    QLabel* codes1;            // `算出号标签1`
    QLabel* latestDrawTime;    // `最新开奖时间标签`: the next-draw computation reads it
};

} // namespace ql::app
