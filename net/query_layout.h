#pragma once
// The texts of the query page: the request the scrambled parameter carries
// (database "[&]" escaped SQL "[&]" token "[&]" mode) and the escaped reply (rows separated by
// "ф", fields by "ж"). All texts here are UTF-8.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

inline constexpr std::string_view kRequestPartSeparator = "[&]";
inline constexpr std::string_view kReplyRowSeparator = "ф";   // U+0444, GBK A7 E6
inline constexpr std::string_view kReplyFieldSeparator = "ж"; // U+0436, GBK A7 D8
inline constexpr std::string_view kDefaultQueryMode = "2";

struct QueryRequest {
    std::string database;
    std::string sql;
    std::string token;
    std::string mode;
};

// database + "[&]" + escapeText(sql) + "[&]" + token + "[&]" + mode; an empty mode becomes "2".
std::string composeQueryRequest(const QueryRequest& request);

// Splits the text scrambleParameter carried into its four parts and unescapes the SQL
// (strictly); nullopt when there are not exactly four parts or the SQL does not decode.
std::optional<QueryRequest> parseQueryRequest(std::string_view text);

// The reply body for rows of fields: fields joined by "ж", rows by "ф", the whole escaped.
// A leading "-" is written "%2D" so that no answer with rows can read as a negative number.
std::string composeQueryReply(const std::vector<std::vector<std::string>>& rows);

struct QueryReply {
    int code = 0;                  // the number of rows, or the server's negative code
    std::vector<std::string> rows; // empty with a negative code
};

// Reads a reply body: a negative number is the server's code; anything else is unescaped and
// split into rows at "ф" (an empty body has no rows).
QueryReply parseQueryReply(std::string_view body);

// Field `column` of row `row`, both counted from 1: "-3" when either is below 1, "-1" when the
// row is beyond the rows, "-2" when the column is beyond the row's fields.
std::string queryField(const std::vector<std::string>& rows, int row, int column);

} // namespace ql
