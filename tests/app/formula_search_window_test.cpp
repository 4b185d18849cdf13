// "搜索新公式" in the whole program, over the history a qingluan-server on a free loopback port
// serves: the link starts and stops the search, found formulas go to the top of the list, the list
// limit ends the search, and the program can close while the search runs.

#include "app/application.h"
#include "app/controllers/formula_search_controller.h"
#include "app/models/found_list_model.h"
#include "app/models/record_grid_model.h"
#include "app/pages/formula_page.h"
#include "app/widgets/link_label.h"
#include "app/windows/main_window.h"
#include "app/windows/start_window.h"
#include "base/number_text.h"
#include "support/pump_events.h"
#include "support/recording_messages.h"
#include "support/server_addresses.h"
#include "support/server_process.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace ql::app {
namespace {

using test::addressesOf;
using test::pumpUntil;

// Long enough for a slow sanitizer build; a search lists its first rows within a second.
constexpr int kDeadline = 60000;

class FormulaSearchWindow : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_server = new test::ServerProcess({"serve", "--listen", "127.0.0.1:0", "--data",
                                            test::temporaryFolder("formula-search"), "--publish-delay", "0"});
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_server->started());
        m_program = std::make_unique<Application>(m_folder.path(), m_messages, addressesOf(s_server->url()));
        ASSERT_TRUE(m_program->start());
        auto* enter = m_program->startWindow().control<QPushButton>("免费登陆开始使用");
        ASSERT_TRUE(pumpUntil([&] { return enter->isEnabled(); }, kDeadline)) << s_server->diagnosis();
        enter->click();
        ASSERT_EQ(window().history->rowCount(), 100);
        // 后三计划 with five codes over four draws: a low threshold lists most formulas.
        window().control<QRadioButton>("单选框三星计划")->click();
        ASSERT_EQ(page().planType(), "后三计划");
        page().accuracy->setText("50");
    }

    MainWindow& window() { return m_program->mainWindow(); }
    FormulaPage& page() { return *window().formulaPage; }
    FormulaSearchController& search() { return *m_program->formulaSearch(); }
    QString caption() { return page().searchLink->text(); }
    int rows() { return page().foundRows->rowCount(); }
    QString cell(int row, int column) { return page().foundRows->text(row, column); }
    int alignment(int row, int column) {
        return page().foundRows->index(row, column).data(Qt::TextAlignmentRole).toInt();
    }
    void click() { emit page().searchLink->clicked(); }
    bool ended() {
        return pumpUntil([&] { return !search().searching() && caption() == kSearchCaption; }, kDeadline);
    }

    static test::ServerProcess* s_server;
    QTemporaryDir m_folder;
    RecordingMessages m_messages;
    std::unique_ptr<Application> m_program;
};

test::ServerProcess* FormulaSearchWindow::s_server = nullptr;

TEST_F(FormulaSearchWindow, TheLinkStartsAndStopsASearchThatListsNewRowsOnTop) {
    // Rows of an earlier search go at the start.
    page().foundRows->setTexts(std::vector<FoundRowTexts>(3, {"A", "90", "1", "0", "1", "1", "0", "0"}));
    click();
    EXPECT_EQ(caption(), kStopSearchCaption);
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(search().searching());

    ASSERT_TRUE(pumpUntil([&] { return rows() >= 3; }, kDeadline));
    std::vector<QString> earlier;
    for (int row = 0; row < rows(); ++row)
        earlier.push_back(cell(row, 0));
    ASSERT_TRUE(pumpUntil([&] { return rows() >= static_cast<int>(earlier.size()) + 3; }, kDeadline));
    // Newer rows went in above the earlier ones, which kept their order.
    const int shift = rows() - static_cast<int>(earlier.size());
    for (std::size_t row = 0; row < earlier.size(); ++row)
        EXPECT_EQ(cell(shift + static_cast<int>(row), 0), earlier[row]) << row;
    EXPECT_TRUE(pumpUntil([&] { return !page().searchFormula->text().isEmpty(); }, kDeadline));

    // An edit reaches the workers at their next formula: nothing reaches 101 %.
    page().accuracy->setText("101");
    pumpUntil([] { return false; }, 500);
    const int before = rows();
    pumpUntil([] { return false; }, 1000);
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(search().searching());

    click();
    EXPECT_EQ(caption(), kSearchCaption); // at once; the workers end after their formula
    ASSERT_TRUE(ended());
    const int listed = rows();
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(rows(), listed);
    EXPECT_GT(search().lastFormulaCount(), static_cast<std::uint64_t>(listed));

    for (int row = 0; row < listed; ++row) {
        EXPECT_FALSE(cell(row, 0).isEmpty()) << row;
        EXPECT_TRUE(atLeast(readNumber(cell(row, 1).toStdString()), 50)) << cell(row, 1).toStdString();
        EXPECT_EQ(cell(row, 2).size(), 5) << row; // five codes
        for (int column = 3; column < 8; ++column)
            EXPECT_FALSE(cell(row, column).isEmpty()) << row << ' ' << column;
    }
    EXPECT_TRUE(alignment(0, 0) & Qt::AlignLeft);
    EXPECT_TRUE(alignment(0, 1) & Qt::AlignRight);
    EXPECT_TRUE(alignment(0, 2) & Qt::AlignLeft);
    EXPECT_TRUE(alignment(0, 7) & Qt::AlignRight);
    EXPECT_TRUE(m_messages.shown.isEmpty()) << m_messages.shown.join("; ").toStdString();
}

// What chance alone gives stands beside the threshold while it is set and beside the rows when a
// search ends: 后三 with five codes over four draws, 1 − (7/8)^4.
TEST_F(FormulaSearchWindow, TheChanceRateStandsBesideTheThresholdAndTheEndedSearch) {
    page().startList->setCurrentIndex(23); // 最近20期: grid row 20
    page().periods->setText("4");
    page().codeCount->setText("5");
    auto* chance = window().control<QLabel>("随机基准标签");
    EXPECT_EQ(chance->text(), "随机基准 41.3818%"); // below the threshold of 50
    page().accuracy->setText("40");
    EXPECT_EQ(chance->text(), "随机基准 41.3818%，几乎都会列出");
    page().accuracy->setText("50");

    page().limitRows->setChecked(true);
    page().rowLimit->setText("6");
    click();
    ASSERT_TRUE(ended());
    ASSERT_EQ(rows(), 6);
    auto* status = window().control<QLabel>("搜索状态标签");
    const std::string summary = status->text().toStdString();
    // The 100 draws hold 20 before the window of 20.
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("列出 6 条：窗口内平均 "))) << summary;
    EXPECT_TRUE(status->text().contains(QStringLiteral("，前 20 期验证平均 "))) << summary;
    EXPECT_TRUE(status->text().endsWith(QStringLiteral("，随机基准 41.3818%"))) << summary;
    EXPECT_LE(status->heightForWidth(status->width()), status->height()) << summary; // shown whole
    const QString tip = page().foundRows->index(0, 1).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("前 20 期验证："))) << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(QStringLiteral("随机基准：41.3818%"))) << tip.toStdString();
    EXPECT_TRUE(m_messages.shown.isEmpty()) << m_messages.shown.join("; ").toStdString();
}

TEST_F(FormulaSearchWindow, TheListLimitEndsTheSearchAndRestoresTheCaption) {
    page().limitRows->setChecked(true);
    page().rowLimit->setText("7");
    click();
    ASSERT_TRUE(ended());
    EXPECT_EQ(rows(), 7);

    // A limit ticked during a search takes effect at the next formula.
    page().limitRows->setChecked(false);
    click();
    ASSERT_TRUE(pumpUntil([&] { return rows() >= 2; }, kDeadline));
    page().rowLimit->setText("4");
    page().limitRows->setChecked(true);
    ASSERT_TRUE(ended()); // already past the limit: the next row listed ends the search
    EXPECT_GE(rows(), 4);
}

TEST_F(FormulaSearchWindow, AStartWhileAStoppedSearchFinishesLeavesOneSearch) {
    click();
    for (int round = 0; round < 5; ++round) {
        pumpUntil([&] { return rows() > 0; }, 200);
        click(); // stop: the workers still finish their formula
        click(); // start again at once
        EXPECT_EQ(caption(), kStopSearchCaption);
        EXPECT_EQ(rows(), 0);
    }
    ASSERT_TRUE(pumpUntil([&] { return rows() >= 2; }, kDeadline));
    EXPECT_TRUE(search().searching());
    click();
    ASSERT_TRUE(ended());
    EXPECT_EQ(search().peakSearches(), 1);
}

TEST_F(FormulaSearchWindow, ChoosingAnotherPlanKindEndsTheSearchAndKeepsItsRowsOffTheNewList) {
    click();
    ASSERT_TRUE(pumpUntil([&] { return rows() >= 3; }, kDeadline));
    window().control<QRadioButton>("单选框二星计划")->click();
    ASSERT_EQ(page().planType(), "后二计划");
    const int newKindRows = rows(); // the 后二 list as the record file keeps it
    ASSERT_TRUE(ended());
    pumpUntil([] { return false; }, 500);
    EXPECT_EQ(rows(), newKindRows);
    EXPECT_EQ(caption(), kSearchCaption);
}

TEST_F(FormulaSearchWindow, ClosingTheProgramMidSearchEndsTheSearch) {
    click();
    ASSERT_TRUE(pumpUntil([&] { return rows() >= 1; }, kDeadline));
    ASSERT_TRUE(search().searching());
    window().close();
    m_program.reset(); // stops the workers before the page goes; ASan reports any late access
    SUCCEED();
}

TEST_F(FormulaSearchWindow, FewerThanTenGridRowsShowTheMessageAndNeverBlockAStop) {
    const std::vector<GridRow> history = window().history->rows();
    const auto keep = [&](int count) {
        window().history->clear();
        for (int row = count - 1; row >= 0; --row)
            window().history->addNewest(history[static_cast<std::size_t>(row)]);
    };
    keep(8); // nine grid rows with the header
    click();
    EXPECT_EQ(caption(), kSearchCaption);
    EXPECT_FALSE(search().searching());
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown.front(), kNoHistoryForSearchMessage);

    // A running search still stops when the grid has emptied meanwhile.
    keep(100);
    click();
    ASSERT_EQ(caption(), kStopSearchCaption);
    window().history->clear();
    click();
    EXPECT_TRUE(ended());
    EXPECT_EQ(m_messages.shown.size(), 1);
}

// Resident memory of this process in bytes, from /proc.
std::size_t residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toULongLong() * 1024;
    return 0;
}

// A new user's search (定位 with the kind's saved settings, 准确率 90, 限条数 unticked) lists nearly
// every formula it tries; a minute of it must not eat the machine.
TEST(FormulaSearchMemory, AMinuteAtTheDefaultsGrowsTheProgramByAtMost150MB) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory on purpose";
#else
    test::ServerProcess server({"serve", "--listen", "127.0.0.1:0", "--data",
                                test::temporaryFolder("search-memory"), "--publish-delay", "0"});
    ASSERT_TRUE(server.started());
    QTemporaryDir folder;
    RecordingMessages messages;
    Application program(folder.path(), messages, addressesOf(server.url()));
    ASSERT_TRUE(program.start());
    auto* enter = program.startWindow().control<QPushButton>("免费登陆开始使用");
    ASSERT_TRUE(pumpUntil([&] { return enter->isEnabled(); }, kDeadline));
    enter->click();
    FormulaPage& page = *program.mainWindow().formulaPage;
    ASSERT_EQ(page.kindKey->text(), "定位计划");
    ASSERT_EQ(page.accuracy->text(), "90");
    ASSERT_FALSE(page.limitRows->isChecked());

    const std::size_t before = residentBytes();
    ASSERT_GT(before, 0u);
    std::size_t peak = before;
    emit page.searchLink->clicked();
    pumpUntil(
        [&] {
            peak = std::max(peak, residentBytes());
            return false;
        },
        60000);
    EXPECT_GT(page.foundRows->rowCount(), 0);
    EXPECT_LE(peak - before, std::size_t{150} << 20)
        << "peak " << (peak >> 20) << " MB, at start " << (before >> 20);
    RecordProperty("peakGrowthMB", static_cast<int>((peak - before) >> 20));
#endif
}

} // namespace
} // namespace ql::app
