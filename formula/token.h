#pragma once
// The elements the expression evaluator cuts an expression into.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

enum class TokenKind : std::uint8_t {
    Value = 1,    // a number literal, a string literal (without its quotes) or a computed result
    Operator = 2, // an operator spelling, a round bracket or ","
    Name = 3,     // an identifier not directly followed by an opening bracket
    Call = 4,     // an identifier directly followed by an opening bracket
};

// A default token has kind 0 (none of the four) until the evaluator sets it.
struct Token {
    TokenKind kind{};
    std::string text;

    bool is(TokenKind k, std::string_view spelling) const { return kind == k && text == spelling; }
    friend bool operator==(const Token&, const Token&) = default;
};

// Positions in the evaluator's algorithms are 1-based; the list itself is an ordinary vector.
using TokenList = std::vector<Token>;

} // namespace ql
