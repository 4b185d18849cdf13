#include "app/controllers/plan_run_view.h"
#include "app/controllers/record_grid.h"
#include "app/pages/formula_page.h"
#include "app/panels/result_area.h"
#include "app/windows/main_window.h"
#include "formula/formula_length.h"
#include "recording_messages.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace ql::app {
namespace {

class FoundList : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* rows[][8] = {{"A+B", "92.31", "01258", "1", "5", "2", "1", "0"},
                                 {"C*D", "100", "34", "0", "7", "7", "0", "0"},
                                 {"E-1", "90", "6789", "3", "3", "0", "2", "1"}};
        QTableWidget* list = m_page.foundList;
        list->setRowCount(3);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 8; ++column)
                list->setItem(row, column, new QTableWidgetItem(QString::fromUtf8(rows[row][column])));
    }
    QStringList formulas() const {
        QStringList texts;
        for (int row = 0; row < m_page.foundList->rowCount(); ++row)
            texts << m_page.foundList->item(row, 0)->text();
        return texts;
    }
    void clickHeader(int column) { emit m_page.foundList->horizontalHeader()->sectionClicked(column); }

    FormulaPage m_page;
};

TEST_F(FoundList, HeaderClicksSortWithOneSharedDirectionAndMarkTheColumn) {
    clickHeader(1); // 准确率, ascending
    EXPECT_EQ(formulas(), (QStringList{"E-1", "A+B", "C*D"}));
    EXPECT_FALSE(m_page.foundList->horizontalHeaderItem(1)->icon().isNull());
    EXPECT_TRUE(m_page.foundList->horizontalHeaderItem(0)->icon().isNull());
    clickHeader(3); // 已开, descending: the direction is shared
    EXPECT_EQ(formulas(), (QStringList{"E-1", "A+B", "C*D"}));
    EXPECT_TRUE(m_page.foundList->horizontalHeaderItem(1)->icon().isNull());
    clickHeader(2); // 下期计划 by numeric value, ascending: 34, 1258, 6789
    EXPECT_EQ(formulas(), (QStringList{"C*D", "A+B", "E-1"}));
    // Every row keeps its own cells when it moves.
    EXPECT_EQ(m_page.foundList->item(0, 4)->text(), "7");
}

TEST_F(FoundList, ADoubleClickTakesTheSelectedFormulaAndAsksForThePlan) {
    QSignalSpy planned(&m_page, &FormulaPage::planRequested);
    m_page.foundList->clearSelection();
    emit m_page.foundList->cellDoubleClicked(1, 0);
    EXPECT_EQ(planned.count(), 0); // no selection: nothing
    m_page.foundList->selectRow(1);
    emit m_page.foundList->cellDoubleClicked(1, 0);
    EXPECT_EQ(m_page.formula->text(), "C*D");
    EXPECT_EQ(planned.count(), 1);
}

TEST_F(FoundList, FoundRowsGoInOnTopLastFoundFirstWithTheirColumnsAligned) {
    const FoundRow first{"F1", "95", "01234", "2", "4", "1", "1", "0"};
    const FoundRow second{"F2", "90", "56789", "0", "3", "3", "2", "0"};
    const FoundRow third{"F3", "100", "13579", "1", "6", "6", "0", "0"};
    m_page.insertFoundRows(std::vector<FoundRow>{first, second});
    m_page.insertFoundRows(std::vector<FoundRow>{});
    m_page.insertFoundRows(std::vector<FoundRow>{third});
    EXPECT_EQ(formulas(), QStringList({"F3", "F2", "F1", "A+B", "C*D", "E-1"}));
    const QTableWidget* list = m_page.foundList;
    for (int column = 0; column < 8; ++column) {
        EXPECT_EQ(list->item(1, column)->text().toStdString(), second[static_cast<std::size_t>(column)]);
        const bool left = column == 0 || column == 2; // the formula and the codes
        EXPECT_EQ(list->item(1, column)->textAlignment(),
                  int(Qt::AlignVCenter | (left ? Qt::AlignLeft : Qt::AlignRight)))
            << column;
    }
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
    QFile fixture(QStringLiteral(QL_FIXTURES "/history100.txt"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const History history = parseHistory(fixture.readAll().toStdString());
    clearHistory(window);
    for (auto row = history.rows.rbegin(); row != history.rows.rend(); ++row)
        addDrawRow(window, *row);
    FormulaPage& page = *window.formulaPage;
    page.planType->setText("后二计划");
    page.startList->setCurrentIndex(23);
    QObject::connect(&page, &FormulaPage::planRequested, [&] { runPlanInWindow(window, messages); });
    page.foundList->setRowCount(1);
    page.foundList->setItem(0, 0, new QTableWidgetItem("25BE+D445/C1662"));
    page.foundList->selectRow(0);
    window.results->planText->clear();
    emit page.foundList->cellDoubleClicked(0, 0);
    EXPECT_EQ(page.formula->text(), "25BE+D445/C1662");
    EXPECT_FALSE(window.results->planText->toPlainText().isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("; ").toStdString();
}

} // namespace
} // namespace ql::app
