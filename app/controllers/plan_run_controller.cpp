#include "app/controllers/plan_run_controller.h"

#include "app/controllers/history_controller.h"
#include "app/models/draw_state.h"
#include "app/models/record_grid_model.h"
#include "app/pages/draw_page.h"
#include "app/pages/formula_page.h"
#include "app/pages/settings_page.h"
#include "app/panels/draw_panel.h"
#include "app/panels/reduction_panel.h"
#include "app/panels/result_area.h"
#include "app/panels/strips.h"
#include "app/widgets/message_sink.h"
#include "app/windows/main_window.h"
#include "base/number_text.h"
#include "draw/lottery_kind.h"
#include "plans/plan_run.h"
#include "plans/plan_text.h"
#include "ui/qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>

namespace ql::app {

namespace {

PublishSettings publishSettings(const MainWindow& window, const DrawState& draws,
                                const std::vector<GridRow>& rows) {
    const SettingsPage& page = *window.settingsPage;
    PublishSettings settings;
    settings.prefix = page.prefix->text().toStdString();
    settings.hitWord = page.hitWord->text().toStdString();
    settings.missWord = page.missWord->text().toStdString();
    settings.pendingWord = page.pendingWord->text().toStdString();
    settings.remark = ui::fromDisplayText(page.remark->toPlainText());
    settings.limitLines = page.limitLines->isChecked();
    settings.lineLimit = readNumber(page.lineLimit->text().toStdString());
    settings.showStatistics = page.showStatistics->isChecked();
    settings.lotteryName = std::string(draws.lottery->displayName);
    if (!rows.empty()) {
        settings.newestIssue = rows.front().issue;
        settings.newestResult = rows.front().result;
    }
    return settings;
}

} // namespace

namespace {

// Runs the plan; the refusal's message when it cannot run, and nothing else changed but the marks
// and the reduction output cleared.
std::optional<QString> runPlanOrRefuse(MainWindow& window, const DrawState& draws, MessageSink& messages) {
    const FormulaPage& form = *window.formulaPage;
    window.results->setCurrentIndex(0);
    window.history->clearMarks();
    window.results->reduction->clearOutput();

    const PlanInputs inputs = form.planInputs();
    if (!inputs.periods)
        return kBadPeriodsMessage;

    const std::vector<GridRow>& rows = window.history->rows();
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
    if (!run)
        return kNoWindowMessage;

    for (const GridMark& mark : run->marks)
        window.history->setMark(mark.row, ui::qt(mark.plan), ui::qt(mark.check), mark.colour);
    window.results->planText->setPlainText(
        ui::toDisplayText(composePlanText(request.planType, *run, publishSettings(window, draws, rows))));
    window.results->showPlanCodes(ui::qt(run->pending.codes));
    if (window.functions->showBets->isChecked())
        window.results->reduction->reinitialise(messages);
    return std::nullopt;
}

} // namespace

bool runPlanInWindow(MainWindow& window, const DrawState& draws, MessageSink& messages) {
    const std::optional<QString> refusal = runPlanOrRefuse(window, draws, messages);
    if (refusal)
        messages.show(*refusal);
    return !refusal;
}

PlanRunController::PlanRunController(MainWindow& window, HistoryController& history, MessageSink& messages)
    : m_window(window), m_history(history), m_messages(messages) {
    // Any change of the plan's inputs lets the next refusal speak again.
    const auto inputsChanged = [this] { m_refusalShown.clear(); };
    const FormulaPage& form = *window.formulaPage;
    for (QLineEdit* edit : {form.periods, form.codeCount, form.formula})
        connect(edit, &QLineEdit::textChanged, this, inputsChanged);
    // The user's choices only: a new draw moves the start list's selection without a choice.
    connect(form.startList, &QComboBox::activated, this, inputsChanged);
    connect(form.planTypes, &QComboBox::activated, this, inputsChanged);
    for (const FormulaPage::KindRadio& entry : form.kindRadios)
        connect(entry.radio, &QRadioButton::clicked, this, inputsChanged);
}

bool PlanRunController::run(MessageSink& messages) {
    return runPlanInWindow(m_window, m_history.state(), messages);
}

bool PlanRunController::gridNeedsHistory() const {
    return m_window.history->rowCount() + 1 < kLeastGridRows;
}

void PlanRunController::runWithHistory() {
    if (!gridNeedsHistory()) {
        run(m_messages);
        return;
    }
    m_history.startWorker([this](const ui::UiHandover& ui) {
        if (!m_history.fetchOn(ui, kFullHistoryCount))
            return;
        PostedMessages messages(m_messages, ui);
        ui.apply([&] { run(messages); });
    });
}

bool PlanRunController::rerunForNewDraw(MessageSink& messages) {
    const std::optional<QString> refusal = runPlanOrRefuse(m_window, m_history.state(), messages);
    if (!refusal) {
        m_refusalShown.clear();
        return true;
    }
    m_window.results->planText->setPlainText(kPlanNotRerunText + *refusal);
    m_window.results->showPlanCodes(QString());
    if (*refusal != m_refusalShown) {
        m_refusalShown = *refusal;
        messages.show(*refusal);
    }
    return false;
}

std::optional<bool> PlanRunController::rerunForNewDrawOn(const ui::UiHandover& ui, MessageSink& messages,
                                                         const std::function<void()>& withRerun) {
    bool needsHistory = false;
    bool rerun = false;
    const auto rerunNow = [&] {
        withRerun();
        rerun = rerunForNewDraw(messages);
    };
    if (!ui.apply([&] {
            needsHistory = gridNeedsHistory();
            if (!needsHistory)
                rerunNow();
        }))
        return std::nullopt;
    if (needsHistory && (!m_history.fetchOn(ui, kFullHistoryCount) || !ui.apply(rerunNow)))
        return std::nullopt;
    return rerun;
}

} // namespace ql::app
