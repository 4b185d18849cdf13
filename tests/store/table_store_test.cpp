/*
 * Tests TableStore on a freshly seeded file. Records are addressed by bookmark numbers that are
 * never given twice. Deleting only marks a record until purgeDeleted drops it from the file. Text
 * is cut at the field width in GBK bytes, and a store opened read-only refuses every change.
 * Further tests cover repair and cleanup on open, a change lock with a bounded wait, a store
 * noticing a file that another store rewrote, and changes refused by a file-size limit in a child
 * process, after which the file must be unchanged byte for byte.
 */
#include "store/table_store.h"

#include "base/gbk.h"
#include "store/seed_image.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ql {
namespace {

using testing::fileBytes;
using testing::TempFolder;

// Each test gets a fresh temporary folder with the seed file written and opened. m_path is built
// from m_folder, so m_folder must be declared before it.
class SeededStore : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(writeSeedFile(m_path, error)) << error;
        ASSERT_TRUE(m_store.open(m_path)) << m_store.lastError();
    }

    bool findKey(std::string_view key) {
        // find moves forward from the current record to the first one whose field 1 equals key. As
        // the failed-find test shows, it never looks back and leaves the position where it was
        // when nothing matches.
        return m_store.find([key](const TableStore& record) { return record.read(1) == key; });
    }

    TempFolder m_folder;
    std::string m_path = m_folder.file("planbook.ini");
    TableStore m_store;
};

// The seed's next number is 17, so the first added record gets it and the header's next number
// becomes 18. Fields not passed read as "", and the file grows by exactly one 2604-byte record.
TEST_F(SeededStore, FirstAddedRecordGetsNumber17AndSurvivesReopening) {
    ASSERT_TRUE(m_store.addRecord({"收定位计划", "ABC", "4", "5", "个位计划"})) << m_store.lastError();
    m_store.goToLast();
    EXPECT_EQ(m_store.bookmark(), 17);
    EXPECT_EQ(m_store.read(1), "收定位计划");
    EXPECT_EQ(m_store.read(5), "个位计划");
    EXPECT_EQ(m_store.read(6), "");
    EXPECT_EQ(fileBytes(m_path).size(), 42212u + 2604u);

    TableStore reopened;
    ASSERT_TRUE(reopened.open(m_path));
    EXPECT_EQ(reopened.header().nextNumber, 18);
    reopened.goToLast();
    EXPECT_EQ(reopened.bookmark(), 17);
    EXPECT_EQ(reopened.read(2), "ABC");
}

// Purging removes records 4 and 17, leaving 18 records − 2 = 16. Later additions go on from 19
// instead of reusing a freed number, and the file then holds 548 + 17 × 2604 bytes.
TEST_F(SeededStore, PurgedNumbersAreNeverReusedAndBookmarksStay) {
    ASSERT_TRUE(m_store.addRecord({"收二星计划", "A"}));
    ASSERT_TRUE(m_store.addRecord({"收二星计划", "B"}));
    ASSERT_TRUE(m_store.goToBookmark(17));
    ASSERT_TRUE(m_store.markDeleted());
    ASSERT_TRUE(m_store.goToBookmark(4)); // a seed record too
    ASSERT_TRUE(m_store.markDeleted());
    ASSERT_TRUE(m_store.purgeDeleted()) << m_store.lastError();
    EXPECT_EQ(m_store.recordCount(), 16);
    EXPECT_FALSE(m_store.goToBookmark(17));
    EXPECT_FALSE(m_store.goToBookmark(4));
    ASSERT_TRUE(m_store.goToBookmark(18));
    EXPECT_EQ(m_store.read(2), "B");
    ASSERT_TRUE(m_store.goToBookmark(5));
    EXPECT_EQ(m_store.read(1), "四星计划");

    ASSERT_TRUE(m_store.addRecord({"收二星计划", "C"}));
    m_store.goToLast();
    EXPECT_EQ(m_store.bookmark(), 19);

    TableStore reopened;
    ASSERT_TRUE(reopened.open(m_path)) << reopened.lastError();
    std::vector<std::int64_t> numbers;
    for (reopened.goToFirst(); !reopened.isAfterLast(); reopened.skip())
        numbers.push_back(reopened.bookmark());
    EXPECT_EQ(numbers,
              (std::vector<std::int64_t>{1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19}));
    EXPECT_EQ(fileBytes(m_path).size(), 548u + 17u * 2604u);
}

// Purging record 3 while on record 5 keeps record 5 current. Purging the current record 16 leaves
// no survivor after it, so the store ends up after the last record.
TEST_F(SeededStore, PurgeKeepsTheCurrentRecordOrMovesToTheNextSurvivor) {
    ASSERT_TRUE(m_store.goToBookmark(3));
    ASSERT_TRUE(m_store.markDeleted());
    ASSERT_TRUE(m_store.goToBookmark(5));
    ASSERT_TRUE(m_store.purgeDeleted());
    EXPECT_EQ(m_store.bookmark(), 5);
    ASSERT_TRUE(m_store.goToBookmark(16));
    ASSERT_TRUE(m_store.markDeleted());
    ASSERT_TRUE(m_store.purgeDeleted());
    EXPECT_TRUE(m_store.isAfterLast());
}

// Marking only flags the record: goToBookmark still reaches it and its key can still be read.
TEST_F(SeededStore, MarkedRecordIsStillFoundByBookmarkUntilPurged) {
    ASSERT_TRUE(m_store.goToBookmark(9));
    ASSERT_TRUE(m_store.markDeleted());
    EXPECT_TRUE(m_store.isDeleted());
    m_store.goToFirst();
    ASSERT_TRUE(m_store.goToBookmark(9));
    EXPECT_EQ(m_store.read(1), "二星杀胆");
}

// Widths count stored GBK bytes. 600 ASCII bytes keep 510, and 300 two-byte characters also keep
// 510 bytes. With a leading x, 1 + 600 bytes are cut at 510, in the middle of a character, and
// exactly that prefix is stored. read converts whatever bytes were stored.
TEST_F(SeededStore, LongTextIsCutAtTheFieldWidthInBytes) {
    struct Case {
        std::string text;
        std::string stored; // GBK bytes read back
    };
    const std::string ascii600(600, 'x');
    std::string chinese300; // 600 GBK bytes
    for (int i = 0; i < 300; ++i)
        chinese300 += "码";
    const Case cases[] = {
        {ascii600, std::string(510, 'x')},
        {chinese300, utf8ToGbk(chinese300).substr(0, 510)},
        {"x" + chinese300, utf8ToGbk("x" + chinese300).substr(0, 510)}, // cut inside a character
        {"", ""},
    };
    // Record 13 seeds an empty field 2, which is why its neighbour is expected to read as "" after
    // field 1 is overwritten.
    ASSERT_TRUE(findKey("龙虎计划"));
    for (const Case& c : cases) {
        ASSERT_TRUE(m_store.write(3, c.text));
        EXPECT_EQ(m_store.readBytes(3).value(), c.stored);
        EXPECT_EQ(m_store.read(3), gbkToUtf8(c.stored));
    }
    // Key field: 50 bytes.
    ASSERT_TRUE(m_store.write(1, std::string(60, 'k')));
    EXPECT_EQ(m_store.read(1), std::string(50, 'k'));
    EXPECT_EQ(m_store.read(2), ""); // the neighbour is untouched
}

// After a failed find, skip goes on from record 5 to record 6. Once past the last record, skip
// stays after last, read gives "", and write fails with an error.
TEST_F(SeededStore, FailedFindLeavesThePositionAndSkipMovesOnFromThere) {
    ASSERT_TRUE(m_store.goToBookmark(5));
    EXPECT_FALSE(findKey("定位计划")); // record 2 lies before the current one
    EXPECT_EQ(m_store.bookmark(), 5);
    m_store.skip();
    EXPECT_EQ(m_store.bookmark(), 6);
    ASSERT_TRUE(findKey("后三和尾"));
    EXPECT_EQ(m_store.bookmark(), 16);
    m_store.skip();
    EXPECT_TRUE(m_store.isAfterLast());
    m_store.skip();
    EXPECT_TRUE(m_store.isAfterLast());
    EXPECT_EQ(m_store.read(1), "");
    EXPECT_FALSE(m_store.write(1, "x"));
    EXPECT_FALSE(m_store.lastError().empty());
}

// Fields are numbered 1 to 6. Any other number neither reads nor writes, and the file stays the
// seed image.
TEST_F(SeededStore, FieldPositionsOutsideOneToSixFail) {
    for (int field : {0, 7, -1}) {
        EXPECT_FALSE(m_store.readBytes(field).has_value()) << field;
        EXPECT_FALSE(m_store.write(field, "x")) << field;
    }
    EXPECT_EQ(fileBytes(m_path), seedImage());
}

// Each failed find leaves the position where it was, so the loop's skip still advances. The scan
// ends after the last record instead of repeating.
TEST_F(SeededStore, ScanOfFavouritesFindsNothingForAKindNoneHas) {
    // Leave only favourites in the table.
    for (m_store.goToFirst(); !m_store.isAfterLast(); m_store.skip())
        ASSERT_TRUE(m_store.markDeleted());
    ASSERT_TRUE(m_store.addRecord({"收定位计划", "A"}));
    ASSERT_TRUE(m_store.addRecord({"收二星计划", "B"}));
    ASSERT_TRUE(m_store.purgeDeleted());
    ASSERT_EQ(m_store.recordCount(), 2);
    int listed = 0;
    for (m_store.goToFirst(); !m_store.isAfterLast(); m_store.skip())
        if (findKey("收三星计划"))
            ++listed;
    EXPECT_EQ(listed, 0);
    EXPECT_TRUE(m_store.isAfterLast());
}

// With every record purged, the file shrinks to the 548-byte header. Navigation lands after last,
// and the next added record still gets 17 because the next number survives the purge.
TEST_F(SeededStore, EmptyTableIsAfterLastEverywhere) {
    for (m_store.goToFirst(); !m_store.isAfterLast(); m_store.skip())
        ASSERT_TRUE(m_store.markDeleted());
    ASSERT_TRUE(m_store.purgeDeleted());
    m_store.goToFirst();
    EXPECT_TRUE(m_store.isAfterLast());
    m_store.goToLast();
    EXPECT_TRUE(m_store.isAfterLast());
    EXPECT_FALSE(m_store.goToBookmark(1));
    EXPECT_FALSE(m_store.markDeleted());
    EXPECT_EQ(fileBytes(m_path).size(), 548u);
    ASSERT_TRUE(m_store.addRecord({"收定位计划"}));
    m_store.goToLast();
    EXPECT_EQ(m_store.bookmark(), 17);
}

// 548 + 15 × 2604 + 1000 bytes hold 15 whole records. Open writes a count of 15, cuts the file to
// 548 + 15 × 2604 bytes, and keeps every byte from offset 24 onward.
TEST_F(SeededStore, ShortCountIsRepairedToTheWholeRecords) {
    // Half of the last record lost: the count drops to 15 and the partial bytes are cut off.
    std::string bytes = seedImage();
    bytes.resize(548 + 15 * 2604 + 1000);
    testing::writeFileBytes(m_path, bytes);
    TableStore store;
    ASSERT_TRUE(store.open(m_path)) << store.lastError();
    EXPECT_EQ(store.recordCount(), 15);
    const std::string repaired = fileBytes(m_path);
    ASSERT_EQ(repaired.size(), 548u + 15u * 2604u);
    EXPECT_EQ(loadInt32(repaired, 16), 15);
    EXPECT_EQ(loadInt32(repaired, 20), 17); // the next number is kept: 16 is never given again
    EXPECT_EQ(repaired.substr(24), seedImage().substr(24, repaired.size() - 24));
}

// Open trusts the count of 16 over the file length, does not write, and leaves the 100 extra bytes
// in place. The next added record still gets 17.
TEST_F(SeededStore, TrailingBytesBeyondTheCountAreIgnored) {
    std::string bytes = seedImage() + std::string(100, 'z');
    testing::writeFileBytes(m_path, bytes);
    TableStore store;
    ASSERT_TRUE(store.open(m_path));
    EXPECT_EQ(store.recordCount(), 16);
    EXPECT_EQ(fileBytes(m_path), bytes); // nothing written on open
    ASSERT_TRUE(store.addRecord({"收定位计划"}));
    store.goToLast();
    EXPECT_EQ(store.bookmark(), 17);
}

// A read-only store sees the records another store added and marked. Each change fails with an
// error containing "只读", and the file's bytes stay as they were.
TEST_F(SeededStore, ReadOnlyStoreReadsEverythingAndChangesNothing) {
    ASSERT_TRUE(m_store.addRecord({"收定位计划", "ABC"}));
    ASSERT_TRUE(m_store.goToBookmark(9));
    ASSERT_TRUE(m_store.markDeleted());
    const std::string before = fileBytes(m_path);

    TableStore reader;
    ASSERT_TRUE(reader.open(m_path, StoreAccess::ReadOnly)) << reader.lastError();
    EXPECT_TRUE(reader.isReadOnly());
    EXPECT_EQ(reader.recordCount(), 17);
    ASSERT_TRUE(reader.goToBookmark(9));
    EXPECT_TRUE(reader.isDeleted());
    reader.goToLast();
    EXPECT_EQ(reader.read(2), "ABC");

    EXPECT_FALSE(reader.write(2, "x"));
    EXPECT_NE(reader.lastError().find("只读"), std::string::npos) << reader.lastError();
    EXPECT_FALSE(reader.addRecord({"收定位计划"}));
    EXPECT_FALSE(reader.markDeleted());
    EXPECT_FALSE(reader.purgeDeleted());
    EXPECT_EQ(reader.read(2), "ABC");
    EXPECT_EQ(fileBytes(m_path), before);
}

// As the two lists show, a writable open removes only regular files named planbook.ini.purge- or
// planbook.ini.tmp- followed by six letters or digits. Other suffix lengths, a dot, other names,
// folders and links stay. A read-only open removes nothing, and repair then has nothing to report.
TEST_F(SeededStore, OpeningRemovesOnlyTheTemporariesOfInterruptedChanges) {
    const std::vector<std::string> leftovers = {"planbook.ini.purge-Ab12Cd", "planbook.ini.tmp-x1Y2z3"};
    const std::vector<std::string> others = {"planbook.ini.purge-toolong", "planbook.ini.tmp-ab",
                                             "other.ini.tmp-abcdef",       "planbook.ini.bak-20240611213045",
                                             "planbook.ini.tmp-ab.cd",     "xplanbook.ini.tmp-abcdef"};
    for (const std::string& name : leftovers)
        testing::writeFileBytes(m_folder.file(name), "half a file");
    for (const std::string& name : others)
        testing::writeFileBytes(m_folder.file(name), "someone else's");
    // A folder and a link under a leftover's name are not touched either.
    std::filesystem::create_directory(m_folder.file("planbook.ini.tmp-folder"));
    std::filesystem::create_symlink(m_folder.file("other.ini.tmp-abcdef"),
                                    m_folder.file("planbook.ini.tmp-link12"));

    TableStore reader;
    ASSERT_TRUE(reader.open(m_path, StoreAccess::ReadOnly));
    // One record file, two leftovers, six others, a folder and a link: nothing has been removed.
    EXPECT_EQ(testing::fileNames(m_folder).size(), 1 + leftovers.size() + others.size() + 2);

    TableStore store;
    ASSERT_TRUE(store.open(m_path));
    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {"planbook.ini", "planbook.ini.tmp-folder", "planbook.ini.tmp-link12"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testing::fileNames(m_folder), expected);
    EXPECT_FALSE(store.repair().has_value());
}

// Two stores on one file stand for two processes: flock locks belong to the open file, so they
// exclude each other within one process as between two.
TEST_F(SeededStore, AChangeWaitsItsBoundForAnotherOnesLockThenFailsChangingNothing) {
    TableStore other;
    ASSERT_TRUE(other.open(m_path));
    const std::string before = fileBytes(m_path);
    {
        // While busy lives, m_store's changes each wait 300 ms and then fail, quoting the wait in
        // the error.
        const TableStore::ChangeLock busy = other.lockForChange();
        ASSERT_TRUE(busy);
        m_store.setLockWait(std::chrono::milliseconds(300));
        EXPECT_FALSE(m_store.addRecord({"收定位计划", "A"}));
        EXPECT_NE(m_store.lastError().find("正被另一个程序修改，等待 0.3 秒后仍未轮到本程序"),
                  std::string::npos)
            << m_store.lastError();
        m_store.goToFirst();
        EXPECT_FALSE(m_store.write(2, "x"));
        EXPECT_FALSE(m_store.purgeDeleted());
        EXPECT_EQ(fileBytes(m_path), before);
        // A change of several calls in the other store goes on: its lock nests.
        EXPECT_TRUE(other.addRecord({"收定位计划", "B"}));
    }
    // Leaving the block destroys busy and releases the lock, so this change goes through.
    EXPECT_TRUE(m_store.addRecord({"收定位计划", "A"})) << m_store.lastError();
    m_store.goToLast();
    EXPECT_EQ(m_store.bookmark(), 18); // the other's record 17 is counted: the header was read again
}

// A store whose file another one wrote anew changes the new file, on the record it had current.
TEST_F(SeededStore, AFileReplacedByAnotherIsOpenedAnewKeepingTheCurrentRecord) {
    ASSERT_TRUE(m_store.addRecord({"收定位计划", "A"}));
    ASSERT_TRUE(m_store.goToBookmark(17));
    TableStore other;
    ASSERT_TRUE(other.open(m_path));
    // deleteRecords writes the file anew. m_store notices the replacement at its next change,
    // reopens the file and finds record 17 by its number, leaving 17 − 2 = 15 records.
    ASSERT_TRUE(other.deleteRecords({3, 5})); // written anew: record 17 moves up two places
    ASSERT_TRUE(m_store.write(2, "changed")) << m_store.lastError();
    EXPECT_EQ(m_store.recordCount(), 15);

    TableStore reader;
    ASSERT_TRUE(reader.open(m_path, StoreAccess::ReadOnly));
    ASSERT_TRUE(reader.goToBookmark(17));
    EXPECT_EQ(reader.read(2), "changed");
    EXPECT_FALSE(reader.goToBookmark(3));

    // A record the other deleted meanwhile is no longer there to change.
    ASSERT_TRUE(m_store.goToBookmark(17));
    // After the other store deletes record 17, m_store's write finds no current record and fails,
    // naming that in its error.
    ASSERT_TRUE(other.deleteRecords({17}));
    EXPECT_FALSE(m_store.write(2, "lost"));
    EXPECT_NE(m_store.lastError().find("没有当前记录"), std::string::npos) << m_store.lastError();
}

// The other's changes show at the start of a scan, without a change of one's own.
TEST_F(SeededStore, AScanSeesWhatAnotherAddedOrRemoved) {
    TableStore other;
    ASSERT_TRUE(other.open(m_path));
    ASSERT_TRUE(other.addRecord({"收定位计划", "A"}));
    // goToFirst and goToBookmark pick up the other store's changes without a write: 16 + 1 = 17
    // records, then 17 − 2 = 15.
    m_store.goToFirst();
    EXPECT_EQ(m_store.recordCount(), 17);
    ASSERT_TRUE(other.deleteRecords({1, 17}));
    EXPECT_TRUE(m_store.goToBookmark(2));
    EXPECT_EQ(m_store.recordCount(), 15);
    EXPECT_FALSE(m_store.goToBookmark(17));
}

// Several fields of a record change in one replacement of the file.
TEST_F(SeededStore, SeveralFieldsAreWrittenTogether) {
    ASSERT_TRUE(findKey("定位计划"));
    // Field 3's 600 bytes are cut to 510. A field number out of range makes the whole call fail,
    // so field 2 keeps "a".
    ASSERT_TRUE(m_store.writeFields({{2, "a"}, {3, std::string(600, 'r')}, {4, "c"}}));
    EXPECT_EQ(m_store.read(2), "a");
    EXPECT_EQ(m_store.read(3), std::string(510, 'r'));
    EXPECT_EQ(m_store.read(4), "c");
    EXPECT_FALSE(m_store.writeFields({{2, "b"}, {7, "x"}})); // no field 7: nothing is written
    EXPECT_EQ(m_store.read(2), "a");
}

// Runs `body` in a child whose files may not grow beyond `limit` bytes; returns its exit code.
template <typename Body> int inChildWithFileSizeLimit(rlim_t limit, Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(SeededStore, WritesRefusedBySizeLimitAreReportedAndLeaveTheFile) {
    const std::string before = fileBytes(m_path);
    // The limit allows only 1000 bytes more than the current size, less than one 2604-byte record.
    // addRecord must fail, name the error and the path, and leave the count at 16.
    const int code = inChildWithFileSizeLimit(before.size() + 1000, [&] {
        TableStore store;
        if (!store.open(m_path))
            return 1;
        if (store.addRecord({"收定位计划", "A"}))
            return 2; // reported as success
        if (store.lastError().find("File too large") == std::string::npos ||
            store.lastError().find(m_path) == std::string::npos)
            return 3;
        if (store.recordCount() != 16)
            return 4;
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fileBytes(m_path), before);
}

TEST_F(SeededStore, PurgeRefusedBySizeLimitKeepsTheOldFile) {
    ASSERT_TRUE(m_store.goToBookmark(16));
    ASSERT_TRUE(m_store.markDeleted());
    const std::string before = fileBytes(m_path);
    // Any file of 15 records, 548 + 15 × 2604 = 39608 bytes, is larger than the 20000-byte limit.
    // The purge fails, the store keeps its 16 records with record 1 first, and no temporary file
    // remains.
    const int code = inChildWithFileSizeLimit(20000, [&] {
        TableStore store;
        if (!store.open(m_path) || store.purgeDeleted())
            return 1;
        if (store.lastError().find("File too large") == std::string::npos)
            return 2;
        store.goToFirst();
        return store.bookmark() == 1 && store.recordCount() == 16 ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fileBytes(m_path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.path()), {}), 1); // no leftovers
}

TEST_F(SeededStore, WriteRefusedBySizeLimitKeepsTheOldValue) {
    const std::string before = fileBytes(m_path);
    // A new copy of the 42212-byte file cannot be written under a 20000-byte limit. The write
    // fails, field 2 still reads as the seed setting, and only planbook.ini remains in the folder.
    const int code = inChildWithFileSizeLimit(20000, [&] {
        TableStore store;
        if (!store.open(m_path))
            return 1;
        store.goToFirst();
        if (!store.find([](const TableStore& record) { return record.read(1) == "定位计划"; }))
            return 2;
        if (store.write(2, "1|2|ABCDE|5|0|90"))
            return 3; // reported as success
        if (store.lastError().find("File too large") == std::string::npos)
            return 4;
        return store.read(2) == "20|2|ABCDE|5|0|90" ? 0 : 5;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fileBytes(m_path), before);
    EXPECT_EQ(testing::fileNames(m_folder), std::vector<std::string>{"planbook.ini"}); // no leftovers
}

} // namespace
} // namespace ql
