// The 公式 page's search over the fixture history, without a server: the list cap, the summary of
// an ended search and a new draw arriving while the search runs.

#include "app/controllers/formula_search_controller.h"
#include "app/models/accuracy_context.h"
#include "app/models/found_list_model.h"
#include "app/models/record_grid_model.h"
#include "app/pages/formula_page.h"
#include "app/widgets/link_label.h"
#include "app/windows/main_window.h"
#include "base/number_text.h"
#include "fixture_history.h"
#include "plans/formula_verify.h"
#include "plans/plan_accuracy.h"
#include "plans/plan_family.h"
#include "support/pump_events.h"
#include "support/recording_messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace ql::app {
namespace {

using test::pumpUntil;

constexpr int kDeadline = 60000; // a sanitizer build is slow; a search lists rows within a second
// The found rows a search keeps for the list before its workers wait, and one more per worker.
constexpr int kWaitingRowsAtMost = static_cast<int>(kFoundRowsWaiting) + 2;

class FormulaSearchOnPage : public ::testing::Test {
  protected:
    void SetUp() override {
        m_history = test::showFixtureHistory(m_window);
        ASSERT_FALSE(m_history.rows.empty());
        page().setPlanType("后三计划");
        page().startList->setCurrentIndex(23); // 最近20期
        page().accuracy->setText("0");
    }
    FormulaPage& page() { return *m_window.formulaPage; }
    int rows() { return page().foundRows->rowCount(); }
    void click() { emit page().searchLink->clicked(); }

    MainWindow m_window;
    History m_history;
    RecordingMessages m_messages;
};

TEST_F(FormulaSearchOnPage, TheListCapEndsTheSearchAndSaysWhyOnALineOfItsOwn) {
    FormulaSearchController search(page(), *m_window.history, m_messages, 2, 50);
    click();
    ASSERT_TRUE(pumpUntil([&] { return !search.searching(); }, kDeadline));
    EXPECT_EQ(rows(), 50);
    EXPECT_EQ(page().searchLink->text(), kSearchCaption);
    // The list's own text first, then the summary of what it holds.
    EXPECT_TRUE(page().searchStatus->text().startsWith(kFoundListFullStatus))
        << page().searchStatus->text().toStdString();
    EXPECT_TRUE(page()
                    .searchStatus->text()
                    .mid(kFoundListFullStatus.size())
                    .startsWith(QStringLiteral("列出 50 条：")))
        << page().searchStatus->text().toStdString();
    EXPECT_LE(page().searchStatus->heightForWidth(page().searchStatus->width()),
              page().searchStatus->height())
        << page().searchStatus->text().toStdString(); // shown whole
    EXPECT_TRUE(m_messages.shown.isEmpty());
    // The next search starts with the line cleared.
    click();
    EXPECT_TRUE(page().searchStatus->text().isEmpty());
    search.stopAndWait();
}

// The mean accuracy of listed rows replayed over `draws` draws of 后三计划, leaving out the newest
// `skip` rows: with skip 0 the window of 最近20期, with skip 20 the draws before it, as the engine's
// verify gives them. `replayed` counts the rows that had a whole plan to score.
double meanAccuracy(const std::vector<GridRow>& rows, const FoundListModel& list, int skip, int draws,
                    int& replayed) {
    const std::vector<GridRow> history(rows.begin() + skip, rows.end());
    const FamilyRule rule("后三计划", "");
    double sum = 0;
    replayed = 0;
    for (int row = 0; row < list.rowCount(); ++row) {
        const Verification replay =
            verifyFormula(history, draws + 3, rule, PreparedFormula(list.text(row, 0).toStdString()), 5, 4);
        if (replay.counters.hits + replay.counters.misses == 0)
            continue;
        sum += accuracyPercent(replay.counters.hits, replay.counters.misses);
        ++replayed;
    }
    return replayed > 0 ? sum / replayed : 0;
}

TEST_F(FormulaSearchOnPage, AnEndedSearchSumsUpItsRowsBeforeTheWindowAndAgainstChance) {
    FormulaSearchController search(page(), *m_window.history, m_messages, 2);
    page().limitRows->setChecked(true);
    page().rowLimit->setText("40");
    click();
    ASSERT_TRUE(pumpUntil([&] { return !search.searching(); }, kDeadline));
    ASSERT_EQ(rows(), 40);
    int inWindowRows = 0;
    const double inWindow = meanAccuracy(m_window.history->rows(), *page().foundRows, 0, 20, inWindowRows);
    EXPECT_EQ(inWindowRows, 40);
    int replayed = 0;
    const double holdout = meanAccuracy(m_window.history->rows(), *page().foundRows, 20, 20, replayed);
    ASSERT_GT(replayed, 0);
    // 99 draws: the 20 of the window, 20 before it, and more still below. The means are shown to
    // two places, so each may lie half a hundredth from the exact one, whichever way a float rounds.
    const QRegularExpression summary(
        QStringLiteral("^列出 40 条：窗口内平均 ([0-9.]+)%，前 20 期验证平均 ([0-9.]+)%，随机基准 41\\.3818%$"));
    const QString ended = page().searchStatus->text();
    const QRegularExpressionMatch figures = summary.match(ended);
    ASSERT_TRUE(figures.hasMatch()) << ended.toStdString();
    EXPECT_NEAR(figures.captured(1).toDouble(), inWindow, 0.005 + 1e-6) << ended.toStdString();
    EXPECT_NEAR(figures.captured(2).toDouble(), holdout, 0.005 + 1e-6) << ended.toStdString();
    EXPECT_EQ(page().searchStatus->toolTip(), page().searchStatus->text());
    // Each row's tip has its own figures.
    const QString tip = page().foundRows->index(0, 1).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(
        tip.startsWith(QStringLiteral("窗口内准确率（最近 20 期）：") + page().foundRows->text(0, 1) + "%"))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("\n前 20 期验证："))) << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(QStringLiteral("\n随机基准：41.3818%"))) << tip.toStdString();

    // A window that leaves 7 earlier draws: too few, and the nearest start item that leaves ten.
    ASSERT_EQ(m_window.history->rowCount(), 99);
    page().startList->setCurrentIndex(94); // 91 draws, and one row below them for the first codes
    page().rowLimit->setText("3");
    click();
    EXPECT_TRUE(page().searchStatus->text().isEmpty()); // while it runs, nothing of the last one
    ASSERT_TRUE(pumpUntil([&] { return !search.searching(); }, kDeadline));
    const QString tooFew = page().searchStatus->text();
    EXPECT_TRUE(tooFew.startsWith(QStringLiteral("列出 3 条：窗口内平均 "))) << tooFew.toStdString();
    EXPECT_TRUE(
        tooFew.endsWith(QStringLiteral("，随机基准 41.3818%；窗口前只有 7 期开奖，不足 10 期，未做前段验证"
                                       "（开始期号选 %1 可留出足够的期数）")
                            .arg(page().startList->itemText(91))))
        << tooFew.toStdString();
    EXPECT_FALSE(tooFew.contains(QStringLiteral("验证平均")));
}

// Rows found after a new draw replay the new grid: their 下期计划 comes from the new newest draw.
TEST_F(FormulaSearchOnPage, ANewDrawReachesTheRunningSearch) {
    // The grid starts without the newest draw of the fixture.
    const std::vector<GridRow> all = m_window.history->rows();
    m_window.history->clear();
    for (auto row = all.rbegin(); row + 1 != all.rend(); ++row)
        m_window.history->addNewest(*row);
    FormulaSearchController search(page(), *m_window.history, m_messages, 2);
    click();
    ASSERT_TRUE(pumpUntil([&] { return rows() >= 20; }, kDeadline));

    // No control changes: the draw alone reaches the workers. Rows found before it may still wait
    // for the list (a collection's worth at most, and one a worker), so only the rows listed well
    // after it are sure to be new.
    const int atDraw = rows();
    m_window.history->addNewest(all.front());
    search.historyChanged(); // as the end of the poll that brought the draw tells it
    ASSERT_TRUE(pumpUntil([&] { return rows() >= atDraw + kWaitingRowsAtMost + 50; }, kDeadline));
    emit page().searchLink->clicked();
    ASSERT_TRUE(pumpUntil([&] { return !search.searching(); }, kDeadline));
    const std::vector<GridRow> before(all.begin() + 1, all.end());
    const FamilyRule rule("后三计划", page().planTypes->currentText().toStdString());
    int differ = 0;
    for (int row = 0; row < 50; ++row) {
        const std::string formula = page().foundRows->text(row, 0).toStdString();
        const Verification now = verifyFormula(all, 23, rule, PreparedFormula(formula), 5, 4);
        EXPECT_EQ(page().foundRows->text(row, 2).toStdString(), now.codes) << formula;
        EXPECT_EQ(page().foundRows->text(row, 3).toStdString(), std::to_string(now.openDraws)) << formula;
        differ += verifyFormula(before, 23, rule, PreparedFormula(formula), 5, 4).codes != now.codes;
    }
    EXPECT_GT(differ, 0); // the old grid would have listed other codes
}

} // namespace
} // namespace ql::app
