/*
 * Runs one plan from the window's controls and writes its results back into them. It first clears
 * the old marks and the reduction box, then checks the period count. It gathers the history rows
 * and the formula fields into a PlanRunRequest for runPlan. It then marks the grid row by row,
 * writes the publication text into 编辑框, and shows the pending codes in both code labels. The
 * return value is false, with the message already shown, when the period count is invalid or
 * runPlan finds no result.
 */
#include "app/plan_run_view.h"

#include "app/main_window.h"
#include "app/message_sink.h"
#include "app/record_grid.h"
#include "app/text_lines.h"
#include "base/number_text.h"
#include "draw/lottery_kind.h"
#include "plans/plan_run.h"
#include "plans/plan_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>

namespace ql::app {

namespace {

std::string text(const MainWindow& window, const char* edit) {
    return window.control<QLineEdit>(edit)->text().toStdString();
}

// The newest issue and result come from the first history row; with no rows they keep
// PublishSettings' defaults.
PublishSettings publishSettings(const MainWindow& window, const std::vector<GridRow>& rows) {
    PublishSettings settings;
    settings.prefix = text(window, "发布前缀编辑框");
    settings.hitWord = text(window, "对编辑框");
    settings.missWord = text(window, "错编辑框");
    settings.pendingWord = text(window, "未编辑框");
    settings.remark = fromDisplayText(window.control<QPlainTextEdit>("备注编辑框")->toPlainText());
    settings.limitLines = window.control<QCheckBox>("限显示条数选择框")->isChecked();
    settings.lineLimit = readNumber(text(window, "显示条数编辑框"));
    settings.showStatistics = window.control<QCheckBox>("显示计划统计信息")->isChecked();
    settings.lotteryName = window.control<QLabel>("选择的彩种标签")->text().toStdString();
    if (!rows.empty()) {
        settings.newestIssue = rows.front().issue;
        settings.newestResult = rows.front().result;
    }
    return settings;
}

void clearMarks(MainWindow& window) {
    auto* grid = window.control<QTableWidget>("表格");
    for (int row = 0; row < grid->rowCount(); ++row)
        for (const int column : {7, 8})
            delete grid->takeItem(row, column);
}

} // namespace

bool runPlanInWindow(MainWindow& window, MessageSink& messages) {
    window.control<QTabWidget>("选择夹3")->setCurrentIndex(0);
    clearMarks(window);
    window.control<QLineEdit>("缩水号码编辑框")->clear();

    // The pattern accepts 1 to 999999 with no leading zero: "60" passes, while "0", "060" and
    // "1234567" fail. So periods.toInt() below always gets a small positive value.
    static const QRegularExpression wholeFromOne(QStringLiteral("^[1-9][0-9]{0,5}$"));
    const QString periods = window.control<QLineEdit>("期数编辑框")->text();
    if (!wholeFromOne.match(periods).hasMatch()) {
        messages.show(kBadPeriodsMessage);
        return false;
    }

    const std::vector<GridRow> rows = historyRows(window);
    int startItem = window.control<QComboBox>("找验证开始组合框")->currentIndex();
    // With nothing selected in the start list, the run uses kFallbackStartItem.
    if (startItem < 0)
        startItem = kFallbackStartItem;

    PlanRunRequest request;
    request.rows = rows;
    request.startItem = startItem;
    request.planType = window.control<QLabel>("公式类标签")->text().toStdString();
    request.pairText = window.control<QComboBox>("计划类型组合框")->currentText().toStdString();
    request.formula = text(window, "计划公式编辑框");
    request.codeCount = static_cast<int>(truncateToInteger(readNumber(text(window, "码数编辑框"))));
    request.periods = periods.toInt();
    request.lottery = lotteryByName(window.control<QLabel>("选择的彩种标签")->text().toStdString());
    const std::optional<PlanRun> run = runPlan(request);
    // On failure, the grid marks and reduction box stay cleared, and the old publication text and
    // codes stay in place.
    if (!run) {
        messages.show(kNoWindowMessage);
        return false;
    }

    for (const GridMark& mark : run->marks) {
        setPlanMark(window, mark.row, QString::fromStdString(mark.plan), QString::fromStdString(mark.check),
                    mark.colour);
        // Mark rows count from 1 and grid rows from 0, hence mark.row - 1. The cell in column 7 is
        // expected to exist after setPlanMark.
        window.control<QTableWidget>("表格")->item(mark.row - 1, 7)->setTextAlignment(Qt::AlignCenter);
    }
    window.control<QPlainTextEdit>("编辑框")->setPlainText(
        toDisplayText(composePlanText(request.planType, *run, publishSettings(window, rows))));
    const QString codes = QString::fromStdString(run->pending.codes);
    // The working-set label gets the same codes, so after a run the working set starts as the
    // plan's own codes.
    window.control<QLabel>("算出号标签")->setText(codes);
    window.control<QLabel>("算出号标签1")->setText(codes);
    return true;
}

} // namespace ql::app
