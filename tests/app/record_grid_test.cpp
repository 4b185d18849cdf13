#include "app/main_window.h"
#include "app/record_grid.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace ql::app {
namespace {

TEST(RecordGrid, RowsGoOnTopWithTheirDerivedCellsColoursAndListItems) {
    MainWindow window;
    clearHistory(window);
    for (const auto& [issue, result] : {std::pair{"20230914001", "12333"}, std::pair{"20230914-002", "12667"},
                                        std::pair{"20230914-003", "12928"}})
        addDrawRow(window, makeGridRow(issue, result));

    const auto* grid = window.control<QTableWidget>("表格");
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 1)->text(), "20230914-003");
    EXPECT_EQ(grid->item(2, 1)->text(), "20230914-001");
    EXPECT_EQ(grid->item(2, 4)->text(), "豹子");
    EXPECT_EQ(grid->item(2, 4)->background().color(), QColor(255, 0, 0));
    EXPECT_EQ(grid->item(1, 4)->background().color(), QColor(255, 255, 0));
    EXPECT_EQ(grid->item(0, 3)->text(), "双");
    EXPECT_EQ(grid->item(0, 5)->text(), "19");
    EXPECT_EQ(grid->item(0, 6)->text(), "7");
    EXPECT_EQ(grid->item(0, 5)->textAlignment(), int(Qt::AlignCenter));

    const auto* starts = window.control<QComboBox>("找验证开始组合框");
    ASSERT_EQ(starts->count(), 7);
    EXPECT_EQ(starts->itemText(3), "最近90期");
    EXPECT_EQ(starts->itemText(4), "20230914-003");
    EXPECT_EQ(starts->itemText(6), "20230914-001");
    EXPECT_EQ(window.control<QLabel>("显示标签")->text(), "青鸾数策正在读入开奖记录中  [ 20230914-003 ]");

    const std::vector<GridRow> rows = historyRows(window);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].result, "12667");

    setPlanMark(window, 2, "01258", "√", kColourBlue);
    EXPECT_EQ(grid->item(1, 7)->text(), "01258");
    EXPECT_EQ(grid->item(1, 8)->foreground().color(), QColor(0, 0, 255));
}

} // namespace
} // namespace ql::app
