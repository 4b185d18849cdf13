/*
 * Replays the plan from the 公式 page's inputs over the record grid's rows, and writes marks, plan
 * text and codes back. Publication settings come from the 设置 page. When the grid has too few rows,
 * a full history fetch runs first and the plan runs in that fetch's delivery. Messages there go
 * through LaterMessages, so no message box opens mid-delivery. Reruns after a new draw remember
 * the refusal last shown, so the same reason is not repeated at every draw.
 */
#include "app/controllers/plan_run_controller.h"

#include "app/controllers/history_controller.h"
#include "app/models/plan_result.h"
#include "app/models/record_grid_model.h"
#include "app/pages/formula_page.h"
#include "app/pages/settings_page.h"
#include "app/panels/result_area.h"
#include "app/widgets/message_sink.h"
#include "base/number_text.h"
#include "draw/lottery_kind.h"
#include "plans/plan_run.h"
#include "plans/plan_text.h"
#include "ui/qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <optional>

namespace ql::app {

namespace {

PublishSettings publishSettings(const SettingsPage& page, const DrawState& draws,
                                const std::vector<GridRow>& rows) {
    PublishSettings settings;
    settings.prefix = page.prefix->text().toStdString();
    settings.hitWord = page.hitWord->text().toStdString();
    settings.missWord = page.missWord->text().toStdString();
    settings.pendingWord = page.pendingWord->text().toStdString();
    settings.remark = ui::fromDisplayText(page.remark->toPlainText());
    settings.limitLines = page.limitLines->isChecked();
    // The line limit is whatever readNumber makes of the text.
    settings.lineLimit = readNumber(page.lineLimit->text().toStdString());
    settings.showStatistics = page.showStatistics->isChecked();
    settings.lotteryName = std::string(draws.lottery->displayName);
    // rows.front() is the newest draw; with an empty grid the newest issue and result keep their
    // defaults.
    if (!rows.empty()) {
        settings.newestIssue = rows.front().issue;
        settings.newestResult = rows.front().result;
    }
    return settings;
}

// Runs the plan; the refusal's message when it cannot run, and nothing else changed but the marks
// and the reduction output cleared.
std::optional<QString> runPlanOrRefuse(const PlanRunParts& parts, const DrawState& draws,
                                       MessageSink& messages) {
    // Clearing comes before every check, so a refused run also leaves no marks or reduction output
    // from the previous plan.
    parts.results.beginPlanRun();
    parts.grid.clearMarks();

    const PlanInputs inputs = parts.form.planInputs();
    if (!inputs.periods)
        return kBadPeriodsMessage;

    const std::vector<GridRow>& rows = parts.grid.rows();
    PlanRunRequest request;
    request.rows = rows;
    request.startItem = inputs.startItem;
    request.planType = inputs.planType;
    request.pairText = inputs.pairText;
    request.formula = inputs.formula;
    request.codeCount = inputs.codeCount;
    request.periods = *inputs.periods;
    request.lottery = draws.lottery;
    const std::optional<PlanRun> run = runPlan(request);
    // runPlan gives nothing when the rows cannot serve the chosen start item and periods.
    if (!run)
        return kNoWindowMessage;

    for (const GridMark& mark : run->marks)
        parts.grid.setMark(mark.row, ui::qt(mark.plan), ui::qt(mark.check), mark.colour);
    parts.plan.setPlan(ui::toDisplayText(composePlanText(request.planType, *run,
                                                         publishSettings(parts.settings, draws, rows))),
                       ui::qt(run->pending.codes));
    // reduceNewPlan gets the caller's sink, so its messages are routed the same way as the
    // refusal, at once or later.
    parts.results.reduceNewPlan(messages);
    return std::nullopt;
}

} // namespace

bool runPlanInWindow(const PlanRunParts& parts, const DrawState& draws, MessageSink& messages) {
    const std::optional<QString> refusal = runPlanOrRefuse(parts, draws, messages);
    if (refusal)
        messages.show(*refusal);
    // Every refusal is shown here; the result says whether the plan ran.
    return !refusal;
}

PlanRunController::PlanRunController(PlanRunParts parts, HistoryController& history, MessageSink& messages)
    : m_parts(parts), m_history(history), m_messages(messages) {
    // Any change of the plan's inputs lets the next refusal speak again.
    const auto inputsChanged = [this] { m_refusalShown.clear(); };
    const FormulaPage& form = parts.form;
    for (QLineEdit* edit : {form.periods, form.codeCount, form.formula})
        connect(edit, &QLineEdit::textChanged, this, inputsChanged);
    // The user's choices only: a new draw moves the start list's selection without a choice.
    connect(form.startList, &QComboBox::activated, this, inputsChanged);
    connect(form.planTypes, &QComboBox::activated, this, inputsChanged);
    for (const FormulaPage::KindRadio& entry : form.kindRadios)
        connect(entry.radio, &QRadioButton::clicked, this, inputsChanged);
}

bool PlanRunController::run(MessageSink& messages) {
    return runPlanInWindow(m_parts, m_history.state(), messages);
}

bool PlanRunController::gridNeedsHistory() const {
    // The plus one counts the header, so 8 data rows count as 9 grid rows.
    return m_parts.grid.rowCount() + 1 < kLeastGridRows;
}

void PlanRunController::runWithHistory() {
    // With enough rows, the run is direct and its messages show at once. Otherwise it runs inside
    // the fetch's delivery, hence m_laterMessages.
    if (!gridNeedsHistory()) {
        run(m_messages);
        return;
    }
    m_history.startFetch(kFullHistoryCount,
                         [this](const HistoryController::Fetched&) { run(m_laterMessages); });
}

bool PlanRunController::rerunForNewDraw(MessageSink& messages) {
    const std::optional<QString> refusal = runPlanOrRefuse(m_parts, m_history.state(), messages);
    if (!refusal) {
        // A successful rerun forgets the last refusal, so the next refusal is shown again.
        m_refusalShown.clear();
        return true;
    }
    // The reason replaces the previous plan, and the codes become empty, so nothing stale is left
    // to send.
    m_parts.plan.setPlan(kPlanNotRerunText + *refusal, QString());
    // The same reason at a later draw stays silent; a different one is shown and remembered.
    if (*refusal != m_refusalShown) {
        m_refusalShown = *refusal;
        messages.show(*refusal);
    }
    return false;
}

void PlanRunController::rerunForNewDrawLoading(std::function<void()> before,
                                               std::function<void(bool)> after) {
    // before and after move into one lambda, so the same sequence runs whether the rerun is
    // immediate or follows a fetch.
    auto rerun = [this, before = std::move(before), after = std::move(after)] {
        before();
        // Rerun messages are always queued, even on the immediate path.
        after(rerunForNewDraw(m_laterMessages));
    };
    if (!gridNeedsHistory()) {
        rerun();
        return;
    }
    m_history.startFetch(kFullHistoryCount,
                         [rerun = std::move(rerun)](const HistoryController::Fetched&) { rerun(); });
}

} // namespace ql::app
