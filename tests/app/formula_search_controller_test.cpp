// The 公式 page's search over the fixture history, without a server: the list cap and a new draw
// arriving while the search runs.

#include "app/controllers/formula_search_controller.h"
#include "app/models/found_list_model.h"
#include "app/models/record_grid_model.h"
#include "app/pages/formula_page.h"
#include "app/widgets/link_label.h"
#include "app/windows/main_window.h"
#include "fixture_history.h"
#include "plans/formula_verify.h"
#include "plans/plan_family.h"
#include "pump_events.h"
#include "recording_messages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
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
    EXPECT_EQ(page().searchStatus->text(), kFoundListFullStatus);
    EXPECT_TRUE(m_messages.shown.isEmpty());
    // The next search starts with the line cleared.
    click();
    EXPECT_TRUE(page().searchStatus->text().isEmpty());
    search.stopAndWait();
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
