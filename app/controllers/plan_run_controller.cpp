#include "app/controllers/plan_run_controller.h"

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

PublishSettings publishSettings(const MainWindow& window, const std::vector<GridRow>& rows) {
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
    settings.lotteryName = window.drawPanel->lotteryName->text().toStdString();
    if (!rows.empty()) {
        settings.newestIssue = rows.front().issue;
        settings.newestResult = rows.front().result;
    }
    return settings;
}

} // namespace

std::optional<int> wholePeriodCount(const QString& text) {
    static const QRegularExpression wholeFromOne(QStringLiteral("^[1-9][0-9]{0,5}$"));
    if (!wholeFromOne.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

namespace {

// Runs the plan; the refusal's message when it cannot run, and nothing else changed but the marks
// and the reduction output cleared.
std::optional<QString> runPlanOrRefuse(MainWindow& window, MessageSink& messages) {
    const FormulaPage& form = *window.formulaPage;
    window.results->setCurrentIndex(0);
    window.history->clearMarks();
    window.results->reduction->clearOutput();

    const std::optional<int> periods = wholePeriodCount(form.periods->text());
    if (!periods)
        return kBadPeriodsMessage;

    const std::vector<GridRow>& rows = window.history->rows();
    int startItem = form.startList->currentIndex();
    if (startItem < 0)
        startItem = kFallbackStartItem;

    PlanRunRequest request;
    request.rows = rows;
    request.startItem = startItem;
    request.planType = form.planType->text().toStdString();
    request.pairText = form.positions->currentText().toStdString();
    request.formula = form.formula->text().toStdString();
    request.codeCount = static_cast<int>(truncateToInteger(readNumber(form.codeCount->text().toStdString())));
    request.periods = *periods;
    request.lottery = lotteryByName(window.drawPanel->lotteryName->text().toStdString());
    const std::optional<PlanRun> run = runPlan(request);
    if (!run)
        return kNoWindowMessage;

    for (const GridMark& mark : run->marks)
        window.history->setMark(mark.row, ui::qt(mark.plan), ui::qt(mark.check), mark.colour);
    window.results->planText->setPlainText(
        ui::toDisplayText(composePlanText(request.planType, *run, publishSettings(window, rows))));
    const QString codes = ui::qt(run->pending.codes);
    window.results->codes->setText(codes);
    window.results->codes1->setText(codes);
    if (window.functions->showBets->isChecked())
        window.results->reduction->reinitialise(messages);
    return std::nullopt;
}

} // namespace

bool runPlanInWindow(MainWindow& window, MessageSink& messages) {
    const std::optional<QString> refusal = runPlanOrRefuse(window, messages);
    if (refusal)
        messages.show(*refusal);
    return !refusal;
}

PlanRunController::PlanRunController(MainWindow& window) : m_window(window) {
    // Any change of the plan's inputs lets the next refusal speak again.
    const auto inputsChanged = [this] { m_refusalShown.clear(); };
    const FormulaPage& form = *window.formulaPage;
    for (QLineEdit* edit : {form.periods, form.codeCount, form.formula})
        connect(edit, &QLineEdit::textChanged, this, inputsChanged);
    // The user's choices only: a new draw moves the start list's selection without a choice.
    connect(form.startList, &QComboBox::activated, this, inputsChanged);
    connect(form.positions, &QComboBox::activated, this, inputsChanged);
    for (const FormulaPage::KindRadio& entry : form.kindRadios)
        connect(entry.radio, &QRadioButton::clicked, this, inputsChanged);
}

bool PlanRunController::run(MessageSink& messages) {
    return runPlanInWindow(m_window, messages);
}

bool PlanRunController::rerunForNewDraw(MessageSink& messages) {
    const std::optional<QString> refusal = runPlanOrRefuse(m_window, messages);
    if (!refusal) {
        m_refusalShown.clear();
        return true;
    }
    m_window.results->planText->setPlainText(kPlanNotRerunText + *refusal);
    m_window.results->codes->clear();
    m_window.results->codes1->clear();
    if (*refusal != m_refusalShown) {
        m_refusalShown = *refusal;
        messages.show(*refusal);
    }
    return false;
}

} // namespace ql::app
