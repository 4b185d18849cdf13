#include "server/demo_content.h"
#include "server/remote_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace ql {
namespace {

class RemoteTableTest : public testing::Test {
  protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() / ("ql_remote_table_" + std::to_string(getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_path = (m_dir / "t.sqlite").string();
        ASSERT_EQ(ensureRemoteTable(m_path, demoRemoteValues()), "");
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
    std::string m_path;
};

TEST_F(RemoteTableTest, ReadsTheFieldsOfRowOne) {
    RemoteTable table(m_path);
    const TableAnswer answer = table.query("select 版本号,更新URL,备用1,首页底部 from BZ where id=1");
    ASSERT_EQ(answer.code, 0) << answer.reason;
    ASSERT_EQ(answer.rows.size(), 1u);
    ASSERT_EQ(answer.rows[0].size(), 4u);
    EXPECT_EQ(answer.rows[0][0], "2.9.5");
    EXPECT_EQ(answer.rows[0][3], demoRemoteValues()[3]);
    EXPECT_EQ(table.query("select upper('a'), length(推荐平台) from BZ").code, 0);
}

TEST_F(RemoteTableTest, RefusesEverythingButReadingBz) {
    RemoteTable table(m_path);
    const struct {
        const char* sql;
        int code;
    } cases[] = {
        {"delete from BZ", kRefusedSql},
        {"update BZ set 版本号='9'", kRefusedSql},
        {"insert into BZ(id) values(2)", kRefusedSql},
        {"drop table BZ", kRefusedSql},
        {"create table x(a)", kRefusedSql},
        {"attach database 'x.db' as x", kRefusedSql},
        {"pragma table_info(BZ)", kRefusedSql},
        {"select * from pragma_table_info('BZ')", kRefusedSql},
        {"select * from sqlite_master", kRefusedSql},
        {"select * from sqlite_schema", kRefusedSql},
        {"select * from temp.sqlite_master", kRefusedSql},
        {"select 版本号 from BZ; delete from BZ", kRefusedSql},
        {"select 版本号 from BZ; select 1", kRefusedSql},
        {"select load_extension('x')", kRefusedSql},
        {"select randomblob(1000000)", kRefusedSql},
        {"with recursive c(x) as (select 1 union all select x+1 from c) select x from c", kRefusedSql},
        {"vacuum", kRefusedSql},
        {"begin", kRefusedSql},
        {"select nothing from BZ", kFailedSql},
        {"selec 1", kFailedSql},
        {"", kFailedSql},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.query(c.sql).code, c.code) << c.sql;
    const TableAnswer after = table.query("select count(*), 版本号 from BZ");
    ASSERT_EQ(after.code, 0) << after.reason;
    EXPECT_EQ(after.rows[0][0], "1");
    EXPECT_EQ(after.rows[0][1], "2.9.5");
}

TEST_F(RemoteTableTest, SetWritesOneKnownFieldWithItsValueBound) {
    EXPECT_EQ(setRemoteField(m_path, "版本号", "2.9.6'; drop table BZ; --", demoRemoteValues()), "");
    EXPECT_NE(setRemoteField(m_path, "id", "5", demoRemoteValues()), "");
    EXPECT_NE(setRemoteField(m_path, "版本号\" = 1 --", "x", demoRemoteValues()), "");
    RemoteTable table(m_path);
    const TableAnswer answer = table.query("select id, 版本号 from BZ");
    ASSERT_EQ(answer.rows.size(), 1u);
    EXPECT_EQ(answer.rows[0][0], "1");
    EXPECT_EQ(answer.rows[0][1], "2.9.6'; drop table BZ; --");
}

} // namespace
} // namespace ql
