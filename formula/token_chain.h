#pragma once
// The token list of one evaluation held as a doubly linked chain: the rounds remove and insert
// tokens in constant time, so an evaluation stays linear in the length of its text.

#include "formula/token.h"

#include <cstdint>
#include <vector>

namespace ql {

class TokenChain {
  public:
    using Link = std::uint32_t;
    static constexpr Link kNone = UINT32_MAX;

    explicit TokenChain(TokenList&& tokens);

    std::size_t size() const { return m_size; }
    Link head() const { return m_head; }
    Link tail() const { return m_tail; }
    Link next(Link link) const { return m_nodes[link].next; }
    Link previous(Link link) const { return m_nodes[link].previous; }
    Token& operator[](Link link) { return m_nodes[link].token; }
    const Token& operator[](Link link) const { return m_nodes[link].token; }

    void erase(Link link);
    // Puts a new token in front of `link` and returns it.
    Link insertBefore(Link link, Token token);

  private:
    struct Node {
        Token token;
        Link previous;
        Link next;
    };
    std::vector<Node> m_nodes;
    Link m_head = kNone;
    Link m_tail = kNone;
    std::size_t m_size = 0;
};

// The bracket group of one round: from `start` (the last opening bracket or call before the
// first closing bracket, else the first token) to `end` (that closing bracket, else the last token).
struct TokenGroup {
    TokenChain::Link start;
    TokenChain::Link end;
    std::size_t length = 0;     // tokens after `start` up to `end`
    unsigned pendingPasses = 0; // the passes that have an operator of theirs in the group
};

// Finds each round's group without reading the whole chain again: a round changes nothing in
// front of its group, so the next search goes on from there with the opening tokens it has seen.
class GroupFinder {
  public:
    // The group of the coming round; the previous round must have left the tokens in front of
    // its own group alone.
    TokenGroup find(const TokenChain& tokens);

  private:
    std::vector<TokenChain::Link> m_openers;       // opening tokens in front of the last group, in order
    TokenChain::Link m_resume = TokenChain::kNone; // the last token in front of the last group
};

} // namespace ql
