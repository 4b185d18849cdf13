/*
 * Builds the default record file in memory and writes it out once. The header comes from
 * standardFields, followed by the sixteen seedRecords, each converted to GBK and encoded at the
 * standard record length. The result is published through a temporary file, so the file appears
 * whole and never replaces anything already at the path.
 */
#include "store/seed_image.h"

#include "base/gbk.h"
#include "store/file_replace.h"
#include "store/posix_file.h"

#include <sys/stat.h>

namespace ql {
namespace {

// 2019-07-08 21:56:11 as days since 1899-12-30, the stamp the seed carries.
constexpr double kSeedStamp = 43654.9140162037;

} // namespace

// Each field starts where the previous one ends (4, 54, 564, 1074, 1584, 2094), and the last ends
// at 2604, kStandardRecordLength, as readStoreHeader requires.
std::vector<FieldDescriptor> standardFields() {
    return {
        {"识别", kTextFieldType, 4, 50},    {"信息", kTextFieldType, 54, 510},
        {"备注", kTextFieldType, 564, 510}, {"备1", kTextFieldType, 1074, 510},
        {"备2", kTextFieldType, 1584, 510}, {"备3", kTextFieldType, 2094, 510},
    };
}

std::vector<SeedRecord> seedRecords() {
    return {
        {"配置", ""},
        {"定位计划", "20|2|ABCDE|5|0|90"},
        {"二星计划", "1|2|ABCDE2222|5|0|90"},
        {"三星计划", "1|3|ABCDE3333|5|0|90"},
        {"四星计划", ""},
        {"五星计划", "43|2|ABCDE|5|0|90"},
        {"毒胆计划", ""},
        {"定位杀胆", ""},
        {"二星杀胆", ""},
        {"三星杀胆", ""},
        {"四星杀胆", ""},
        {"五星杀胆", ""},
        {"龙虎计划", ""},
        {"单双计划", ""},
        {"大小计划", ""},
        {"后三和尾", ""},
    };
}

std::string seedImage() {
    const std::vector<FieldDescriptor> fields = standardFields();
    const std::vector<SeedRecord> records = seedRecords();
    const auto count = static_cast<std::int32_t>(records.size());
    std::string image =
        encodeStoreHeader(kStoreVersion, kSeedStamp, count, count + 1, kStandardRecordLength, fields);
    std::int32_t number = 0;
    for (const SeedRecord& record : records)
        image += encodeRecord(kStandardRecordLength, fields, ++number,
                              {utf8ToGbk(record.key), utf8ToGbk(record.settings)});
    return image;
}

bool writeSeedFile(const std::string& path, std::string& error) {
    const std::string where = "记录文件“" + path + "”";
    struct stat existing;
    // lstat also sees a dangling symbolic link, so nothing at all may stand at the path.
    if (::lstat(path.c_str(), &existing) == 0) {
        error = where + "已经存在，不会被覆盖";
        return false;
    }
    // The image goes to a temporary name first and is linked into place whole, so no reader ever
    // meets half a seed and an existing file is never replaced.
    TemporaryFile file;
    std::string reason;
    bool exists = false;
    if (!file.create(path, 0644, reason) || !writeAt(file.fd(), seedImage(), 0, reason) ||
        !file.publishNew(path, exists, reason)) {
        // publishNew sets exists when another file took the name after the lstat check; that case
        // gets the same refusal as a file found up front.
        error = exists ? where + "已经存在，不会被覆盖" : "无法建立" + where + "：" + reason;
        return false;
    }
    return true;
}

} // namespace ql
