#pragma once
// The client of the server's query page: an SQL text goes out scrambled behind a token, the rows
// of the answer are kept for field access until the next query.

#include "base/cancellation.h"
#include "net/http_request.h"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

struct QueryConfig {
    std::string queryEndpoint; // address of the query page, path "/ql/WPasp2.asp"
    std::string queryDatabase = "qlstore.mdb";
    long long scrambleOffset = 0; // outside 100..600 the offset shared with the server is used
};

// The query page of the server this program is built for.
QueryConfig defaultQueryConfig();

// What the query page's answers may take: a token is a short text, an answer the rows of a small
// settings table, escaped.
inline constexpr std::size_t kTokenReplyLimit = 4096;
inline constexpr std::size_t kQueryReplyLimit = 1 << 20;

// One user at a time: the rows of the last query are state of the object.
class RemoteQuery {
  public:
    RemoteQuery(HttpTransport& transport, QueryConfig config, std::uint32_t seed = std::random_device{}());

    // The number of rows kept, or the server's negative code (no rows kept then). An empty mode
    // is "2". No answer counts as 0 rows; a token request that fails ends the query there.
    int remoteQuery(std::string_view sql, std::string_view mode = {},
                    const CancellationToken* cancel = nullptr);
    // Why the last query got no answer (empty when it got one or was cancelled).
    const std::string& failure() const { return m_failure; }

    // Both 1-based: "-3" below 1, "-1" beyond the rows, "-2" beyond the row's fields.
    std::string queryField(int row, int column) const;

    const std::vector<std::string>& queryRows() const { return m_rows; }
    const QueryConfig& config() const { return m_config; }

  private:
    HttpTransport& m_transport;
    QueryConfig m_config;
    std::mt19937 m_random;
    std::vector<std::string> m_rows;
    std::string m_failure;
};

} // namespace ql
