/*
 * Checks the lottery code and the count first, refusing with 404 or 400 and the empty payload,
 * then writes the latest draws as "issue|result|time" records.
 */
#include "server/data_page.h"

#include "base/ascii_digit.h"

#include <algorithm>

namespace ql {

int dataPageCount(std::string_view text) {
    // With nine digits at most, std::stoi stays within int range (999999999 is below 2^31 − 1),
    // and std::min then caps the value.
    if (text.size() > 9 || !isDigitText(text))
        return 0;
    const int count = std::stoi(std::string(text));
    return std::min(count, kMaxDataPageCount);
}

namespace {

void appendRecord(std::string& body, const ServedDraw& draw) {
    body += draw.issue;
    body += '|';
    body += draw.result;
    body += '|';
    body += draw.time;
}

} // namespace

ServedPage dataPage(const DrawSource& draws, std::string_view code, std::string_view countText,
                    long long now) {
    const LotteryKind* lottery = lotteryByCode(code);
    if (!lottery)
        return {404, "$$"};
    const int count = dataPageCount(countText);
    if (count < 1)
        return {400, "$$"};
    const std::vector<ServedDraw> latest = draws.latest(*lottery, now, count);
    std::string body = "$";
    if (!latest.empty()) {
        appendRecord(body, latest.front());
        if (count > 1)
            for (const ServedDraw& draw : latest) {
                body += '#';
                appendRecord(body, draw);
            }
    }
    body += '$';
    return {200, std::move(body)};
}

} // namespace ql
