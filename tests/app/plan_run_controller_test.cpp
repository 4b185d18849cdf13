/*
 * Checks that running a plan in the main window shows exactly what the plan engine computes for
 * the same inputs, and that a bad period count is refused. The fixture loads the fixture history
 * into the window and sets the plan type and start item before each test. Each test then calls
 * runPlanInWindow, which takes its inputs from the controls set here. The first test compares the
 * plan text box, grid columns 7 and 8 and the computed-code label with a direct runPlan call and
 * composePlanText. Messages the run would show go to a RecordingMessages sink instead of a dialog.
 */
#include "app/controllers/plan_run_controller.h"
#include "app/models/record_grid_model.h"
#include "app/pages/formula_page.h"
#include "app/windows/main_window.h"
#include "draw/lottery_kind.h"
#include "fixture_history.h"
#include "plans/plan_run.h"
#include "plans/plan_text.h"
#include "recording_messages.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace ql::app {
namespace {

class PlanRunControllerTest : public ::testing::Test {
  protected:
    // Every test starts from the fixture history shown in the window, plan type 后二计划 and start
    // item 43. The request built in the first test repeats these values, so both sides compute
    // from equal inputs.
    void SetUp() override {
        m_history = test::showFixtureHistory(m_window);
        ASSERT_FALSE(m_history.rows.empty());
        m_window.formulaPage->setPlanType("后二计划");
        m_window.control<QComboBox>("找验证开始组合框")->setCurrentIndex(43);
    }

    // Kept so a test can build its own request from the same rows the window shows; rows.front()
    // supplies the newest issue and result for the publish settings.
    History m_history;
    MainWindow m_window;
    RecordingMessages m_messages;
};

TEST_F(PlanRunControllerTest, TheWindowShowsWhatThePlanEngineComputes) {
    ASSERT_TRUE(runPlanInWindow(m_window, DrawState{}, m_messages));
    EXPECT_TRUE(m_messages.shown.isEmpty());

    PlanRunRequest request;
    request.rows = m_history.rows;
    request.startItem = 43;
    request.planType = "后二计划";
    request.pairText = m_window.control<QComboBox>("计划类型组合框")->currentText().toStdString();
    // Periods 4 and code count 5 are not set on the window, so they must equal what the window's
    // own controls yield, or the two texts would differ.
    request.periods = 4;
    request.codeCount = 5;
    request.lottery = lotteryByName("重庆时时彩");
    const std::optional<PlanRun> run = runPlan(request);
    ASSERT_TRUE(run.has_value());
    PublishSettings settings;
    settings.lotteryName = "重庆时时彩";
    settings.newestIssue = m_history.rows.front().issue;
    settings.newestResult = m_history.rows.front().result;

    // The box holds display text, so it is turned back with fromDisplayText before it is compared
    // with the engine's plain text.
    EXPECT_EQ(ui::fromDisplayText(m_window.control<QPlainTextEdit>("编辑框")->toPlainText()),
              composePlanText("后二计划", *run, settings));
    const RecordGridModel& grid = *m_window.history;
    // Forty marks for this history and start item. Each mark's row is 1-based, hence row - 1 for
    // the model's 0-based rows, with the plan in column 7 and the check in column 8.
    ASSERT_EQ(run->marks.size(), 40u);
    for (const GridMark& mark : run->marks) {
        EXPECT_EQ(grid.text(mark.row - 1, 7).toStdString(), mark.plan);
        EXPECT_EQ(grid.text(mark.row - 1, 8).toStdString(), mark.check);
    }
    EXPECT_EQ(grid.text(40, 7), ""); // rows older than the window stay empty
    EXPECT_EQ(m_window.control<QLabel>("算出号标签")->text().toStdString(), run->pending.codes);

    // A second run over the same history gives the same marks and text.
    const QString first = m_window.control<QPlainTextEdit>("编辑框")->toPlainText();
    ASSERT_TRUE(runPlanInWindow(m_window, DrawState{}, m_messages));
    EXPECT_EQ(m_window.control<QPlainTextEdit>("编辑框")->toPlainText(), first);
}

// A period count of 0 fails the run with exactly one message, kBadPeriodsMessage. With no start
// item (index -1) the run still succeeds and marks only the 20 newest rows: model rows 0 to 19 get
// a plan, row 20 does not.
TEST_F(PlanRunControllerTest, RefusesAPeriodCountBelowOneAndFallsBackWithoutAStartItem) {
    m_window.control<QLineEdit>("期数编辑框")->setText("0");
    EXPECT_FALSE(runPlanInWindow(m_window, DrawState{}, m_messages));
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0], kBadPeriodsMessage);

    m_window.control<QLineEdit>("期数编辑框")->setText("4");
    m_window.control<QComboBox>("找验证开始组合框")->setCurrentIndex(-1);
    ASSERT_TRUE(runPlanInWindow(m_window, DrawState{}, m_messages));
    const RecordGridModel& grid = *m_window.history;
    EXPECT_NE(grid.text(19, 7), ""); // 最近20期: rows 20 to 1
    EXPECT_EQ(grid.text(20, 7), "");
}

} // namespace
} // namespace ql::app
