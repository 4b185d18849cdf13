#include "server/query_page.h"

#include "base/text_split.h"
#include "net/query_layout.h"
#include "net/scramble.h"
#include "ql_build_settings.h"

namespace ql {

namespace {

QueryPageOutcome refuse(int code, std::string reason) {
    const int status = code == kServerFault ? 500 : (code == kBadToken || code == kRefusedSql) ? 403 : 400;
    return {{status, std::to_string(code)}, code, std::move(reason)};
}

} // namespace

QueryPageOutcome QueryPage::get(std::string_view a) {
    if (a != "5")
        return refuse(kMalformedRequest, "a GET asks for a token with a=5");
    std::string token = m_tokens.issue();
    if (token.empty())
        return refuse(kServerFault, "the random source failed");
    return {{200, std::move(token)}, 0, {}};
}

QueryPageOutcome QueryPage::post(std::string_view a, std::string_view m, std::string_view serverBase) {
    if (a != "B")
        return refuse(kMalformedRequest, "a POST carries a=B");
    const UnscrambleResult inner = unscrambleParameter(m, m_offset);
    if (!inner.ok())
        return refuse(kMalformedRequest, inner.error);
    const std::optional<QueryRequest> request = parseQueryRequest(inner.text);
    if (!request)
        return refuse(kMalformedRequest, "the request does not hold database, SQL, token and mode");
    if (!m_tokens.redeem(request->token))
        return refuse(kBadToken, "unknown, used or expired token");
    if (request->database != build::kQueryDatabase)
        return refuse(kMalformedRequest, "unknown database");
    if (request->mode != kDefaultQueryMode)
        return refuse(kMalformedRequest, "unknown mode");
    TableAnswer answer = m_table.query(request->sql);
    if (answer.code < 0)
        return refuse(answer.code, answer.reason);
    for (auto& row : answer.rows)
        for (std::string& field : row)
            field = replaceAll(field, kServerPlaceholder, serverBase);
    const int rows = static_cast<int>(answer.rows.size());
    return {{200, composeQueryReply(answer.rows)}, rows, {}};
}

} // namespace ql
