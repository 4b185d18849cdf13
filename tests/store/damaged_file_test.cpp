/*
 * Tests how TableStore::open treats files that are damaged or are not regular files. Each damage
 * case copies seedImage() and overwrites one 32-bit header, descriptor or record value with
 * storeInt32. open must then fail with a reason fragment and the path in lastError, leave the
 * bytes untouched and make no copy. A header count above the whole records present is the one
 * damage that a read-write open repairs: it writes a .bak- copy, cuts the file to its whole
 * records and reports this through repair(), while a read-only open refuses the same file.
 */
#include "store/seed_image.h"
#include "store/table_store.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>

namespace ql {
namespace {

using testing::fileBytes;
using testing::TempFolder;

// Applies one damage function to a fresh copy of the seed image, so every case starts from the
// same valid file.
std::string seedWith(const std::function<void(std::string&)>& damage) {
    std::string bytes = seedImage();
    damage(bytes);
    return bytes;
}

// One named file image and the fragment that lastError must contain when open rejects it.
struct DamageCase {
    const char* name;
    std::string bytes;
    const char* reason; // part of lastError
};

TEST(DamagedFile, OpenFailsWithAReasonAndLeavesTheFileAlone) {
    // Offsets as the case names use them: 4 version, 16 record count, 20 next record number, 24
    // record length and 112 field count. Field descriptors are 72 bytes each from 116, with type
    // at +20, offset at +24 and width at +28. Records are 2604 bytes each from 548 and each starts
    // with its record number.
    const DamageCase cases[] = {
        {"empty file", "", "文件头不完整"},
        {"truncated header", seedImage().substr(0, 100), "文件头不完整"},
        {"truncated descriptors", seedImage().substr(0, 300), "文件头不完整"},
        {"wrong magic", seedWith([](std::string& b) { b[0] = 'X'; }), "WEDB"},
        {"newer version", seedWith([](std::string& b) { storeInt32(b, 4, 0x00010001); }), "版本"},
        {"record length 0", seedWith([](std::string& b) { storeInt32(b, 24, 0); }), "记录长度"},
        {"record length absurd", seedWith([](std::string& b) { storeInt32(b, 24, 0x7FFFFFFF); }), "记录长度"},
        {"negative count", seedWith([](std::string& b) { storeInt32(b, 16, -1); }), "记录数"},
        {"next number 0", seedWith([](std::string& b) { storeInt32(b, 20, 0); }), "记录号"},
        {"field count 0", seedWith([](std::string& b) { storeInt32(b, 112, 0); }), "字段数"},
        {"field count absurd", seedWith([](std::string& b) { storeInt32(b, 112, 100000); }), "字段数"},
        {"field beyond the record", seedWith([](std::string& b) { storeInt32(b, 116 + 5 * 72 + 28, 511); }),
         "超出"},
        {"field over the record number", seedWith([](std::string& b) { storeInt32(b, 116 + 24, 2); }),
         "超出"},
        {"field of width 0", seedWith([](std::string& b) { storeInt32(b, 116 + 28, 0); }), "超出"},
        {"field offset overflowing", seedWith([](std::string& b) { storeInt32(b, 116 + 24, 0x7FFFFFF0); }),
         "超出"},
        {"unknown field type", seedWith([](std::string& b) { storeInt32(b, 116 + 20, 3); }), "类型"},
        // A record length one byte longer than the fields: every record after the first would be
        // read one byte further on each time, and the short file would look like a count to cut.
        {"record length 2605", seedWith([](std::string& b) { storeInt32(b, 24, 2605); }), "记录长度 2605"},
        {"record length and last field both longer", seedWith([](std::string& b) {
             // Lengthening both the record and the last field keeps the layout consistent. The
             // failure then comes from the record numbers read at the shifted positions, matching
             // the fragment of the record-number cases.
             storeInt32(b, 24, 2605);
             storeInt32(b, 116 + 5 * 72 + 28, 511);
         }),
         "记录号"},
        {"fields overlapping", seedWith([](std::string& b) { storeInt32(b, 116 + 72 + 24, 50); }), "重叠"},
        {"five fields announced", seedWith([](std::string& b) { storeInt32(b, 112, 5); }), "记录长度"},
        {"record numbers out of order", seedWith([](std::string& b) { storeInt32(b, 548 + 3 * 2604, 2); }),
         "第 4 条记录的记录号 2"},
        {"record number 0", seedWith([](std::string& b) { storeInt32(b, 548 + 15 * 2604, 0); }), "记录号 0"},
        {"next number given already", seedWith([](std::string& b) { storeInt32(b, 20, 16); }),
         "下一个记录号 16"},
        {"count far below the records", seedWith([](std::string& b) { storeInt32(b, 16, 10); }),
         "多出一条以上"},
    };
    // Every case must be refused in both access modes, so none of these damages counts as
    // repairable.
    for (const StoreAccess access : {StoreAccess::ReadWrite, StoreAccess::ReadOnly}) {
        for (const DamageCase& c : cases) {
            SCOPED_TRACE(c.name);
            TempFolder folder;
            const std::string path = folder.file("planbook.ini");
            testing::writeFileBytes(path, c.bytes);
            TableStore store;
            EXPECT_FALSE(store.open(path, access));
            EXPECT_FALSE(store.isOpen());
            EXPECT_NE(store.lastError().find(c.reason), std::string::npos) << store.lastError();
            EXPECT_NE(store.lastError().find(path), std::string::npos) << store.lastError();
            // Comparing against the written bytes shows that open neither fixed nor truncated the
            // file.
            EXPECT_EQ(fileBytes(path), c.bytes);
            EXPECT_EQ(testing::fileNames(folder), std::vector<std::string>{"planbook.ini"}); // no copy made
            // Every operation on the unopened store fails quietly.
            store.goToFirst();
            EXPECT_TRUE(store.isAfterLast());
            EXPECT_FALSE(store.addRecord({"x"}));
            EXPECT_FALSE(store.purgeDeleted());
        }
    }
}

// The count is cut to the whole records present. "last byte missing" is 548 + 16 × 2604 − 1 bytes,
// so 15 records are whole and the 2603 bytes of the partial sixteenth are dropped. Half a record
// drops 1000 bytes, and a count of a million over intact records drops nothing and becomes 16.
TEST(DamagedFile, CountAboveTheWholeRecordsIsRepairedAfterABackup) {
    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t countBefore;
        std::int32_t countAfter;
        std::int64_t bytesDropped;
    };
    const Case cases[] = {
        {"last byte missing", seedImage().substr(0, kSeedImageSize - 1), 16, 15, 2603},
        {"half of the last record missing", seedImage().substr(0, 548 + 15 * 2604 + 1000), 16, 15, 1000},
        {"count of a million", seedWith([](std::string& b) { storeInt32(b, 16, 1000000); }), 1000000, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.file("planbook.ini");
        testing::writeFileBytes(path, c.bytes);

        // Read-only, the file is refused as it is.
        TableStore reader;
        // A read-only open reports the count the header claimed and writes no backup.
        EXPECT_FALSE(reader.open(path, StoreAccess::ReadOnly));
        EXPECT_NE(
            reader.lastError().find("不完整：文件头记录了 " + std::to_string(c.countBefore) + " 条记录"),
            std::string::npos)
            << reader.lastError();
        EXPECT_EQ(fileBytes(path), c.bytes);
        EXPECT_EQ(testing::fileNames(folder), std::vector<std::string>{"planbook.ini"});

        TableStore store;
        ASSERT_TRUE(store.open(path)) << store.lastError();
        EXPECT_EQ(store.recordCount(), c.countAfter);
        ASSERT_TRUE(store.repair().has_value());
        const StoreRepair& repair = *store.repair();
        EXPECT_EQ(repair.path, path);
        EXPECT_EQ(repair.countBefore, c.countBefore);
        EXPECT_EQ(repair.countAfter, c.countAfter);
        EXPECT_EQ(repair.bytesDropped, c.bytesDropped);
        // The backup path is the file's path plus ".bak-", and it holds the exact bytes from
        // before the repair; afterwards the folder holds only the file and that one copy.
        EXPECT_EQ(repair.backupPath.rfind(path + ".bak-", 0), 0u) << repair.backupPath;
        EXPECT_EQ(fileBytes(repair.backupPath), c.bytes); // the copy is the file as it was
        const std::vector<std::string> names = testing::fileNames(folder);
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0], "planbook.ini");

        // The repaired file is the seed cut after countAfter records with only the count
        // rewritten; countAfter 15 keeps 548 + 15 × 2604 = 39608 bytes.
        std::string expected = seedImage().substr(0, 548 + static_cast<std::size_t>(c.countAfter) * 2604);
        storeInt32(expected, 16, c.countAfter); // the next number stays 17: 16 is never given again
        EXPECT_EQ(fileBytes(path), expected);

        // repairNotice must name both paths and all three numbers.
        const std::string notice = repairNotice(repair);
        for (const std::string& part : {path, repair.backupPath, std::to_string(c.countBefore),
                                        std::to_string(c.countAfter), std::to_string(c.bytesDropped)})
            EXPECT_NE(notice.find(part), std::string::npos) << notice;

        // Once repaired the file opens quietly, read-only too.
        TableStore again;
        // A reopen reports no repair, and the reader that refused the file before now opens it
        // read-only.
        ASSERT_TRUE(again.open(path));
        EXPECT_FALSE(again.repair().has_value());
        ASSERT_TRUE(reader.open(path, StoreAccess::ReadOnly)) << reader.lastError();
        EXPECT_EQ(reader.recordCount(), c.countAfter);
    }
}

// Three repairs run back to back must give three distinct backup paths, each holding the short
// file, so no copy overwrites another.
TEST(DamagedFile, RepairsInTheSameSecondKeepEveryCopy) {
    TempFolder folder;
    const std::string path = folder.file("planbook.ini");
    const std::string shortFile = seedImage().substr(0, kSeedImageSize - 1);
    std::vector<std::string> backups;
    for (int i = 0; i < 3; ++i) {
        testing::writeFileBytes(path, shortFile);
        TableStore store;
        ASSERT_TRUE(store.open(path)) << store.lastError();
        ASSERT_TRUE(store.repair().has_value());
        backups.push_back(store.repair()->backupPath);
    }
    std::sort(backups.begin(), backups.end());
    EXPECT_EQ(std::unique(backups.begin(), backups.end()), backups.end());
    for (const std::string& backup : backups)
        EXPECT_EQ(fileBytes(backup), shortFile);
}

// The directory must still exist and be empty afterwards, which shows that open created nothing
// inside it.
TEST(DamagedFile, ThingsThatAreNotFilesAreRefused) {
    TempFolder folder;
    const std::string directory = folder.file("planbook.ini");
    std::filesystem::create_directory(directory);
    const std::string fifo = folder.file("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {directory, "文件夹"},
        {fifo, "不是普通文件"},
        {folder.file("missing.ini"), "不存在"},
        {"/dev/null", "不是普通文件"},
    };
    for (const Case& c : cases) {
        TableStore store;
        EXPECT_FALSE(store.open(c.path)) << c.path;
        EXPECT_NE(store.lastError().find(c.reason), std::string::npos) << store.lastError();
        EXPECT_NE(store.lastError().find(c.path), std::string::npos) << store.lastError();
    }
    EXPECT_TRUE(std::filesystem::is_directory(directory));
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

// Root ignores permission bits, so the test is skipped there; otherwise a 0444 file makes the
// read-write open fail with the system's error text.
TEST(DamagedFile, ReadOnlyFileIsRefusedWithTheSystemReason) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    TempFolder folder;
    const std::string path = folder.file("planbook.ini");
    std::string error;
    ASSERT_TRUE(writeSeedFile(path, error));
    ::chmod(path.c_str(), 0444);
    TableStore store;
    EXPECT_FALSE(store.open(path));
    EXPECT_NE(store.lastError().find("Permission denied"), std::string::npos) << store.lastError();
}

} // namespace
} // namespace ql
