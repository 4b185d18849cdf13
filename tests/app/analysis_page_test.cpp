// The analysis page in the main window: the grids a selection fills, what bad counts give, and the
// refresh of a new draw while the page shows. (tests/app/analysis_window_test.cpp compares every
// selection with qingluan-engine over a server's history.)

#include "app/models/record_grid_model.h"
#include "app/pages/analysis_page.h"
#include "app/windows/main_window.h"
#include "draw/draw_history.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ql::app {
namespace {

const QColor kHighlight(255, 80, 128); // 0x8050FF
const QColor kPlain(255, 255, 255);
const QColor kPresent(255, 0, 0); // 0x0000FF

class AnalysisPageTest : public ::testing::Test {
  protected:
    // Draws with these results, oldest first, issues 20240101-001 upwards.
    void load(const std::vector<std::string>& results) {
        for (const std::string& result : results)
            addDraw(result);
    }
    void addDraw(const std::string& result) {
        char issue[32];
        std::snprintf(issue, sizeof issue, "20240101-%03d", ++m_serial);
        m_window.history->addNewest(makeGridRow(issue, result));
    }
    QRadioButton* radio(const char* name) { return m_window.control<QRadioButton>(name); }
    QLineEdit* countBox() { return m_window.control<QLineEdit>("遗漏分析期数编辑框"); }
    QTableWidget* grid() { return m_window.control<QTableWidget>("分析表格"); }
    QTableWidget* trend() { return m_window.control<QTableWidget>("走势图表格"); }
    // Row 1 .. 14 and column 0 .. 7 as the grid's rows count them (row 0 the header).
    std::string cell(int row, int column) { return grid()->item(row - 1, column)->text().toStdString(); }
    QColor background(int row, int column) { return grid()->item(row - 1, column)->background().color(); }

    MainWindow m_window;
    int m_serial = 0;
};

TEST_F(AnalysisPageTest, HeadersAndLabelsBeforeAnyAnalysis) {
    const QStringList headers{"号码",   "已出",     "最大\n连出", "最大遗漏",
                              "现遗漏", "上次遗漏", "平均遗漏",   "推荐值"};
    const int widths[] = {30, 30, 52, 52, 46, 52, 52, 40};
    ASSERT_EQ(grid()->columnCount(), 8);
    ASSERT_EQ(grid()->rowCount(), 14);
    for (int column = 0; column < 8; ++column) {
        EXPECT_EQ(grid()->horizontalHeaderItem(column)->text(), headers[column]);
        EXPECT_EQ(grid()->columnWidth(column), widths[column]);
    }
    const char* labels[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "大", "小", "单", "双"};
    for (int row = 1; row <= 14; ++row) {
        EXPECT_EQ(cell(row, 0), labels[row - 1]);
        EXPECT_EQ(grid()->item(row - 1, 0)->textAlignment(), Qt::AlignCenter);
    }
    EXPECT_EQ(trend()->columnCount(), 11);
    EXPECT_EQ(trend()->horizontalHeaderItem(0)->text(), "期号");
    EXPECT_EQ(trend()->columnWidth(0), 40);
    EXPECT_EQ(trend()->horizontalHeaderItem(10)->text(), "9");
    EXPECT_EQ(countBox()->text(), "100");
}

TEST_F(AnalysisPageTest, APositionalSelectionCountsRunsAndAbsences) {
    load({"10003", "20013", "30025", "41113"}); // 个位 3, 3, 5, 3, oldest first
    countBox()->setText("4");
    radio("单选框5")->click(); // 个位
    // Digit 3: three times, twice in a row, absent once between.
    EXPECT_EQ(cell(4, 1), "3");
    EXPECT_EQ(cell(4, 2), "2");
    EXPECT_EQ(cell(4, 3), "1");
    EXPECT_EQ(cell(4, 4), "0");
    EXPECT_EQ(cell(4, 5), "1");
    EXPECT_EQ(cell(4, 6), "1.33");
    EXPECT_EQ(cell(4, 7), "0");
    EXPECT_EQ(background(4, 1), kPlain);
    // A digit that never came: no gap, recommendation 100, highlighted in columns 1 to 7.
    EXPECT_EQ(cell(1, 1), "0");
    EXPECT_EQ(cell(1, 4), "4");
    EXPECT_EQ(cell(1, 6), "0");
    EXPECT_EQ(cell(1, 7), "100");
    for (int column = 1; column <= 7; ++column)
        EXPECT_EQ(background(1, column), kHighlight) << column;
    EXPECT_NE(background(1, 0), kHighlight);
    // Digit 5 came once, two draws ago: gap 4, recommendation 1/4 rounded to 0.25 → "25".
    EXPECT_EQ(cell(6, 6), "4");
    EXPECT_EQ(cell(6, 7), "25");

    // The trend grid lists the four draws newest first, the digit cells on red.
    ASSERT_EQ(trend()->rowCount(), 4);
    const char* headings[] = {"004", "003", "002", "001"};
    const int digits[] = {3, 5, 3, 3};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(trend()->item(row, 0)->text(), headings[row]);
        for (int d = 0; d < 10; ++d) {
            const QTableWidgetItem* item = trend()->item(row, d + 1);
            if (d == digits[row]) {
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(item->text(), QString::number(d));
                EXPECT_EQ(item->background().color(), kPresent);
            } else {
                EXPECT_TRUE(item == nullptr || item->text().isEmpty()) << row << " " << d;
            }
        }
    }
}

TEST_F(AnalysisPageTest, BadCountsGiveThePassesResultsNotACrash) {
    const struct {
        int draws;
        const char* count;
        const char* box; // the count box afterwards
        int analysed;    // trend rows
    } cases[] = {
        {5, "abc", "abc", 0}, {5, "0", "0", 0},      {5, "-3", "-3", 0},    {5, "1000000000", "5", 5},
        {0, "100", "0", 0},   {60, "100", "60", 60}, {60, "2.9", "2.9", 2}, {5, "1e400", "5", 5},
    };
    for (const auto& c : cases) {
        m_window.history->clear();
        for (int i = 0; i < c.draws; ++i)
            addDraw(std::to_string(10000 + i * 7919 % 90000));
        countBox()->setText(c.count);
        radio("单选框6")->click(); // 五星分析
        EXPECT_EQ(countBox()->text().toStdString(), c.box) << c.count;
        EXPECT_EQ(trend()->rowCount(), c.analysed) << c.count;
        if (c.analysed == 0) {
            // Nothing analysed: no counts, no gaps, every recommendation 100 and every row marked.
            for (int row = 1; row <= 14; ++row) {
                EXPECT_EQ(cell(row, 1), "0") << c.count;
                EXPECT_EQ(cell(row, 6), "0") << c.count;
                EXPECT_EQ(cell(row, 7), "100") << c.count;
                EXPECT_EQ(background(row, 7), kHighlight) << c.count;
            }
        } else {
            EXPECT_EQ(trend()->item(0, 0)->text().toStdString(),
                      m_window.history->rows().front().issue.substr(9))
                << c.count;
        }
    }
}

TEST_F(AnalysisPageTest, ANewDrawRepeatsTheLastAnalysisOnlyWhileThePageShows) {
    load({"12345", "67890", "13579"});
    m_window.show();
    auto* pages = m_window.control<QTabWidget>("高级选择夹1");
    pages->setCurrentWidget(m_window.analysisPage);
    countBox()->setText("100");

    // Nothing analysed yet: a new draw leaves the grids alone.
    addDraw("24680");
    m_window.analysisPage->refreshWhenShown();
    EXPECT_EQ(trend()->rowCount(), 0);

    radio("单选框9")->click(); // 后二分析
    ASSERT_EQ(countBox()->text(), "4");
    ASSERT_EQ(trend()->rowCount(), 4);
    countBox()->setText("10");
    addDraw("11111");
    m_window.analysisPage->refreshWhenShown();
    ASSERT_EQ(trend()->rowCount(), 5);
    EXPECT_EQ(trend()->item(0, 0)->text(), "005");
    EXPECT_EQ(cell(2, 1), "1"); // 45, 90, 79, 80, 11: digit 1 came with the new draw alone
    EXPECT_EQ(cell(2, 4), "0");
    EXPECT_EQ(countBox()->text(), "5");

    pages->setCurrentIndex(0);
    addDraw("99999");
    m_window.analysisPage->refreshWhenShown();
    EXPECT_EQ(trend()->rowCount(), 5) << "a hidden page keeps its last result";
    EXPECT_EQ(trend()->item(0, 0)->text(), "005");
}

} // namespace
} // namespace ql::app
