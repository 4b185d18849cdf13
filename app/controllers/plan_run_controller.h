#pragma once
// "开始计划号码": the plan in force replayed over the chosen window, its marks written into the
// record grid, its publication text and codes into the window's PlanResult, which `编辑框` and the
// code labels show. After a new draw the same run happens by itself; a rerun that is refused leaves
// no earlier plan behind for automatic sending to post.

#include "app/controllers/later_messages.h"
#include "app/models/draw_state.h"

#include <QObject>
#include <QString>

#include <functional>

namespace ql::app {

class FormulaPage;
class HistoryController;
class MessageSink;
class PlanResult;
class RecordGridModel;
class ResultArea;
class SettingsPage;

inline const QString kNoWindowMessage = QStringLiteral("开奖记录不足，无法按所选开始期号计算计划");
inline const QString kBadPeriodsMessage = QStringLiteral("期数必须是不小于1的整数");
// In `编辑框` in place of the previous draw's plan, before the reason.
inline const QString kPlanNotRerunText = QStringLiteral("新开奖后计划未能更新：");

// What a plan run reads (the 公式 page's inputs, the 设置 page's publication settings) and what it
// writes (the grid's marks, the plan, the result area it brings to the front).
struct PlanRunParts {
    const FormulaPage& form;
    const SettingsPage& settings;
    RecordGridModel& grid;
    PlanResult& plan;
    ResultArea& results;
};

// Runs the plan from those inputs over the draws of `draws.lottery`; false (with a message) when
// it cannot run.
bool runPlanInWindow(const PlanRunParts& parts, const DrawState& draws, MessageSink& messages);

class PlanRunController : public QObject {
    Q_OBJECT
  public:
    PlanRunController(PlanRunParts parts, HistoryController& history, MessageSink& messages);

    // The plan asked for by the user: a refusal shows its message every time.
    bool run(MessageSink& messages);
    // "开始计划号码": with fewer than ten grid rows (header included) the history is loaded first,
    // on the fetch worker, and the plan runs when it is in.
    void runWithHistory();
    // The rerun after a new draw. A refusal puts its reason into `编辑框` in place of the previous
    // plan, and shows its message once, not at every draw, until the plan's inputs change.
    bool rerunForNewDraw(MessageSink& messages);
    // The same once a poll has brought a new draw: with fewer than ten grid rows the history is
    // loaded first, as for "开始计划号码". `before` runs just before the rerun, `after` with whether
    // the plan was rerun; neither when the load is superseded. Messages come after the call.
    void rerunForNewDrawLoading(std::function<void()> before, std::function<void(bool)> after);

  private:
    // Too few grid rows (header included) for any plan window: the history is loaded first.
    bool gridNeedsHistory() const;

    PlanRunParts m_parts;
    HistoryController& m_history;
    MessageSink& m_messages;
    LaterMessages m_laterMessages{m_messages, *this}; // for the runs that follow a fetch's delivery
    QString m_refusalShown; // the refusal of a new draw's rerun whose message has been shown
};

} // namespace ql::app
