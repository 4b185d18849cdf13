/*
 * Checks the built-in image of a new record file byte by byte, and checks that writing it gives a
 * file a TableStore opens and reads. The image is a 548-byte header followed by sixteen records of
 * 2604 bytes each: 548 + 16 × 2604 = 42212. The header holds a four-byte tag, a version word, a
 * double, three counts, zeros, a field count and six 72-byte field descriptors starting at 116.
 * Integers are read through loadInt32, and expected text is turned into GBK before it is compared.
 */
#include "store/seed_image.h"

#include "base/gbk.h"
#include "store/table_store.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ql {
namespace {

using testing::fileBytes;
using testing::TempFolder;

std::int32_t int32At(const std::string& bytes, std::size_t offset) {
    return loadInt32(bytes, offset);
}

TEST(SeedImage, HeaderIsByteExact) {
    const std::string image = seedImage();
    ASSERT_EQ(image.size(), 42212u);
    EXPECT_EQ(image.substr(0, 4), "WEDB");
    EXPECT_EQ(int32At(image, 4), 0x00010000);
    // The double is copied out with memcpy rather than read through a cast pointer, which would
    // break the aliasing rules.
    double stamp;
    std::memcpy(&stamp, image.data() + 8, 8);
    EXPECT_EQ(stamp, 43654.9140162037);
    // As the table store tests read them, 16 is the record count and 20 the next number to give
    // out, so 17 follows the sixteen seed records; 24 is the record width.
    EXPECT_EQ(int32At(image, 16), 16);
    EXPECT_EQ(int32At(image, 20), 17);
    EXPECT_EQ(int32At(image, 24), 2604);
    EXPECT_EQ(image.substr(28, 84), std::string(84, '\0'));
    EXPECT_EQ(int32At(image, 112), 6);

    struct Descriptor {
        const char* name;
        int offset;
        int width;
    };
    const Descriptor expected[] = {{"识别", 4, 50},    {"信息", 54, 510},  {"备注", 564, 510},
                                   {"备1", 1074, 510}, {"备2", 1584, 510}, {"备3", 2094, 510}};
    // Descriptor i starts at 116 + i × 72 and holds a 20-byte zero-padded GBK name, the int 10,
    // the field's offset in a record, its width, and 40 zero bytes. The offsets chain as 4 + 50 =
    // 54, 54 + 510 = 564, and so on up to 2094 + 510 = 2604, which is the record width; the last
    // descriptor ends at 116 + 6 × 72 = 548, where the records begin.
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t at = 116 + i * 72;
        std::string name = utf8ToGbk(expected[i].name);
        name.resize(20, '\0');
        EXPECT_EQ(image.substr(at, 20), name) << i;
        EXPECT_EQ(int32At(image, at + 20), 10) << i;
        EXPECT_EQ(int32At(image, at + 24), expected[i].offset) << i;
        EXPECT_EQ(int32At(image, at + 28), expected[i].width) << i;
        EXPECT_EQ(image.substr(at + 32, 40), std::string(40, '\0')) << i;
    }
}

TEST(SeedImage, RecordsHoldKeysAndDefaultSettingsZeroPadded) {
    const std::string image = seedImage();
    const char* keys[] = {"配置",     "定位计划", "二星计划", "三星计划", "四星计划", "五星计划",
                          "毒胆计划", "定位杀胆", "二星杀胆", "三星杀胆", "四星杀胆", "五星杀胆",
                          "龙虎计划", "单双计划", "大小计划", "后三和尾"};
    for (int i = 0; i < 16; ++i) {
        // Record i, counted from 0, starts at 548 + i × 2604. It begins with its number i + 1 and
        // then its 50-byte zero-padded key.
        const std::string record = image.substr(548 + static_cast<std::size_t>(i) * 2604, 2604);
        EXPECT_EQ(int32At(record, 0), i + 1);
        std::string key = utf8ToGbk(keys[i]);
        key.resize(50, '\0');
        EXPECT_EQ(record.substr(4, 50), key) << i;
        // Fields 3 to 6 are empty in every seed record.
        EXPECT_EQ(record.substr(564), std::string(2604 - 564, '\0')) << i;
    }
    // Field 2 sits 54 bytes into a record. Its text ends at the first zero byte, so an all-zero
    // field reads as "".
    auto settingsOf = [&](int number) {
        const std::string field = image.substr(548 + static_cast<std::size_t>(number - 1) * 2604 + 54, 510);
        return field.substr(0, field.find('\0'));
    };
    EXPECT_EQ(settingsOf(2), "20|2|ABCDE|5|0|90");
    EXPECT_EQ(settingsOf(3), "1|2|ABCDE2222|5|0|90");
    EXPECT_EQ(settingsOf(4), "1|3|ABCDE3333|5|0|90");
    EXPECT_EQ(settingsOf(6), "43|2|ABCDE|5|0|90");
    for (int number : {1, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})
        EXPECT_EQ(settingsOf(number), "") << number;
}

// The written file must equal the image exactly. The store then visits bookmarks 1 to 16 in order,
// and read turns record 6's GBK bytes back into UTF-8.
TEST(SeedImage, WrittenFileIsTheImageAndOpens) {
    TempFolder folder;
    const std::string path = folder.file("planbook.ini");
    std::string error;
    ASSERT_TRUE(writeSeedFile(path, error)) << error;
    EXPECT_EQ(fileBytes(path), seedImage());

    TableStore store;
    ASSERT_TRUE(store.open(path)) << store.lastError();
    EXPECT_EQ(store.recordCount(), 16);
    int number = 0;
    for (store.goToFirst(); !store.isAfterLast(); store.skip())
        EXPECT_EQ(store.bookmark(), ++number);
    EXPECT_EQ(number, 16);
    ASSERT_TRUE(store.goToBookmark(6));
    EXPECT_EQ(store.read(1), "五星计划");
    EXPECT_EQ(store.read(2), "43|2|ABCDE|5|0|90");
}

// writeSeedFile fails on a path that already exists and names it in the error. The old bytes stay,
// and no second file appears in the folder.
TEST(SeedImage, RefusesToReplaceAnExistingFile) {
    TempFolder folder;
    const std::string path = folder.file("planbook.ini");
    testing::writeFileBytes(path, "mine");
    std::string error;
    EXPECT_FALSE(writeSeedFile(path, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(fileBytes(path), "mine");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

} // namespace
} // namespace ql
