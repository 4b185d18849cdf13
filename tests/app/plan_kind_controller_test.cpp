/*
 * Drives PlanKindController against a real TableStore, opened on a freshly written seed file, and
 * a real MainWindow's formula page. Each test first calls loadAtStartUp, then changes the page
 * through radios, edits and direct handler calls. It then checks what the controller restores or
 * shows. This covers a kind's values and found list kept on leaving and brought back on return,
 * and the not-found messages for an unknown settings key. It also covers how a start choice moves
 * the start combo onto an issue.
 */
#include "app/controllers/plan_kind_controller.h"
#include "app/models/found_list_model.h"
#include "app/pages/formula_page.h"
#include "app/windows/main_window.h"
#include "recording_messages.h"
#include "store/seed_image.h"
#include "store/table_store.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ql::app {
namespace {

class PlanKindControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        std::string error;
        ASSERT_TRUE(writeSeedFile(m_folder.filePath("planbook.ini").toStdString(), error)) << error;
        ASSERT_TRUE(m_store.open(m_folder.filePath("planbook.ini").toStdString())) << m_store.lastError();
        // A start-issue list as a history load leaves it: four choices and 96 issues.
        auto* starts = m_window.control<QComboBox>("找验证开始组合框");
        starts->clear();
        for (const char* choice : {"最近20期", "最近40期", "最近60期", "最近90期"})
            starts->addItem(QString::fromUtf8(choice));
        for (int i = 0; i < 96; ++i)
            starts->addItem(QStringLiteral("20240101-%1").arg(100 - i, 3, 10, QLatin1Char('0')));
    }

    void clickKind(const char* radio) { m_window.control<QRadioButton>(radio)->click(); }
    QString text(const char* edit) const { return m_window.control<QLineEdit>(edit)->text(); }

    QTemporaryDir m_folder;
    TableStore m_store;
    MainWindow m_window;
    RecordingMessages m_messages;
    // Declared last, so the page, store and messages it holds are built before it.
    PlanKindController m_controller{*m_window.formulaPage, m_store, m_messages};
};

TEST_F(PlanKindControllerTest, StartUpLoadsTheSeedOf定位计划AndSelectsTheKind) {
    m_controller.loadAtStartUp();
    EXPECT_TRUE(m_messages.shown.isEmpty());
    EXPECT_EQ(text("期数编辑框"), "2");
    EXPECT_EQ(text("计划公式编辑框"), "ABCDE");
    EXPECT_EQ(m_window.control<QLabel>("公式类标签")->text(), "个位计划");
    const auto* positions = m_window.control<QComboBox>("计划类型组合框");
    ASSERT_EQ(positions->count(), 5);
    EXPECT_EQ(positions->itemText(4), "万位计划");
    // 63 is where onStartChoice puts choice 2, the sixtieth issue counting from index 4.
    EXPECT_EQ(m_window.control<QComboBox>("找验证开始组合框")->currentIndex(), 63);
}

TEST_F(PlanKindControllerTest, SwitchingAwayAndBackRestoresTheKindsValuesAndReversesItsList) {
    m_controller.loadAtStartUp();
    m_window.control<QLineEdit>("计划公式编辑框")->setText("ABCDE1234");
    m_window.control<QLineEdit>("期数编辑框")->setText("3");
    m_window.control<QLineEdit>("码数编辑框")->setText("6");
    m_window.control<QLineEdit>("准确率编辑框")->setText("85");
    // The result is unused; the lookup itself aborts, as the death test shows, if the list view is
    // missing.
    m_window.control<QTableView>("搜索公式列表框");
    FoundListModel* list = m_window.formulaPage->foundRows;
    std::vector<FoundRowTexts> rows(2);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 8; ++column)
            rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
                "r" + std::to_string(row) + "c" + std::to_string(column);
    list->setTexts(rows);

    clickKind("单选框二星计划");
    EXPECT_EQ(text("保存参数编辑框"), "二星计划");
    EXPECT_EQ(text("计划公式编辑框"), "ABCDE2222");
    EXPECT_EQ(m_window.control<QLabel>("公式类标签")->text(), "后二计划");
    EXPECT_EQ(m_window.control<QComboBox>("计划类型组合框")->itemText(0), "后二计划");
    // Switching kind empties the found list, and the rows come back only when 定位计划 is chosen
    // again.
    EXPECT_EQ(list->rowCount(), 0);

    clickKind("单选框定位计划");
    EXPECT_TRUE(m_messages.shown.isEmpty());
    EXPECT_EQ(text("计划公式编辑框"), "ABCDE1234");
    EXPECT_EQ(text("期数编辑框"), "3");
    EXPECT_EQ(text("码数编辑框"), "6");
    EXPECT_EQ(text("准确率编辑框"), "85");
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->text(0, 0), "r1c0"); // each row went back in at the top
    EXPECT_EQ(list->text(1, 7), "r0c7");
    EXPECT_EQ(m_window.control<QComboBox>("计划类型组合框")->currentIndex(), 0);
    EXPECT_EQ(m_window.control<QComboBox>("找验证开始组合框")->currentIndex(), 63);
}

TEST_F(PlanKindControllerTest, AnUnknownKeyShowsTheLoadMessageAndChangesNothing) {
    m_controller.loadAtStartUp();
    m_window.control<QLineEdit>("计划公式编辑框")->setText("AB");
    m_window.control<QLineEdit>("保存参数编辑框")->setText("没有这个");
    // Setting the key to an unknown name triggers a load. The load shows its message once and
    // leaves the formula edit as it was.
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0], "载入计划参数程序没有找到记录");
    EXPECT_EQ(text("计划公式编辑框"), "AB");
    // Saving under the same unknown key fails as well, with a message of its own.
    m_controller.saveKindSettings();
    ASSERT_EQ(m_messages.shown.size(), 2);
    EXPECT_EQ(m_messages.shown[1], "保存当前计划参数程序没有找到记录");
}

TEST_F(PlanKindControllerTest, EmptySettingsApplyTheForty期StartChoice) {
    // The seed leaves 四星计划 empty: only the start choice changes, to item 43.
    m_controller.loadAtStartUp();
    clickKind("单选框四星计划");
    // The detour through 四星计划x makes the final edit load 四星计划 afresh.
    m_window.control<QLineEdit>("保存参数编辑框")->setText("四星计划x");
    m_window.control<QLineEdit>("保存参数编辑框")->setText("四星计划");
    EXPECT_EQ(m_window.control<QComboBox>("找验证开始组合框")->currentIndex(), 43);
}

TEST_F(PlanKindControllerTest, StartChoiceAndPlanTypeChoice) {
    m_controller.loadAtStartUp();
    const struct {
        int chosen;
        int expected;
    } cases[] = {{0, 23}, {1, 43}, {2, 63}, {3, 93}, {50, 50}};
    auto* starts = m_window.control<QComboBox>("找验证开始组合框");
    for (const auto& c : cases) {
        starts->setCurrentIndex(c.chosen);
        m_controller.onStartChoice(c.chosen);
        EXPECT_EQ(starts->currentIndex(), c.expected) << c.chosen;
    }
    // Index 3 of the five position items puts 千位计划 in the label.
    m_controller.onPlanTypeChoice(3);
    EXPECT_EQ(m_window.control<QLabel>("公式类标签")->text(), "千位计划");
}

} // namespace
} // namespace ql::app
