#include "store/seed_image.h"
#include "store/table_store.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace ql {
namespace {

using testing::fileBytes;
using testing::TempFolder;

std::string seedWith(const std::function<void(std::string&)>& damage) {
    std::string bytes = seedImage();
    damage(bytes);
    return bytes;
}

struct DamageCase {
    const char* name;
    std::string bytes;
    const char* reason; // part of lastError
};

TEST(DamagedFile, OpenFailsWithAReasonAndLeavesTheFileAlone) {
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
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.file("planbook.ini");
        testing::writeFileBytes(path, c.bytes);
        TableStore store;
        EXPECT_FALSE(store.open(path));
        EXPECT_FALSE(store.isOpen());
        EXPECT_NE(store.lastError().find(c.reason), std::string::npos) << store.lastError();
        EXPECT_NE(store.lastError().find(path), std::string::npos) << store.lastError();
        EXPECT_EQ(fileBytes(path), c.bytes);
        // Every operation on the unopened store fails quietly.
        store.goToFirst();
        EXPECT_TRUE(store.isAfterLast());
        EXPECT_FALSE(store.addRecord({"x"}));
        EXPECT_FALSE(store.purgeDeleted());
    }
}

TEST(DamagedFile, CountLargerThanTheFileIsCutToTheWholeRecords) {
    // The one repair the store makes: the count of 1,000,000 becomes the 16 records present.
    TempFolder folder;
    const std::string path = folder.file("planbook.ini");
    testing::writeFileBytes(path, seedWith([](std::string& b) { storeInt32(b, 16, 1000000); }));
    TableStore store;
    ASSERT_TRUE(store.open(path)) << store.lastError();
    EXPECT_EQ(store.recordCount(), 16);
    EXPECT_EQ(fileBytes(path), seedImage());
}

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
