#pragma once
// The built-in record file the program starts from when "planbook.ini" is missing: one record
// per plan kind plus two others, four of them with default settings.

#include "store/store_format.h"

#include <string>
#include <vector>

namespace ql {

inline constexpr std::int32_t kStandardRecordLength = 2604;
inline constexpr std::size_t kSeedImageSize = 42212;

// The six text fields 识别, 信息, 备注, 备1, 备2, 备3 at their standard offsets and widths.
std::vector<FieldDescriptor> standardFields();

struct SeedRecord {
    std::string_view key;      // 识别
    std::string_view settings; // 信息
};
// The sixteen seed records, numbers 1 to 16 in this order.
std::vector<SeedRecord> seedRecords();

// The seed image, byte for byte.
std::string seedImage();

// Writes the seed image to a new file at `path`, whole or not at all; refuses when something
// already exists there. On failure `error` says why.
bool writeSeedFile(const std::string& path, std::string& error);

} // namespace ql
