/*
 * Keeps tokens in a vector whose indices serve as links, so erasing only unlinks a node and
 * inserting appends one, and every link stays valid while the chain lives. GroupFinder walks on
 * from where its last search stopped, stacking openers until the first closing bracket, and
 * returns the innermost group.
 */
#include "formula/token_chain.h"

namespace ql {

TokenChain::TokenChain(TokenList&& tokens) {
    m_nodes.reserve(tokens.size());
    for (Token& token : tokens) {
        const auto link = static_cast<Link>(m_nodes.size());
        // Node i links back to i - 1; its next link is set when node i + 1 arrives.
        m_nodes.push_back({std::move(token), link == 0 ? kNone : link - 1, kNone});
        if (link > 0)
            m_nodes[link - 1].next = link;
    }
    m_size = m_nodes.size();
    if (m_size > 0) {
        m_head = 0;
        m_tail = static_cast<Link>(m_size - 1);
    }
}

void TokenChain::erase(Link link) {
    Node& node = m_nodes[link];
    if (node.previous == kNone)
        m_head = node.next;
    else
        m_nodes[node.previous].next = node.next;
    if (node.next == kNone)
        m_tail = node.previous;
    else
        m_nodes[node.next].previous = node.previous;
    // The node stays in the vector, unlinked, so every other link keeps its index.
    node.token.text.clear();
    --m_size;
}

TokenChain::Link TokenChain::insertBefore(Link link, Token token) {
    const auto added = static_cast<Link>(m_nodes.size());
    const Link previous = m_nodes[link].previous;
    m_nodes.push_back({std::move(token), previous, link});
    m_nodes[link].previous = added;
    if (previous == kNone)
        m_head = added;
    else
        m_nodes[previous].next = added;
    ++m_size;
    return added;
}

namespace {

bool isOpener(const Token& token) {
    return token.kind == TokenKind::Call || token.is(TokenKind::Operator, "(");
}

} // namespace

TokenGroup GroupFinder::find(const TokenChain& tokens) {
    TokenChain::Link link = m_resume == TokenChain::kNone ? tokens.head() : tokens.next(m_resume);
    TokenChain::Link end = tokens.tail();
    for (; link != TokenChain::kNone; link = tokens.next(link)) {
        if (isOpener(tokens[link])) {
            m_openers.push_back(link);
        } else if (tokens[link].is(TokenKind::Operator, ")")) {
            end = link;
            break;
        }
    }
    // With no opener before the closing bracket, the group starts at the head and the next search
    // starts over.
    if (m_openers.empty()) {
        m_resume = TokenChain::kNone;
        return {tokens.head(), end};
    }
    const TokenChain::Link start = m_openers.back();
    m_openers.pop_back();
    // When start is the head this is kNone, so the next search begins at the head again.
    m_resume = tokens.previous(start);
    return {start, end};
}

} // namespace ql
