#include "app/models/record_grid_model.h"
#include "app/pages/formula_page.h"
#include "app/widgets/link_label.h"
#include "app/windows/favourites_window.h"
#include "app/windows/main_window.h"
#include "fixture_history.h"
#include "plans/formula_verify.h"
#include "plans/plan_accuracy.h"
#include "store/seed_image.h"
#include "store/table_store.h"
#include "support/recording_messages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ql::app {
namespace {

class FavouritesWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(writeSeedFile(path().toStdString(), error)) << error;
        ASSERT_TRUE(m_store.open(path().toStdString())) << m_store.lastError();
        FormulaPage& form = *m_main.formulaPage;
        form.kindKey->setText("二星计划");
        form.planTypes->clear();
        form.planTypes->addItems({"后二计划", "百十位计划", "千百位计划", "前二计划"});
        form.setPlanType("后二计划");
        form.formula->setText("A+B");
        form.periods->setText("3");
        form.codeCount->setText("6");
    }

    QString path() const { return m_folder.filePath("planbook.ini"); }
    std::unique_ptr<FavouritesWindow> open() {
        return std::make_unique<FavouritesWindow>(*m_main.formulaPage, m_store, m_messages,
                                                  [this] { ++m_plans; });
    }
    // The engine, a process of its own, on the same file.
    QString engine(const QStringList& arguments) {
        QProcess run;
        run.start(QStringLiteral(QL_ENGINE_PROGRAM), arguments);
        EXPECT_TRUE(run.waitForFinished(30000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        return QString::fromUtf8(run.readAllStandardOutput());
    }
    // The engine reads the file as it stands after each step.
    void expectDumpable() {
        QProcess dump;
        dump.start(QStringLiteral(QL_ENGINE_PROGRAM), {"store", "dump", path()});
        ASSERT_TRUE(dump.waitForFinished(30000));
        EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
    }
    static QStringList column(const QTableWidget* list, int column) {
        QStringList texts;
        for (int row = 0; row < list->rowCount(); ++row)
            texts << list->item(row, column)->text();
        return texts;
    }

    QTemporaryDir m_folder;
    TableStore m_store;
    MainWindow m_main;
    RecordingMessages m_messages;
    int m_plans = 0;
};

TEST_F(FavouritesWindowTest, OpensWithTheMainWindowsValuesAndAnEmptyList) {
    const auto window = open();
    EXPECT_EQ(window->windowTitle(), "收藏公式管理");
    EXPECT_EQ(window->size(), QSize(583, 435));
    EXPECT_EQ(window->control<QLabel>("公式类标签")->text(), "后二计划");
    EXPECT_EQ(window->control<QLineEdit>("计划公式编辑框")->text(), "A+B");
    EXPECT_EQ(window->control<QLineEdit>("期数编辑框")->text(), "3");
    EXPECT_EQ(window->control<QLineEdit>("码数编辑框")->text(), "6");
    EXPECT_EQ(window->list->rowCount(), 0);
    EXPECT_TRUE(window->list->isColumnHidden(4));
}

TEST_F(FavouritesWindowTest, AddRefusesADuplicateAndListsByKindNewestFirst) {
    const auto window = open();
    window->keep->click();
    window->keep->click();
    EXPECT_EQ(m_messages.shown, (QStringList{"公式已收藏完成。", "当前公式已收藏过。"}));
    ASSERT_EQ(window->list->rowCount(), 1);
    EXPECT_EQ(window->list->item(0, 4)->text(), "17");
    expectDumpable();

    // The key follows the main window's kind at the moment of adding; the caption stays as copied.
    m_main.formulaPage->kindKey->setText("三星计划");
    window->keep->click();
    window->formula->setText("C*D");
    window->keep->click();
    EXPECT_EQ(column(window->list, 0), (QStringList{"C*D", "A+B", "A+B"}));
    expectDumpable();

    window->kindFilter->setCurrentIndex(1);
    emit window->kindFilter->activated(1); // "二星计划"
    EXPECT_EQ(column(window->list, 0), QStringList{"A+B"});
    window->kindFilter->setCurrentIndex(2);
    emit window->kindFilter->activated(2); // "三星计划"
    EXPECT_EQ(column(window->list, 0), (QStringList{"C*D", "A+B"}));
    EXPECT_EQ(column(window->list, 3), (QStringList{"后二计划", "后二计划"}));
    window->showAll->click();
    EXPECT_EQ(column(window->list, 4), (QStringList{"19", "18", "17"}));
}

TEST_F(FavouritesWindowTest, UseSetsTheMainWindowAndRunsThePlan) {
    m_main.formulaPage->setPlanType("前二计划"); // the plan type the favourite is kept under
    const auto window = open();
    window->formula->setText("ABC*7");
    window->periods->setText("5");
    window->codeCount->setText("4");
    window->keep->click();
    m_main.formulaPage->formula->setText("ABCDE");
    m_main.formulaPage->setPlanType("后二计划");

    window->useSelected(); // no row selected: nothing
    EXPECT_EQ(m_plans, 0);
    window->list->selectRow(0);
    emit window->list->cellDoubleClicked(0, 0);
    EXPECT_EQ(m_plans, 1);
    EXPECT_EQ(m_main.formulaPage->formula->text(), "ABC*7");
    EXPECT_EQ(m_main.formulaPage->periods->text(), "5");
    EXPECT_EQ(m_main.formulaPage->codeCount->text(), "4");
    EXPECT_EQ(m_main.formulaPage->planTypes->currentText(), "前二计划");
    EXPECT_EQ(m_main.formulaPage->planType(), "前二计划");
    EXPECT_EQ(m_main.formulaPage->planTypeLabel->text(), "前二计划");
    EXPECT_EQ(m_main.formulaPage->kindKey->text(), "二星计划"); // the kind is not changed
}

// Each listed favourite's tip: its accuracy over the main window's draws (the window of its start
// item, with the favourite's own 期数, 码数 and plan type) against the chance rate of those.
TEST_F(FavouritesWindowTest, RowsTellTheirAccuracyOverTheGridAgainstTheChanceRate) {
    const std::vector<GridRow> rows = test::showFixtureHistory(m_main).rows;
    ASSERT_EQ(rows.size(), 99u);
    m_main.formulaPage->startList->setCurrentIndex(23); // the last 20 draws
    const auto window = std::make_unique<FavouritesWindow>(
        *m_main.formulaPage, m_store, m_messages, [this] { ++m_plans; }, m_main.history);
    window->keep->click(); // A+B, 后二计划, 期数 3, 码数 6
    window->formula->setText("C*D");
    window->keep->click();
    ASSERT_EQ(window->list->rowCount(), 2);
    const auto expected = [&](const char* formula) {
        const Verification replay =
            verifyFormula(rows, 23, FamilyRule("后二计划", "后二计划"), PreparedFormula(formula), 6, 3);
        const int periods = replay.counters.hits + replay.counters.misses;
        return periods == 0 ? QStringLiteral("最近 20 期准确率：没有完整的一期\n随机基准：73.7856%")
                            : QStringLiteral("最近 20 期准确率：%1%\n随机基准：73.7856%")
                                  .arg(QString::fromStdString(accuracyText(
                                      accuracyPercent(replay.counters.hits, replay.counters.misses))));
    };
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(window->list->item(1, column)->toolTip().toStdString(), expected("A+B").toStdString())
            << column;
        EXPECT_EQ(window->list->item(0, column)->toolTip().toStdString(), expected("C*D").toStdString())
            << column;
    }
    // Listing again replays them over the draws as they are then.
    m_main.formulaPage->startList->setCurrentIndex(13); // the last 10 draws
    window->showAll->click();
    ASSERT_GE(window->list->rowCount(), 2);
    EXPECT_TRUE(window->list->item(0, 0)->toolTip().startsWith(QStringLiteral("最近 10 期准确率：")));

    // Without draws (or without a grid at all) the tip says so and still gives the chance rate.
    const auto bare = open();
    bare->showAll->click();
    EXPECT_EQ(bare->list->item(0, 0)->toolTip(),
              QStringLiteral("准确率：开奖记录不够，无法验证\n随机基准：73.7856%"));
}

TEST_F(FavouritesWindowTest, DeleteOneNeedsASelectionAndDeleteAllAsksFirst) {
    const auto window = open();
    for (const char* formula : {"A", "B", "C"}) {
        window->formula->setText(formula);
        window->keep->click();
    }
    m_messages.shown.clear();
    window->list->clearSelection();
    window->list->setCurrentCell(-1, -1);
    window->deleteLink->clicked();
    EXPECT_EQ(m_messages.shown, QStringList{"请选择要删除文件的公式"});

    window->list->selectRow(1); // "B"
    window->deleteLink->clicked();
    EXPECT_EQ(column(window->list, 0), (QStringList{"C", "A"}));
    EXPECT_EQ(window->list->currentRow(), 0); // the row above is selected
    expectDumpable();

    m_messages.answer = false;
    window->deleteAllLink->clicked();
    EXPECT_EQ(m_messages.asked, QStringList{"你确定要删除当前已列出的所有记录了吗？"});
    EXPECT_EQ(window->list->rowCount(), 2);

    m_messages.answer = true;
    window->deleteAllLink->clicked();
    EXPECT_EQ(window->list->rowCount(), 0);
    window->showAll->click();
    EXPECT_EQ(window->list->rowCount(), 0);
    expectDumpable();

    // The only row deleted leaves an empty list and no selection error.
    window->formula->setText("D");
    window->keep->click();
    window->list->selectRow(0);
    m_messages.shown.clear();
    window->deleteLink->clicked();
    EXPECT_EQ(window->list->rowCount(), 0);
    EXPECT_TRUE(m_messages.shown.isEmpty());
}

// The list keeps its favourites apart from its cells: texts written over the cells, the hidden
// record numbers among them, choose nothing that is used or deleted.
TEST_F(FavouritesWindowTest, TheListedFavouritesNotTheCellTextsAreUsedAndDeleted) {
    const auto window = open();
    for (const char* formula : {"A", "B"}) {
        window->formula->setText(formula);
        window->keep->click(); // records 17 and 18
    }
    ASSERT_EQ(column(window->list, 4), (QStringList{"18", "17"}));
    window->list->item(0, 0)->setText("Z");
    window->list->item(0, 4)->setText("17");

    window->list->selectRow(0);
    emit window->list->cellDoubleClicked(0, 0);
    EXPECT_EQ(m_main.formulaPage->formula->text(), "B");
    window->deleteLink->clicked();
    window->showAll->click();
    EXPECT_EQ(column(window->list, 0), QStringList{"A"});
    EXPECT_EQ(column(window->list, 4), QStringList{"17"});
}

// The engine changes the file while the window is open: the window lists what it added, and its
// own changes build on the file as the engine left it.
TEST_F(FavouritesWindowTest, ChangesOfAnotherProcessAreSeenAndKept) {
    const auto window = open();
    window->keep->click(); // "A+B", record 17
    engine({"favourite", "add", path(), "--kind", "二星计划", "--formula", "E-D"});
    window->showAll->click();
    EXPECT_EQ(column(window->list, 0), (QStringList{"E-D", "A+B"}));
    engine({"favourite", "delete", path(), "17"}); // the file is written anew
    window->formula->setText("C");
    window->keep->click();
    window->showAll->click();
    EXPECT_EQ(column(window->list, 0), (QStringList{"C", "E-D"}));
    EXPECT_EQ(column(window->list, 4), (QStringList{"19", "18"}));
    expectDumpable();
}

// While another process holds the file for a change, the window's delete waits its bound, then
// says so and keeps the list and the file as they were.
TEST_F(FavouritesWindowTest, ADeleteThatCannotBeMadeIsReportedAndKeepsTheList) {
    const auto window = open();
    for (const char* formula : {"A", "B"}) {
        window->formula->setText(formula);
        window->keep->click();
    }
    TableStore other;
    ASSERT_TRUE(other.open(path().toStdString()));
    const TableStore::ChangeLock busy = other.lockForChange();
    ASSERT_TRUE(busy);
    m_store.setLockWait(std::chrono::milliseconds(200));
    m_messages.shown.clear();
    window->list->selectRow(0);
    window->deleteLink->clicked();
    m_messages.answer = true;
    window->deleteAllLink->clicked();
    ASSERT_EQ(m_messages.shown.size(), 2);
    for (const QString& message : m_messages.shown)
        EXPECT_TRUE(message.contains("正被另一个程序修改")) << message.toStdString();
    EXPECT_EQ(column(window->list, 0), (QStringList{"B", "A"}));
    window->showAll->click();
    EXPECT_EQ(window->list->rowCount(), 2);
}

} // namespace
} // namespace ql::app
