/*
 * Runs one query in two requests. A GET with "?a=5" fetches a token, then a POST sends the
 * database, SQL, token and mode, composed and scrambled, as parameter m. The answer is parsed into
 * rows that stay in the object for queryField until the next call, and a transport failure is kept
 * as text.
 */
#include "net/remote_query.h"

#include "net/query_layout.h"
#include "net/scramble.h"

#include "base/number_text.h"

#include "ql_build_settings.h"

#include <algorithm>
#include <limits>

namespace ql {

QueryConfig defaultQueryConfig() {
    QueryConfig config;
    config.queryEndpoint = "http://" + std::string(build::kServerHost) + ":" +
                           std::to_string(build::kServerPort) + std::string(build::kQueryPagePath);
    config.queryDatabase = std::string(build::kQueryDatabase);
    config.scrambleOffset = build::kDefaultScrambleOffset;
    return config;
}

RemoteQuery::RemoteQuery(HttpTransport& transport, QueryConfig config, std::uint32_t seed)
    : m_transport(transport), m_config(std::move(config)), m_random(seed) {}

int RemoteQuery::remoteQuery(std::string_view sql, std::string_view mode, const CancellationToken* cancel) {
    // Both are cleared first, so a cancelled, failed or negative query leaves neither the previous
    // rows nor the previous failure.
    m_rows.clear();
    m_failure.clear();
    HttpRequest tokenRequest;
    tokenRequest.url = m_config.queryEndpoint + "?a=5";
    tokenRequest.replyLimit = kTokenReplyLimit;
    HttpResponse token = m_transport.request(tokenRequest, cancel);
    // A cancelled query returns 0 with an empty failure, which tells it apart from a transport
    // failure.
    if (cancelled(cancel))
        return 0;
    // Without a token the query would only be refused, after another full wait on a silent server.
    if (!token.ok) {
        m_failure = std::move(token.error);
        return 0;
    }

    QueryRequest inner;
    inner.database = m_config.queryDatabase;
    inner.sql = std::string(sql);
    inner.token = std::move(token.body);
    inner.mode = std::string(mode);
    // An offset outside 100..600 in the config falls back to the built-in one shared with the
    // server.
    const int offset = effectiveScrambleOffset(m_config.scrambleOffset);

    HttpRequest post;
    post.url = m_config.queryEndpoint;
    post.method = "POST";
    post.body = "a=B&m=" + scrambleParameter(composeQueryRequest(inner), offset, m_random);
    post.replyLimit = kQueryReplyLimit;
    HttpResponse answer = m_transport.request(post, cancel);
    if (cancelled(cancel))
        return 0;
    if (!answer.ok) {
        m_failure = std::move(answer.error);
        return 0;
    }

    QueryReply reply = parseQueryReply(answer.body);
    // A negative code returns with m_rows still empty from the clear above.
    if (reply.code < 0)
        return reply.code;
    m_rows = std::move(reply.rows);
    return reply.code;
}

std::string RemoteQuery::queryField(int row, int column) const {
    return ql::queryField(m_rows, row, column);
}

} // namespace ql
