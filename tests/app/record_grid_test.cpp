/*
 * Checks that draw rows added to the main window land in its single history model newest first,
 * with cells derived from each result and coloured by kind. The same rows also feed the start-item
 * combo box and the status label. Marks set on the model appear in columns 7 and 8, and clearMarks
 * empties them again.
 */
#include "app/controllers/record_grid.h"
#include "app/models/record_grid_model.h"
#include "app/windows/main_window.h"
#include "window_runs.h"

#include <QBrush>
#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <gtest/gtest.h>

namespace ql::app {
namespace {

// Reads one cell of the view's model by role, so the test sees what the view would draw rather
// than the GridRow data.
QVariant cell(const QTableView* grid, int row, int column, int role = Qt::DisplayRole) {
    return grid->model()->index(row, column).data(role);
}

TEST(RecordGrid, RowsGoOnTopWithTheirDerivedCellsColoursAndListItems) {
    MainWindow window;
    clearHistory(window);
    // Rows are added oldest first and each new row goes on top, so the third one added ends at
    // view row 0. The first issue has no hyphen but is expected back as 20230914-001 at row 2.
    for (const auto& [issue, result] : {std::pair{"20230914001", "12333"}, std::pair{"20230914-002", "12667"},
                                        std::pair{"20230914-003", "12928"}})
        addDrawRow(window, makeGridRow(issue, result));

    // The grid shows the window's one history model.
    const auto* grid = window.control<QTableView>("表格");
    ASSERT_EQ(grid->model(), window.history);
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(cell(grid, 0, 1).toString(), "20230914-003");
    EXPECT_EQ(cell(grid, 2, 1).toString(), "20230914-001");
    // Row 2 holds 12333, shown as 豹子 on a red background; row 1 (12667) gets yellow.
    EXPECT_EQ(cell(grid, 2, 4).toString(), "豹子");
    EXPECT_EQ(cell(grid, 2, 4, Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_EQ(cell(grid, 1, 4, Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 0));
    EXPECT_EQ(cell(grid, 0, 3).toString(), "双");
    EXPECT_EQ(cell(grid, 0, 5).toString(), "19");
    EXPECT_EQ(cell(grid, 0, 6).toString(), "7");
    EXPECT_EQ(cell(grid, 0, 5, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

    const auto* starts = window.control<QComboBox>("找验证开始组合框");
    // Seven items: four fixed entries come before the issues (item 3 is 最近90期), then the three
    // issues newest first at items 4 to 6.
    ASSERT_EQ(starts->count(), 7);
    EXPECT_EQ(starts->itemText(3), "最近90期");
    EXPECT_EQ(starts->itemText(4), "20230914-003");
    EXPECT_EQ(starts->itemText(6), "20230914-001");
    EXPECT_EQ(window.control<QLabel>("显示标签")->text(), "青鸾数策正在读入开奖记录中  [ 20230914-003 ]");

    const std::vector<GridRow>& rows = window.history->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].result, "12667");

    // setMark takes a 1-based row, so row 2 lands in view row 1, as in the plan-run marks.
    window.history->setMark(2, "01258", "√", kColourBlue);
    EXPECT_EQ(cell(grid, 1, 7).toString(), "01258");
    EXPECT_EQ(cell(grid, 1, 8, Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 255));
    window.history->clearMarks();
    EXPECT_EQ(cell(grid, 1, 7).toString(), "");
}

} // namespace
} // namespace ql::app
