/*
 * Builds and reads the two texts the query page exchanges. composeQueryRequest and
 * parseQueryRequest are inverses around the SQL escape, and composeQueryReply and parseQueryReply
 * are inverses around the separators. queryField splits one row of parsed rows when it is asked
 * for a field.
 */
#include "net/query_layout.h"

#include <algorithm>
#include <limits>

#include "base/number_text.h"
#include "base/text_split.h"
#include "net/escape_text.h"

namespace ql {

// Example: database "db", SQL "x", token "t" and an empty mode give "db[&]x[&]t[&]2". Only the SQL
// is escaped, so a "[&]" inside it cannot add a part.
std::string composeQueryRequest(const QueryRequest& request) {
    std::string text = request.database;
    text += kRequestPartSeparator;
    text += escapeText(request.sql);
    text += kRequestPartSeparator;
    text += request.token;
    text += kRequestPartSeparator;
    text += request.mode.empty() ? std::string(kDefaultQueryMode) : request.mode;
    return text;
}

std::optional<QueryRequest> parseQueryRequest(std::string_view text) {
    std::vector<std::string> parts = splitFields(text, kRequestPartSeparator);
    if (parts.size() != 4)
        return std::nullopt;
    // Strict unescaping turns a malformed escape into nullopt instead of altered SQL.
    std::optional<std::string> sql = unescapeTextStrict(parts[1]);
    if (!sql)
        return std::nullopt;
    return QueryRequest{std::move(parts[0]), std::move(*sql), std::move(parts[2]), std::move(parts[3])};
}

std::string composeQueryReply(const std::vector<std::vector<std::string>>& rows) {
    std::string text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0)
            text += kReplyRowSeparator;
        for (std::size_t f = 0; f < rows[r].size(); ++f) {
            if (f > 0)
                text += kReplyFieldSeparator;
            text += rows[r][f];
        }
    }
    // Example: rows {{"a","b"},{"c"}} are joined to "aжbфc", then escaped as a whole.
    std::string escaped = escapeText(text);
    // escapeText keeps "-", so a first field such as "-1" would otherwise read as the code −1 in
    // parseQueryReply.
    if (!escaped.empty() && escaped.front() == '-')
        escaped.replace(0, 1, "%2D");
    return escaped;
}

QueryReply parseQueryReply(std::string_view body) {
    // A negative answer is the server's code; one beyond the range of an int keeps its sign.
    const double number = readNumber(body);
    if (number < 0)
        return {
            // Example: "-7" gives code −7; "-5000000000000" is clamped to INT_MIN.
            static_cast<int>(std::max<long long>(truncateToInteger(number), std::numeric_limits<int>::min())),
            {}};
    QueryReply reply;
    reply.rows = splitText(unescapeText(body), kReplyRowSeparator);
    reply.code = static_cast<int>(reply.rows.size());
    return reply;
}

std::string queryField(const std::vector<std::string>& rows, int row, int column) {
    // The checks run in this order, so (0, 9) gives "-3" even when row 9 does not exist. Example:
    // with rows {"aжb"}, row 1 column 2 gives "b" and column 3 gives "-2".
    if (row < 1 || column < 1)
        return "-3";
    if (static_cast<std::size_t>(row) > rows.size())
        return "-1";
    const std::vector<std::string> fields =
        splitText(rows[static_cast<std::size_t>(row) - 1], kReplyFieldSeparator);
    if (static_cast<std::size_t>(column) > fields.size())
        return "-2";
    return fields[static_cast<std::size_t>(column) - 1];
}

} // namespace ql
