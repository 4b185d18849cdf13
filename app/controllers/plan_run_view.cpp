/*
 * Runs the plan straight from the main window's controls. It reads periods, start item, plan type,
 * positions, formula and code count from the 公式 page, replays the plan over the record grid, and
 * writes marks, publication text and codes back. Publication settings come from the 设置 page, and
 * the lottery comes from the draw panel's displayed name.
 */
#include "app/controllers/plan_run_view.h"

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
    // The lottery name is the draw panel label's text as shown.
    settings.lotteryName = window.drawPanel->lotteryName->text().toStdString();
    if (!rows.empty()) {
        settings.newestIssue = rows.front().issue;
        settings.newestResult = rows.front().result;
    }
    return settings;
}

} // namespace

std::optional<int> wholePeriodCount(const QString& text) {
    // Accepts one to six digits with no leading zero. So "0", "007", "-3", " 5" and "1000000" are
    // refused. The largest accepted value, 999999, fits an int, so toInt cannot fail.
    static const QRegularExpression wholeFromOne(QStringLiteral("^[1-9][0-9]{0,5}$"));
    if (!wholeFromOne.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

bool runPlanInWindow(MainWindow& window, MessageSink& messages) {
    const FormulaPage& form = *window.formulaPage;
    // The first results page comes to the front, and the old marks and reduction output are
    // cleared before any check. A refused run therefore leaves nothing of the previous plan.
    window.results->setCurrentIndex(0);
    window.history->clearMarks();
    window.results->reduction->clearOutput();

    const std::optional<int> periods = wholePeriodCount(form.periods->text());
    if (!periods) {
        messages.show(kBadPeriodsMessage);
        return false;
    }

    const std::vector<GridRow>& rows = window.history->rows();
    int startItem = form.startList->currentIndex();
    // With nothing selected, the run uses kFallbackStartItem.
    if (startItem < 0)
        startItem = kFallbackStartItem;

    PlanRunRequest request;
    request.rows = rows;
    request.startItem = startItem;
    request.planType = form.planType->text().toStdString();
    request.pairText = form.positions->currentText().toStdString();
    request.formula = form.formula->text().toStdString();
    // The text is read as a number, then cut by truncateToInteger before the int cast.
    request.codeCount = static_cast<int>(truncateToInteger(readNumber(form.codeCount->text().toStdString())));
    request.periods = *periods;
    // The lottery is found by the label's text, so that text has to match a lottery's name.
    request.lottery = lotteryByName(window.drawPanel->lotteryName->text().toStdString());
    const std::optional<PlanRun> run = runPlan(request);
    if (!run) {
        messages.show(kNoWindowMessage);
        return false;
    }

    for (const GridMark& mark : run->marks)
        window.history->setMark(mark.row, ui::qt(mark.plan), ui::qt(mark.check), mark.colour);
    window.results->planText->setPlainText(
        ui::toDisplayText(composePlanText(request.planType, *run, publishSettings(window, rows))));
    const QString codes = ui::qt(run->pending.codes);
    window.results->codes->setText(codes);
    // Both code labels show the same pending codes.
    window.results->codes1->setText(codes);
    // The reduction panel is reinitialised only while showBets is checked.
    if (window.functions->showBets->isChecked())
        window.results->reduction->reinitialise(messages);
    return true;
}

} // namespace ql::app
