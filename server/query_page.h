#pragma once
// The remote table query page: "?a=5" hands out a token; the POST "a=B&m=DIGITS" carries the
// scrambled request (database, escaped SQL, token, mode), which is checked and run against
// table BZ. The answer is the escaped rows, or a negative QueryCode (remote_table.h).
//
// Texts stored in BZ may hold "{server}", replaced in answers by the address of the listener
// that got the request ("http://127.0.0.1:8360"), so the demo links follow the server's port.

#include "server/data_page.h"
#include "server/remote_table.h"
#include "server/token_store.h"

#include <string>
#include <string_view>

namespace ql {

inline constexpr std::string_view kServerPlaceholder = "{server}";

struct QueryPageOutcome {
    PageReply reply;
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

  private:
    RemoteTable& m_table;
    TokenStore& m_tokens;
    int m_offset;
};

} // namespace ql
