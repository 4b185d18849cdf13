/*
 * Turns a data page reply into rows for the record grid. dataPageRecords cuts the payload into
 * records. parseHistory splits each record at "|" and hands its issue and result to makeGridRow,
 * which fixes up the issue and derives the odd/even, triple kind, sum and span columns from the
 * result's characters 3 to 5. Record 0 is held apart as the latest draw and never becomes a grid
 * row.
 */
#include "draw/draw_history.h"

#include "base/number_text.h"
#include "base/text_split.h"

#include <algorithm>

namespace ql {

GridRow makeGridRow(std::string_view issue, std::string_view result, std::string_view time) {
    GridRow row;
    row.issue = std::string(issue);
    // An issue of eight or more characters with no "-" gets one after its eighth character, so
    // "12345678901" becomes "12345678-901"; a shorter issue is kept as it is.
    if (row.issue.find('-') == std::string::npos && row.issue.size() >= 8)
        row.issue.insert(8, "-");
    row.result = std::string(result);
    row.time = std::string(time);

    // The digits 百, 十, 个: characters 3, 4 and 5 of the result (missing ones read as empty).
    auto character = [&](std::size_t i) {
        return i < result.size() ? result.substr(i, 1) : std::string_view();
    };
    const std::string_view c3 = character(2), c4 = character(3), c5 = character(4);
    const long long units = truncateToInteger(readNumber(c5));
    row.oddEven = units % 2 != 0 ? "单" : "双";
    // A result of two characters or fewer leaves all three characters empty, and empty views
    // compare equal, so such a result reads as 豹子.
    if (c3 == c4 && c4 == c5) {
        row.tripleKind = "豹子";
        row.tripleBackground = kColourRed;
    } else if (c3 == c4 || c4 == c5 || c3 == c5) {
        row.tripleKind = "组三";
        row.tripleBackground = kColourYellow;
    } else {
        row.tripleKind = "组六";
    }
    const double d3 = readNumber(c3), d4 = readNumber(c4), d5 = readNumber(c5);
    row.sum = writeNumber(d3 + d4 + d5);
    // For the digits 3, 8 and 1, the sum is 12 and the span is 8 − 1 = 7.
    row.span = writeNumber(std::max({d3, d4, d5}) - std::min({d3, d4, d5}));
    return row;
}

std::vector<std::string> dataPageRecords(std::string_view reply) {
    return splitText(textBetween(reply, "$", "$"), "#");
}

History parseHistory(std::string_view reply) {
    History history;
    const std::vector<std::string> records = dataPageRecords(reply);
    history.recordCount = static_cast<int>(records.size());
    if (records.empty())
        return history;
    // Oldest first, as the grid is filled, then reversed into newest-first order.
    for (std::size_t i = records.size() - 1; i >= 1; --i) {
        const std::vector<std::string> fields = splitText(records[i], "|");
        if (fields.size() < 2) {
            ++history.skippedRecords;
            continue;
        }
        // Rows built here get no time, so column 9 stays empty.
        history.rows.push_back(makeGridRow(fields[0], replaceAll(fields[1], "--", "-")));
    }
    std::reverse(history.rows.begin(), history.rows.end());
    const std::vector<std::string> latest = splitText(records[0], "|");
    // Any other field count leaves latest unset.
    if (latest.size() == 3)
        history.latest = DrawRecord{latest[0], latest[1], latest[2]};
    return history;
}

} // namespace ql
