#pragma once
// The data page reply and the rows it gives the record grid.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

// One draw as the server sends it.
struct DrawRecord {
    std::string issue;
    std::string result;
    std::string time; // as sent: "YYYY-MM-DD HH:MM:SS"
};

// Colour references (0x00BBGGRR) of the grid.
inline constexpr unsigned kColourRed = 255;
inline constexpr unsigned kColourYellow = 0xFFFF;
inline constexpr unsigned kColourBlue = 16711680;
inline constexpr unsigned kColourWhite = 0xFFFFFF;

// One history row of the record grid with its derived columns 3 to 6.
struct GridRow {
    std::string issue;      // column 1, always with a "-" after the date
    std::string result;     // column 2
    std::string oddEven;    // column 3: "单" when the 个 digit is odd, else "双"
    std::string tripleKind; // column 4: "豹子", "组三" or "组六" of the last three digits
    unsigned tripleBackground = kColourWhite; // red for 豹子, yellow for 组三
    std::string sum;                          // column 5
    std::string span;                         // column 6
    std::string time;                         // column 9
};

// The row the grid gets for one record: a "-" inserted after the eighth character of an issue
// that has none, the derived columns computed from the result's last three characters.
GridRow makeGridRow(std::string_view issue, std::string_view result, std::string_view time = {});

// The records of a reply: the payload between the first two "$" split at "#" (adjacent "#" give
// an empty record, a trailing "#" none, an empty payload or a missing "$" no records at all).
std::vector<std::string> dataPageRecords(std::string_view reply);

// A reply read as a full history load reads it.
struct History {
    std::optional<DrawRecord> latest; // record 0 when it has exactly three fields
    std::vector<GridRow> rows;        // records 1..H, newest first (grid row 1 is rows[0])
    int recordCount = 0;              // records in the payload, record 0 included
    int skippedRecords = 0;           // history records with fewer than two fields
};

History parseHistory(std::string_view reply);

} // namespace ql
