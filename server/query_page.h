#pragma once
// The remote table query page: "?a=5" hands out a token; the POST "a=B&m=DIGITS" carries the
// scrambled request (database, escaped SQL, token, mode), which is checked and run against
// table BZ. The answer is the escaped rows, or a negative QueryCode (remote_table.h).
//
// Texts stored in BZ may hold "{server}", replaced in answers by the address clients reach the
// server at ("http://127.0.0.1:8360"), so the demo links follow the server's port.
//
// Answers are kept per address and SQL text until a writer changes the database, so the
// program's settings queries cost no SQL after the first; every query still uses up its token.

#include "server/data_page.h"
#include "server/remote_table.h"
#include "server/token_store.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ql {

inline constexpr std::string_view kServerPlaceholder = "{server}";

struct QueryPageOutcome {
    ServedPage reply;
    int code = 0;       // rows answered, or the negative QueryCode
    std::string reason; // why it was refused; never written to the log (it may quote the SQL)
};

class QueryPage {
  public:
    QueryPage(RemoteTable& table, TokenStore& tokens, int scrambleOffset)
        : m_table(table), m_tokens(tokens), m_offset(scrambleOffset) {}

    // GET with the key "a".
    QueryPageOutcome get(std::string_view a);

    // POST with the keys "a" and "m"; `serverBase` replaces {server} in the answer.
    QueryPageOutcome post(std::string_view a, std::string_view m, std::string_view serverBase);

    // The same without running SQL: nullopt (and the token left unused) when the answer would
    // need a query that is not kept, so that it can run where slow work belongs.
    std::optional<QueryPageOutcome> postKept(std::string_view a, std::string_view m,
                                             std::string_view serverBase);

  private:
    std::optional<QueryPageOutcome> answer(std::string_view a, std::string_view m,
                                           std::string_view serverBase, bool mayRunSql);

    struct CachedAnswer {
        std::uint64_t version = 0; // RemoteTable::dataVersion when it was read
        int rows = 0;
        std::string body;
    };

    RemoteTable& m_table;
    TokenStore& m_tokens;
    int m_offset;
    std::mutex m_cacheMutex;
    std::unordered_map<std::string, CachedAnswer> m_answers; // by listener address and SQL text
};

} // namespace ql
