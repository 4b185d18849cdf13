/*
 * Tests RemoteTable, which runs SQL against the BZ table that ensureRemoteTable creates from
 * demoRemoteValues, and setRemoteField, which writes one field of that table. Each test gets a
 * fresh SQLite file in a folder named after the process id; SetUp removes any leftover folder
 * first, and TearDown removes it again. The tests check four things: plain reads of row 1 work;
 * writes, schema reads, extensions and multiple statements are refused with kRefusedSql, while
 * invalid SQL gives kFailedSql; costly queries end within two seconds with a code and a reason;
 * and dataVersion changes with each write and is 0 for a missing file.
 */
#include "server/demo_content.h"
#include "server/remote_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>

namespace ql {
namespace {

class RemoteTableTest : public testing::Test {
  protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() / ("ql_remote_table_" + std::to_string(getpid()));
        // Removing first clears anything a previous run with the same process id left in the
        // folder.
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
    // The column names are the table's own; the answer holds rows of strings in the order the
    // columns were asked for.
    const TableAnswer answer = table.query("select 版本号,更新URL,备用1,首页底部 from BZ where id=1");
    ASSERT_EQ(answer.code, 0) << answer.reason;
    ASSERT_EQ(answer.rows.size(), 1u);
    ASSERT_EQ(answer.rows[0].size(), 4u);
    // 2.9.5 is the demo 版本号, and the fourth demo value is expected in 首页底部, so this test relies on
    // the demo defaults.
    EXPECT_EQ(answer.rows[0][0], "2.9.5");
    EXPECT_EQ(answer.rows[0][3], demoRemoteValues()[3]);
    // Some functions are allowed: upper and length pass here, unlike char, hex, instr or trim in
    // the cost test.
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
    // After every refused statement the table still has one row with its original 版本号, so none of
    // the refusals ran even in part.
    const TableAnswer after = table.query("select count(*), 版本号 from BZ");
    ASSERT_EQ(after.code, 0) << after.reason;
    EXPECT_EQ(after.rows[0][0], "1");
    EXPECT_EQ(after.rows[0][1], "2.9.5");
}

TEST_F(RemoteTableTest, SetWritesOneKnownFieldWithItsValueBound) {
    // The value holds a quote, a second statement and a comment; it is read back unchanged below
    // with BZ still present, which shows the value is bound rather than spliced into the SQL.
    EXPECT_EQ(setRemoteField(m_path, "版本号", "2.9.6'; drop table BZ; --", demoRemoteValues()), "");
    // A non-empty result is an error: id is not a field that setRemoteField accepts.
    EXPECT_NE(setRemoteField(m_path, "id", "5", demoRemoteValues()), "");
    // A name that carries a quote and a comment is refused too, so only known field names get
    // through.
    EXPECT_NE(setRemoteField(m_path, "版本号\" = 1 --", "x", demoRemoteValues()), "");
    RemoteTable table(m_path);
    const TableAnswer answer = table.query("select id, 版本号 from BZ");
    ASSERT_EQ(answer.rows.size(), 1u);
    EXPECT_EQ(answer.rows[0][0], "1");
    EXPECT_EQ(answer.rows[0][1], "2.9.6'; drop table BZ; --");
}

} // namespace
} // namespace ql

namespace ql {
namespace {

// A text of `n` columns of x: "x,x,...".
std::string columns(int n) {
    // columns(3) gives "x,x,x"; the cost cases use it to select one value many times over.
    std::string list = "x";
    for (int i = 1; i < n; ++i)
        list += ",x";
    return list;
}

// A value built by concatenation: `base` bytes, then `times` copies of that, twice.
std::string grown(int base, int times) {
    // For grown(16, 4): a is 16 bytes, b joins 4 copies into 64 bytes, and c joins 4 copies of b
    // into 256 bytes. grown(1024, 9) reaches 1024 * 81 = 82,944 bytes, and grown(1024, 8) reaches
    // 65,536 bytes.
    std::string copies = "x";
    for (int i = 1; i < times; ++i)
        copies += "||x";
    return "with a(x) as (select '" + std::string(static_cast<std::size_t>(base), 'a') +
           "'), b(x) as (select " + copies + " from a), c(x) as (select " + copies + " from b) ";
}

TEST_F(RemoteTableTest, QueriesThatWouldCostTimeOrMemoryEndQuicklyWithAClearCode) {
    RemoteTable table(m_path);
    // Ten rows nine times over: 10^9 rows to count.
    std::string cartesian = "select count(*) from (values(1),(2),(3),(4),(5),(6),(7),(8),(9),(10)) as t0";
    // t0 plus t1 to t8 makes nine factors of ten rows each, which only the deadline can stop.
    for (int i = 1; i < 9; ++i)
        cartesian += ", (values(1),(2),(3),(4),(5),(6),(7),(8),(9),(10)) as t" + std::to_string(i);
    // An instr over large printf results, printf, format, replace, zeroblob, group_concat, char,
    // hex, quote, trim, like and glob are refused before running. The column cases show that 33
    // columns fail on the column count while 32 columns of c pass it and fail only on row size (32
    // * 64 KB = 2 MB). grown(1024, 9) fails on the size of one value.
    const struct {
        std::string sql;
        int code;
        std::string reason; // a part of it, when it matters
    } cases[] = {
        {"select instr(printf('%0999999d',0), printf('%0500000d',1))", kRefusedSql, ""},
        {"select instr(x, y) from (select '1' as x, '2' as y)", kRefusedSql, ""},
        {"with t(x) as (select printf('%0999999d',1)) select " + columns(1000) + " from t", kFailedSql,
         "columns"},
        {"select format('%0999999d',1)", kRefusedSql, ""},
        {"select replace('a','a','bb')", kRefusedSql, ""},
        {"select zeroblob(100000000)", kRefusedSql, ""},
        {"select group_concat(id) from BZ", kRefusedSql, ""},
        {"select char(65)", kRefusedSql, ""},
        {"select hex(版本号), quote(版本号) from BZ", kRefusedSql, ""},
        {"select trim(备用1, 'abc') from BZ", kRefusedSql, ""},
        {"select 1 where '" + std::string(1000, 'a') + "' like '%a%a%a%a%b'", kRefusedSql, ""},
        {"select 1 where 'a' glob '*'", kRefusedSql, ""},
        {"with t(x) as (select 'a') select " + columns(1000) + " from t", kFailedSql, "columns"},
        {grown(1024, 9) + "select x from c", kFailedSql, "too big"},
        {grown(1024, 8) + "select " + columns(32) + " from c", kFailedSql, "too large"},
        {"with t(x) as (values(1)) select " + columns(33) + " from t", kFailedSql, "columns"},
        {cartesian, kFailedSql, "deadline"},
    };
    // The bounds other than time are checked on a table with a deadline that a busy machine
    // cannot reach first, so each case shows the bound it is about.
    QueryLimits patient;
    // A 5 s deadline that no case should reach, so each case except the deadline case ends on its
    // own bound rather than on time.
    patient.deadline = std::chrono::seconds(5);
    RemoteTable patientTable(m_path, patient);
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        // Only the deadline case runs on `table` with its default limits.
        const TableAnswer answer = (c.reason == "deadline" ? table : patientTable).query(c.sql);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(answer.code, c.code) << c.sql.substr(0, 80) << ": " << answer.reason;
        // An empty reason always matches, because find("") returns 0.
        EXPECT_NE(answer.reason.find(c.reason), std::string::npos) << answer.reason;
        // A failed query returns no rows, and even patientTable must end each case in under 2 s.
        EXPECT_TRUE(answer.rows.empty());
        EXPECT_LT(seconds, 2.0) << c.sql.substr(0, 80);
    }
    // What the program asks for still works, as do small computed values.
    EXPECT_EQ(table.query("select 版本号,更新URL,备用1,首页底部 from BZ where id=1").code, 0);
    // grown(16, 4) gives 16 * 4 * 4 = 256 bytes of 'a', so length is 256 and the upper-cased first
    // two letters are AA.
    const TableAnswer small = table.query(grown(16, 4) + "select length(x), upper(substr(x,1,2)) from c");
    ASSERT_EQ(small.code, 0) << small.reason;
    EXPECT_EQ(small.rows[0][0], "256");
    EXPECT_EQ(small.rows[0][1], "AA");
}

TEST_F(RemoteTableTest, TheDataVersionFollowsEveryWrite) {
    RemoteTable table(m_path);
    const std::uint64_t before = table.dataVersion();
    // An existing table reports a non-zero version.
    EXPECT_NE(before, 0u);
    table.query("select * from BZ");
    // A read leaves the version as it was.
    EXPECT_EQ(table.dataVersion(), before);
    ASSERT_EQ(setRemoteField(m_path, "备用1", "一", demoRemoteValues()), "");
    const std::uint64_t once = table.dataVersion();
    // Each setRemoteField changes the version, including a second write to the same field.
    EXPECT_NE(once, before);
    ASSERT_EQ(setRemoteField(m_path, "备用1", "二", demoRemoteValues()), "");
    EXPECT_NE(table.dataVersion(), once);
    // A missing file gives 0, unlike the non-zero value expected from an existing table.
    EXPECT_EQ(RemoteTable(m_path + ".missing").dataVersion(), 0u);
}

} // namespace
} // namespace ql
