#pragma once
// The result tab control `选择夹3`: its one page "显结果" holds the publication text `编辑框`, the
// bet-reduction group below it (shown with `显示单式号码`) and, beneath both, the labels with the
// codes of the last plan run. It follows the window's PlanResult; a user's edit of `编辑框` goes
// into that model.

#include <QString>
#include <QTabWidget>

class QLabel;
class QPlainTextEdit;

namespace ql {
class Clipboard;
}

namespace ql::app {

class MessageSink;
class PlanResult;
class ReductionPanel;
struct DrawState;

inline constexpr int kPlanTextHeight = 360;         // `编辑框` alone
inline constexpr int kPlanTextHeightWithBets = 223; // `编辑框` above the reduction group
inline const QString kPlanCopiedMessage = QStringLiteral("当前计划已复制到剪辑板！");

class ResultArea : public QTabWidget {
    Q_OBJECT
  public:
    explicit ResultArea(PlanResult& plan, QWidget* parent = nullptr);

    // `显示单式号码`: the reduction group under a shorter `编辑框`, or `编辑框` alone.
    void showReduction(bool shown);
    bool reductionShown() const { return m_reductionShown; }
    // `按钮4`: the publication text on the clipboard, then the message that says so.
    void copyPlanText(Clipboard& clipboard, MessageSink& messages) const;
    // Record 0 of a fetch: its draw time.
    void showLatestDrawTime(const DrawState& state);
    // `编辑框` in the colours of the 设置 page's pickers (colour references, 0x00BBGGRR).
    void showPlanColours(unsigned text, unsigned background);

    // A plan run begins: the result page comes to the front and the reduction's output goes.
    void beginPlanRun();
    // A plan run has ended with new codes: with the reduction group shown, they are reduced anew
    // (its message, too many bets, goes to `messages`).
    void reduceNewPlan(MessageSink& messages);

    QPlainTextEdit* planText;  // `编辑框`: the publication text
    ReductionPanel* reduction; // `分组框5`
    QLabel* planCodesLabel;    // `算出号标签`: shows the plan codes
    QLabel* workingCodesLabel; // `算出号标签1`: shows the working set
    QLabel* latestDrawTime;    // `最新开奖时间标签`

  private:
    void showPlanText(const QString& text);

    PlanResult& m_plan;
    bool m_reductionShown = false;
};

} // namespace ql::app
