#pragma once
// "开始计划号码": the plan in force replayed over the chosen window, its marks written into the
// record grid, its publication text into `编辑框` and its codes into the two code labels. After a
// new draw the same run happens by itself; a rerun that is refused leaves no earlier plan behind
// for automatic sending to post.

#include "app/models/draw_state.h"
#include "ui/worker.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace ql::app {

class HistoryController;
class MainWindow;
class MessageSink;

inline const QString kNoWindowMessage = QStringLiteral("开奖记录不足，无法按所选开始期号计算计划");
inline const QString kBadPeriodsMessage = QStringLiteral("期数必须是不小于1的整数");
// In `编辑框` in place of the previous draw's plan, before the reason.
inline const QString kPlanNotRerunText = QStringLiteral("新开奖后计划未能更新：");

// Runs the plan from the window's controls over the draws of `draws.lottery`; false (with a
// message) when it cannot run.
bool runPlanInWindow(MainWindow& window, const DrawState& draws, MessageSink& messages);

class PlanRunController : public QObject {
    Q_OBJECT
  public:
    PlanRunController(MainWindow& window, HistoryController& history, MessageSink& messages);

    // The plan asked for by the user: a refusal shows its message every time.
    bool run(MessageSink& messages);
    // "开始计划号码": with fewer than ten grid rows (header included) the history is loaded first,
    // on the fetch worker, and the plan runs when it is in.
    void runWithHistory();
    // The rerun after a new draw. A refusal puts its reason into `编辑框` in place of the previous
    // plan, and shows its message once, not at every draw, until the plan's inputs change.
    bool rerunForNewDraw(MessageSink& messages);
    // The same on the fetch worker that brought the draw: with fewer than ten grid rows the history
    // is loaded first, as for "开始计划号码". `withRerun` runs in the rerun's own hand-over, just
    // before it. Whether the plan was rerun; nothing when cancelled.
    std::optional<bool> rerunForNewDrawOn(const ui::UiHandover& ui, MessageSink& messages,
                                          const std::function<void()>& withRerun);

  private:
    // Too few grid rows (header included) for any plan window: the history is loaded first.
    bool gridNeedsHistory() const;

    MainWindow& m_window;
    HistoryController& m_history;
    MessageSink& m_messages;
    QString m_refusalShown; // the refusal of a new draw's rerun whose message has been shown
};

} // namespace ql::app
