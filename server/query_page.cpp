/*
 * Serves the query page's two requests against a shared token store and remote table. get issues a
 * token; post and postKept both go through answer, which unscrambles and parses the request,
 * spends its token, checks database and mode, and then returns a kept answer or runs the SQL.
 * Answers are kept under a mutex by listener base and SQL text, tagged with the table's data
 * version.
 */
#include "server/query_page.h"

#include "base/text_split.h"
#include "net/query_layout.h"
#include "net/scramble.h"
#include "ql_build_settings.h"

namespace ql {

namespace {

// The program sends two queries; whatever else clients send may fill this many places before
// the cache starts over.
constexpr std::size_t kMaxCachedAnswers = 64;

QueryPageOutcome refuse(int code, std::string reason) {
    // kServerFault maps to 500, kBadToken and kRefusedSql to 403, every other code to 400; the
    // body is the code as text, such as "-5".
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
    return *answer(a, m, serverBase, true);
}

std::optional<QueryPageOutcome> QueryPage::postKept(std::string_view a, std::string_view m,
                                                    std::string_view serverBase) {
    return answer(a, m, serverBase, false);
}

std::optional<QueryPageOutcome> QueryPage::answer(std::string_view a, std::string_view m,
                                                  std::string_view serverBase, bool mayRunSql) {
    if (a != "B")
        return refuse(kMalformedRequest, "a POST carries a=B");
    const UnscrambleResult inner = unscrambleParameter(m, m_offset);
    if (!inner.ok())
        return refuse(kMalformedRequest, inner.error);
    const std::optional<QueryRequest> request = parseQueryRequest(inner.text);
    if (!request)
        return refuse(kMalformedRequest, "the request does not hold database, SQL, token and mode");
    // A request naming another database or mode still reaches the token check below, so it spends
    // its token before being refused.
    const bool runs = request->database == build::kQueryDatabase && request->mode == kDefaultQueryMode;

    // The version is read before the query: a write that lands meanwhile makes the next look-up
    // miss, never keeps an old answer.
    const std::uint64_t version = runs ? m_table.dataVersion() : 0;
    // The base is part of the key because {server} is already replaced in the stored body: the
    // same SQL through the HTTP and HTTPS listeners gives two entries.
    std::string key = std::string(serverBase) + '\n' + request->sql;
    std::optional<CachedAnswer> kept;
    // Version 0, from a request that will not run or an unreadable database file, skips both this
    // look-up and the store below.
    if (version != 0) {
        const std::lock_guard lock(m_cacheMutex);
        const auto it = m_answers.find(key);
        if (it != m_answers.end() && it->second.version == version)
            kept = it->second;
    }
    // postKept stops here when the SQL would have to run: the token is only checked, not spent,
    // and the request is left for post.
    if (runs && !kept && !mayRunSql) {
        // Only a query with a usable token is worth a worker.
        if (!m_tokens.usable(request->token))
            return refuse(kBadToken, "unknown, used or expired token");
        return std::nullopt;
    }

    // From here on every outcome has spent the token, a kept answer and a refused database or mode
    // included.
    if (!m_tokens.redeem(request->token))
        return refuse(kBadToken, "unknown, used or expired token");
    if (request->database != build::kQueryDatabase)
        return refuse(kMalformedRequest, "unknown database");
    if (request->mode != kDefaultQueryMode)
        return refuse(kMalformedRequest, "unknown mode");
    if (kept)
        return QueryPageOutcome{{200, std::move(kept->body)}, kept->rows, {}};

    TableAnswer answer = m_table.query(request->sql);
    if (answer.code < 0)
        return refuse(answer.code, answer.reason);
    for (auto& row : answer.rows)
        for (std::string& field : row)
            field = replaceAll(field, kServerPlaceholder, serverBase);
    const int rows = static_cast<int>(answer.rows.size());
    std::string body = composeQueryReply(answer.rows);
    if (version != 0) {
        const std::lock_guard lock(m_cacheMutex);
        // With 64 answers kept and a new key arriving, the whole cache is cleared rather than one
        // entry dropped; replacing an existing key never clears it.
        if (m_answers.size() >= kMaxCachedAnswers && !m_answers.contains(key))
            m_answers.clear();
        // The stored version is the one read before the query ran.
        m_answers[std::move(key)] = {version, rows, body};
    }
    return QueryPageOutcome{{200, std::move(body)}, rows, {}};
}

} // namespace ql
