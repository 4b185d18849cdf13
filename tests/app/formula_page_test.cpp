#include "app/controllers/plan_run_controller.h"
#include "app/models/found_list_model.h"
#include "app/pages/formula_page.h"
#include "app/panels/result_area.h"
#include "app/windows/main_window.h"
#include "fixture_history.h"
#include "formula/formula_length.h"
#include "support/recording_messages.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <gtest/gtest.h>

#include <malloc.h>

namespace ql::app {
namespace {

class FoundList : public ::testing::Test {
  protected:
    void SetUp() override {
        m_page.foundRows->setTexts({{"A+B", "92.31", "01258", "1", "5", "2", "1", "0"},
                                    {"C*D", "100", "34", "0", "7", "7", "0", "0"},
                                    {"E-1", "90", "6789", "3", "3", "0", "2", "1"}});
    }
    const FoundListModel& list() const { return *m_page.foundRows; }
    QStringList formulas() const {
        QStringList texts;
        for (int row = 0; row < list().rowCount(); ++row)
            texts << list().text(row, 0);
        return texts;
    }
    bool marked(int column) const {
        return !list().headerData(column, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull();
    }
    void clickHeader(int column) { emit m_page.foundList->horizontalHeader()->sectionClicked(column); }
    void doubleClick(int row) { emit m_page.foundList->doubleClicked(list().index(row, 0)); }

    FormulaPage m_page;
};

TEST_F(FoundList, HeaderClicksSortWithOneSharedDirectionAndMarkTheColumn) {
    clickHeader(1); // 准确率, ascending
    EXPECT_EQ(formulas(), (QStringList{"E-1", "A+B", "C*D"}));
    EXPECT_TRUE(marked(1));
    EXPECT_FALSE(marked(0));
    clickHeader(3); // 已开, descending: the direction is shared
    EXPECT_EQ(formulas(), (QStringList{"E-1", "A+B", "C*D"}));
    EXPECT_FALSE(marked(1));
    EXPECT_TRUE(marked(3));
    clickHeader(2); // 下期计划 by numeric value, ascending: 34, 1258, 6789
    EXPECT_EQ(formulas(), (QStringList{"C*D", "A+B", "E-1"}));
    // Every row keeps its own cells when it moves.
    EXPECT_EQ(list().text(0, 4), "7");
}

TEST_F(FoundList, ADoubleClickTakesTheSelectedFormulaAndAsksForThePlan) {
    QSignalSpy planned(&m_page, &FormulaPage::planRequested);
    m_page.foundList->clearSelection();
    doubleClick(1);
    EXPECT_EQ(planned.count(), 0); // no selection: nothing
    m_page.foundList->selectRow(1);
    doubleClick(1);
    EXPECT_EQ(m_page.formula->text(), "C*D");
    EXPECT_EQ(planned.count(), 1);
}

FoundRow foundRow(const char* formula, float accuracy, const char* codes) {
    FoundRow row;
    row.formula = formula;
    row.accuracy = accuracy;
    row.codes = codes;
    row.openDraws = 2;
    row.maxHitStreak = 4;
    row.hitStreak = 1;
    row.maxMissStreak = 1;
    return row;
}

TEST_F(FoundList, FoundRowsGoInOnTopLastFoundFirstWithTheirColumnsAligned) {
    const FoundRow second = foundRow("F2", 90, "56789");
    list().text(0, 0); // nothing is formatted ahead of drawing
    m_page.foundRows->insertFound({foundRow("F1", 95, "01234"), second});
    m_page.foundRows->insertFound({});
    m_page.foundRows->insertFound({foundRow("F3", 100, "13579")});
    EXPECT_EQ(formulas(), QStringList({"F3", "F2", "F1", "A+B", "C*D", "E-1"}));
    for (int column = 0; column < 8; ++column) {
        const QModelIndex cell = list().index(1, column);
        EXPECT_EQ(cell.data().toString().toStdString(), second.columnText(column));
        const bool left = column == 0 || column == 2; // the formula and the codes
        EXPECT_EQ(cell.data(Qt::TextAlignmentRole).toInt(),
                  int(Qt::AlignVCenter | (left ? Qt::AlignLeft : Qt::AlignRight)))
            << column;
    }
}

// A long formula keeps to one line, cut on the right with a mark, and shows whole in its tip.
TEST_F(FoundList, LongFormulasStayOnOneLineWithTheWholeFormulaInTheTip) {
    const char* formula = "B9D-A*C+E-7*D-B/3+A*A-C*9-D+E*E-B";
    m_page.foundRows->insertFound({foundRow(formula, 92.31f, "01234")});
    EXPECT_FALSE(m_page.foundList->wordWrap());
    EXPECT_EQ(m_page.foundList->textElideMode(), Qt::ElideRight);
    EXPECT_EQ(list().index(0, 0).data(Qt::ToolTipRole).toString(), formula);
    EXPECT_EQ(list().index(0, 0).data().toString(), formula);
}

// Saved texts that the numbers would not write back the same are shown and saved as they stand.
TEST_F(FoundList, SavedTextsComeBackAsTheyWere) {
    const std::vector<FoundRowTexts> saved{{"A+B", "92.310", "01", "x", "1", "1", "0", "0"},
                                           {"C", "50", "2", "0", "1", "0", "1", "1"}};
    m_page.foundRows->setTexts(saved);
    EXPECT_EQ(list().text(0, 1), "92.310");
    EXPECT_EQ(list().text(0, 3), "x");
    EXPECT_EQ(m_page.foundRows->leadingTexts(1 << 20), saved);
    // Only the rows the record can keep are written out.
    EXPECT_EQ(m_page.foundRows->leadingTexts(1).size(), 1u);
}

// A listed row costs its compact record and nothing per cell.
TEST(FoundListMemory, AListedRowTakesAtMostTwoHundredBytes) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps no malloc statistics";
#else
    FormulaPage page;
    page.show();
    constexpr int kRows = 100000;
    const std::size_t before = mallinfo2().uordblks;
    std::vector<FoundRow> rows;
    for (int i = 0; i < kRows; ++i)
        rows.push_back(foundRow("(A+3*B-C)*7+D*E-9", 90.5f, "01234"));
    page.foundRows->insertFound(std::move(rows));
    const std::size_t after = mallinfo2().uordblks;
    ASSERT_EQ(page.foundRows->rowCount(), kRows);
    EXPECT_LE((after - before) / kRows, 200u);
    RecordProperty("bytesPerRow", static_cast<int>((after - before) / kRows));
#endif
}

// The page as it opens (定位 个位, 期数 4, 码数 5, 准确率 90): chance alone gives 93.75 %, so
// nearly every formula a search tries is listed, and the label says so in its warning colour.
TEST(ChanceLabel, WarnsAtThePagesDefaults) {
    FormulaPage page;
    page.setPlanType(QStringLiteral("个位计划"));
    ASSERT_EQ(page.periods->text(), "4");
    ASSERT_EQ(page.codeCount->text(), "5");
    ASSERT_EQ(page.accuracy->text(), "90");
    EXPECT_EQ(page.chanceLabel->objectName(), "随机基准标签");
    EXPECT_EQ(page.chanceLabel->text(), "随机基准 93.75%，几乎都会列出");
    EXPECT_EQ(page.chanceLabel->palette().color(QPalette::WindowText), QColor(kNearlyAllColour));
    EXPECT_TRUE(page.chanceLabel->toolTip().contains(QStringLiteral("准确率 90% 不高于随机基准 93.75%")))
        << page.chanceLabel->toolTip().toStdString();
}

// `随机基准标签` follows the plan type, 期数 and 码数, and warns while the threshold does not rise
// above what chance alone gives. Rates: 1 − (1 − p)^期数, p the chance one draw hits k codes.
TEST(ChanceLabel, FollowsTheInputsAndWarnsWhileTheThresholdIsAtOrBelowIt) {
    FormulaPage page;
    const QColor normal = page.palette().color(QPalette::WindowText);
    struct Case {
        const char* planType;
        const char* periods;
        const char* codes;
        const char* threshold;
        const char* label;
    };
    const Case cases[] = {
        // A new user's 定位 settings: 1 − (1/2)^4.
        {"个位计划", "4", "5", "90", "随机基准 93.75%，几乎都会列出"},
        {"个位计划", "4", "5", "93.75", "随机基准 93.75%，几乎都会列出"}, // at the rate: still
        {"个位计划", "4", "5", "93.76", "随机基准 93.75%"},
        {"个位计划", "4", "3", "90", "随机基准 75.99%"}, // 1 − 0.7^4
        {"个位计划", "1", "5", "50", "随机基准 50%，几乎都会列出"},
        {"后三计划", "4", "5", "90", "随机基准 41.3818%"},               // 1 − (7/8)^4
        {"后二计划", "3", "6", "73", "随机基准 73.7856%，几乎都会列出"}, // 1 − 0.64^3
        {"个位单双", "2", "1", "80", "随机基准 75%"},                    // 1 − (1/2)^2
    };
    for (const Case& c : cases) {
        page.setPlanType(QString::fromUtf8(c.planType));
        page.periods->setText(QString::fromUtf8(c.periods));
        page.codeCount->setText(QString::fromUtf8(c.codes));
        page.accuracy->setText(QString::fromUtf8(c.threshold));
        SCOPED_TRACE(std::string(c.planType) + " " + c.periods + " " + c.codes + " " + c.threshold);
        EXPECT_EQ(page.chanceLabel->text().toStdString(), c.label);
        const bool warns = page.chanceLabel->text().contains(QStringLiteral("几乎都会列出"));
        EXPECT_EQ(page.chanceLabel->palette().color(QPalette::WindowText),
                  warns ? QColor(kNearlyAllColour) : normal);
        // The tip explains the figure, and the warning why nearly every formula is listed.
        EXPECT_TRUE(page.chanceLabel->toolTip().contains(QStringLiteral("至少中一次")));
        EXPECT_EQ(page.chanceLabel->toolTip().contains(QStringLiteral("几乎每个公式都会列出")), warns);
    }
    // A 期数 being typed has no rate yet; the label says nothing rather than something stale.
    page.periods->setText(QString());
    EXPECT_TRUE(page.chanceLabel->text().isEmpty());
    page.periods->setText(QStringLiteral("4"));
    EXPECT_FALSE(page.chanceLabel->text().isEmpty());
}

// The 准确率 tip of a found row: in the window, before it, and chance alone; a saved row has no
// hold-out and is measured against the page's settings now.
TEST(FoundRowTip, GivesTheWindowTheHoldOutAndTheChanceRate) {
    FormulaPage page;
    page.setPlanType(QStringLiteral("个位计划"));
    page.startList->setCurrentIndex(-1); // none: the search's 最近20期
    FoundRow found = foundRow("A+B", 95, "01234");
    found.holdout = 88.89f;
    FoundRow noPeriod = foundRow("C", 100, "56789");
    FoundRow tooFew = foundRow("D", 90, "13579");
    tooFew.holdout = 50; // never shown: a replay over 6 draws says nothing
    const FoundListModel::ContextId searched = page.foundRows->contextId({93.75, 20, 20});
    const FoundListModel::ContextId shortGrid = page.foundRows->contextId({93.75, 20, 6});
    EXPECT_EQ(page.foundRows->contextId({93.75, 20, 20}), searched); // kept once
    EXPECT_NE(shortGrid, searched);
    const FoundListModel::ContextId contexts[] = {searched, searched, shortGrid};
    page.foundRows->insertFound({found, noPeriod, tooFew}, contexts);
    page.foundRows->insertFound({foundRow("E", 92.31f, "2468")}); // settings not known

    const auto tip = [&](int row) {
        return page.foundRows->index(row, 1).data(Qt::ToolTipRole).toString().toStdString();
    };
    EXPECT_EQ(tip(3), "窗口内准确率（最近 20 期）：95%\n前 20 期验证：88.89%\n随机基准：93.75%");
    EXPECT_EQ(tip(2), "窗口内准确率（最近 20 期）：100%\n前 20 期验证：没有完整的一期\n随机基准：93.75%");
    EXPECT_EQ(tip(1), "窗口内准确率（最近 20 期）：90%\n窗口前只有 6 期开奖，不足 10 期，未做前段验证\n"
                      "随机基准：93.75%");
    EXPECT_EQ(tip(0), "窗口内准确率（最近 20 期）：92.31%\n前段验证：保存的列表不带\n随机基准：93.75%");
    page.codeCount->setText(QStringLiteral("3")); // the page's settings now
    EXPECT_EQ(tip(0), "窗口内准确率（最近 20 期）：92.31%\n前段验证：保存的列表不带\n随机基准：75.99%");
    EXPECT_EQ(tip(3), "窗口内准确率（最近 20 期）：95%\n前 20 期验证：88.89%\n随机基准：93.75%");
    // Other cells keep their tips: the formula whole, nothing on the numbers.
    EXPECT_EQ(page.foundRows->index(3, 0).data(Qt::ToolTipRole).toString(), "A+B");
    EXPECT_FALSE(page.foundRows->index(3, 2).data(Qt::ToolTipRole).isValid());
    // Sorting carries each row's settings along.
    emit page.foundList->horizontalHeader()->sectionClicked(1); // 准确率 ascending: 90 first
    EXPECT_EQ(page.foundRows->text(0, 0), "D");
    EXPECT_EQ(tip(0), "窗口内准确率（最近 20 期）：90%\n窗口前只有 6 期开奖，不足 10 期，未做前段验证\n"
                      "随机基准：93.75%");
}

// Whatever the formula box holds, full-width letters included, is within the engine's limit.
TEST(FormulaBox, HoldsNoFormulaTheEngineWouldRefuse) {
    FormulaPage page;
    page.formula->setText(QString(kFormulaLengthLimit, QChar(0xFF21))); // full-width "Ａ"
    const QByteArray text = page.formula->text().toUtf8();
    EXPECT_TRUE(formulaLengthAccepted(std::string_view(text.constData(), text.size())));
    EXPECT_GT(text.size(), 4000); // and the box still takes far more than any real formula
}

TEST(FoundListPlanRun, ADoubleClickRunsThePlanOfTheFoundFormula) {
    MainWindow window;
    RecordingMessages messages;
    ASSERT_FALSE(test::showFixtureHistory(window).rows.empty());
    FormulaPage& page = *window.formulaPage;
    page.setPlanType("后二计划");
    page.startList->setCurrentIndex(23);
    QObject::connect(&page, &FormulaPage::planRequested,
                     [&] { runPlanInWindow(window, DrawState{}, messages); });
    page.foundRows->setTexts({{"25BE+D445/C1662", "90", "01234", "0", "1", "1", "0", "0"}});
    page.foundList->selectRow(0);
    window.results->planText->clear();
    emit page.foundList->doubleClicked(page.foundRows->index(0, 0));
    EXPECT_EQ(page.formula->text(), "25BE+D445/C1662");
    EXPECT_FALSE(window.results->planText->toPlainText().isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("; ").toStdString();
}

} // namespace
} // namespace ql::app
