// Arbitrary bytes as the data page's reply, read as a full history load reads it. Besides
// crashes, hangs and leaks it stops when the rows disagree with the records the reply holds.

#include "draw/draw_history.h"

#include "fuzz_require.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using ql::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const ql::History history = ql::parseHistory(reply);

    // Every record after the first is a row or a skipped record, and the count is the records'.
    const std::size_t records = ql::dataPageRecords(reply).size();
    require(history.recordCount == static_cast<int>(records));
    require(history.rows.size() + static_cast<std::size_t>(history.skippedRecords) ==
            (records == 0 ? 0 : records - 1));
    require(!history.latest || records > 0);
    for (const ql::GridRow& row : history.rows) {
        require(row.oddEven == "单" || row.oddEven == "双");
        require(row.tripleKind == "豹子" || row.tripleKind == "组三" || row.tripleKind == "组六");
        require(!row.sum.empty() && !row.span.empty());
        // An issue of eight characters or more always carries its "-".
        require(row.issue.size() < 8 || row.issue.find('-') != std::string::npos);
    }
    return 0;
}
