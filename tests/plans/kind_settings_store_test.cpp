/*
 * Checks that each plan kind's settings and its list of found formulas round-trip through a record
 * store seeded by the SeededRecordFile fixture. saveKindSettings and loadKindSettings both work on
 * m_store and report failure as a message text, which is empty on success. A saved list comes back
 * in reverse order, and its text can run over two fields of the record.
 */
#include "plans/kind_settings_store.h"

#include "base/gbk.h"
#include "store/seed_image.h"
#include "store/table_store.h"

#include "seeded_record_file.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ql {
namespace {

using KindSettingsStore = SeededRecordFile;

TEST_F(KindSettingsStore, SeedSettingsLoad) {
    // The seed holds settings for 定位计划 but no formula list, so the loaded rows are empty.
    const KindSettingsLoad load = loadKindSettings(m_store, "定位计划");
    EXPECT_EQ(load.message, "");
    ASSERT_FALSE(load.settings.usesFallback());
    EXPECT_EQ(load.settings.settings->startItem, 20);
    EXPECT_EQ(load.settings.settings->periods, "2");
    EXPECT_EQ(load.settings.settings->formula, "ABCDE");
    EXPECT_EQ(load.settings.settings->accuracy, "90");
    EXPECT_TRUE(load.rows.empty());

    // A kind with no stored settings is not an error: the message stays empty and the load falls
    // back.
    const KindSettingsLoad empty = loadKindSettings(m_store, "四星计划");
    EXPECT_EQ(empty.message, "");
    EXPECT_TRUE(empty.settings.usesFallback());
}

TEST_F(KindSettingsStore, SavedSettingsAndListComeBackWithTheListReversed) {
    std::vector<FoundRowTexts> rows;
    // Twenty-two rows make the list text longer than the 510 bytes of its first field; only the
    // first row's last text is empty.
    for (int i = 0; i < 22; ++i)
        rows.push_back({"杀A+B" + std::to_string(i), "90", "0123", "3", "5", "2", "1", i == 0 ? "" : "1"});
    const PlanSettings settings{63, "4", "A*B+C", "6", 2, "85"};
    ASSERT_EQ(saveKindSettings(m_store, "二星杀胆", settings, rows), "");

    TableStore reopened;
    ASSERT_TRUE(reopened.open(path()));
    const KindSettingsLoad load = loadKindSettings(reopened, "二星杀胆");
    ASSERT_FALSE(load.settings.usesFallback());
    EXPECT_EQ(load.settings.settings->formula, "A*B+C");
    EXPECT_EQ(load.settings.settings->startItem, 63);
    EXPECT_EQ(load.settings.settings->positionItem, 2);
    ASSERT_EQ(load.rows.size(), rows.size());
    // The loaded rows match the saved rows read from the end, so the list comes back reversed.
    EXPECT_TRUE(std::equal(load.rows.begin(), load.rows.end(), rows.rbegin()));
    // The list spilled into 备1, with a character cut across the two fields.
    const std::string listGbk = utf8ToGbk(buildFormulaListText(rows));
    // The split is checked on the text after utf8ToGbk: field 3 takes exactly the first 510 bytes
    // and field 4 the rest, even where that cuts a multibyte character.
    ASSERT_GT(listGbk.size(), 510u);
    reopened.goToBookmark(9);
    EXPECT_EQ(reopened.readBytes(3).value(), listGbk.substr(0, 510));
    EXPECT_EQ(reopened.readBytes(4).value(), listGbk.substr(510));
}

TEST_F(KindSettingsStore, EmptyListSavesEmptyFieldsAndLoadsEmpty) {
    const FoundRowTexts row{"A", "90", "1", "1", "1", "1", "0", "0"};
    // A thirty-row list is saved first, so the empty save that follows has to clear fields that
    // held data.
    ASSERT_EQ(saveKindSettings(m_store, "三星计划", {}, std::vector<FoundRowTexts>(30, row)), "");
    ASSERT_EQ(saveKindSettings(m_store, "三星计划", {}, {}), "");
    m_store.goToBookmark(4);
    EXPECT_EQ(m_store.read(3), "");
    EXPECT_EQ(m_store.read(4), "");
    EXPECT_TRUE(loadKindSettings(m_store, "三星计划").rows.empty());
}

TEST_F(KindSettingsStore, MissingRecordGivesTheMessagesAndWritesNothing) {
    // Field 2 at bookmark 2 is read before the failed save, so the test can show that saving under
    // the unknown key 定位 leaves it unchanged.
    const std::string before = [&] {
        m_store.goToBookmark(2);
        return m_store.read(2);
    }();
    EXPECT_EQ(saveKindSettings(m_store, "定位", {1, "9", "X", "9", 0, "9"}, {}),
              "保存当前计划参数程序没有找到记录");
    EXPECT_EQ(loadKindSettings(m_store, "定位").message, "载入计划参数程序没有找到记录");
    m_store.goToBookmark(2);
    EXPECT_EQ(m_store.read(2), before);
}

} // namespace
} // namespace ql
