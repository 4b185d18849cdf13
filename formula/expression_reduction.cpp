// evaluateTokens: the token list is reduced in place, one bracket group per round, innermost
// group first, one operator level after another. The list is held as a chain so that each round
// costs time in proportion to its group, not to the whole list.

#include "formula/expression_evaluator.h"
#include "formula/token_chain.h"

namespace ql {

namespace {

using Link = TokenChain::Link;

bool isOperator(const Token& token, std::string_view spelling) {
    return token.is(TokenKind::Operator, spelling);
}

// The binary operators by level, applied in this order; one level applies left to right.
constexpr std::size_t kBinaryPassCount = 5;

// The binary pass of an operator token: 0 for "*", "/", "\", "%", 1 for "+", 2 for "$", 3 for the
// comparisons, 4 for "&&" and "||"; -1 for every other token.
int binaryPass(const Token& token) {
    if (token.kind != TokenKind::Operator)
        return -1;
    const std::string& t = token.text;
    if (t.size() == 1) {
        switch (t[0]) {
        case '*':
        case '/':
        case '\\':
        case '%':
            return 0;
        case '+':
            return 1;
        case '$':
            return 2;
        case '<':
        case '>':
            return 3;
        default:
            return -1;
        }
    }
    if (t.size() == 2 && t[1] == '=' &&
        (t[0] == '=' || t[0] == '!' || t[0] == '<' || t[0] == '>' || t[0] == '?'))
        return 3;
    if (t == "&&" || t == "||")
        return 4;
    return -1;
}

// Bits of TokenGroup::pendingPasses.
constexpr unsigned kMinusPass = 1u << 0;
constexpr unsigned kNotPass = 1u << 1;
constexpr unsigned binaryPassBit(std::size_t pass) {
    return 1u << (2 + pass);
}

} // namespace

std::string ExpressionEvaluator::evaluateTokens(TokenList& list) {
    m_errorText.clear();
    TokenChain tokens(std::move(list));
    list.clear();
    GroupFinder groups;
    std::size_t previousCount = 0;
    for (;;) {
        if (!m_errorText.empty())
            return {};
        // A round that removed nothing can never make progress.
        if (tokens.size() == 0 || tokens.size() == previousCount) {
            m_errorText = kExpressionError;
            return {};
        }
        previousCount = tokens.size();

        TokenGroup group = groups.find(tokens);
        replaceNames(tokens, group);
        if (group.end == tokens.head())
            return tokens[group.end].text;
        const Link second = tokens.next(tokens.head());
        if (second != TokenChain::kNone && group.end == tokens.next(second) &&
            isOperator(tokens[second], "=")) {
            clearOperands();
            pushOperand(tokens[tokens.head()]);
            pushOperand(tokens[group.end]);
            applyOperator("=");
            return m_result.text;
        }
        // A pass without an operator of its own in the group would change nothing.
        if (group.pendingPasses & kMinusPass)
            foldMinus(tokens, group);
        if (group.pendingPasses & kNotPass)
            applyNot(tokens, group);
        for (std::size_t pass = 0; pass < kBinaryPassCount; ++pass)
            if (group.pendingPasses & binaryPassBit(pass))
                applyBinaryPass(tokens, group, static_cast<int>(pass));
        finishGroup(tokens, group);
    }
}

void ExpressionEvaluator::replaceNames(TokenChain& tokens, TokenGroup& group) {
    group.length = 0;
    group.pendingPasses = 0;
    for (Link k = group.start;; k = tokens.next(k), ++group.length) {
        const Token& token = tokens[k];
        if (token.kind == TokenKind::Name) {
            clearOperands();
            applyOperator(token.text);
            tokens[k] = m_result;
        } else if (isOperator(token, "-")) {
            group.pendingPasses |= kMinusPass;
        } else if (isOperator(token, "!")) {
            group.pendingPasses |= kNotPass;
        } else if (const int pass = binaryPass(token); pass >= 0) {
            group.pendingPasses |= binaryPassBit(static_cast<std::size_t>(pass));
        }
        if (k == group.end)
            break;
    }
}

void ExpressionEvaluator::foldMinus(TokenChain& tokens, TokenGroup& group) {
    Link k = group.start;
    // Positions still to examine in front of the group's end.
    std::size_t span = group.length;
    while (span > 0) {
        const Link after = tokens.next(k);
        if (!isOperator(tokens[k], "-") || tokens[after].kind != TokenKind::Value) {
            k = after;
            --span;
            continue;
        }
        clearOperands();
        pushOperand(tokens[after]);
        applyOperator("!-");
        tokens[k] = m_result;
        if (after == group.end)
            group.end = k;
        tokens.erase(after);
        --group.length;
        // A binary minus becomes the addition of the negated value.
        const Link before = tokens.previous(k);
        if (before != TokenChain::kNone && tokens[before].kind == TokenKind::Value) {
            tokens.insertBefore(k, m_plusToken);
            ++group.length;
            group.pendingPasses |= binaryPassBit(1);
        }
        k = tokens.next(k);
        span = span >= 2 ? span - 2 : 0;
    }
}

void ExpressionEvaluator::applyNot(TokenChain& tokens, TokenGroup& group) {
    Link k = group.start;
    std::size_t span = group.length;
    while (span > 0) {
        if (!isOperator(tokens[k], "!")) {
            k = tokens.next(k);
            --span;
            continue;
        }
        const Link after = tokens.next(k);
        clearOperands();
        pushOperand(tokens[after]);
        applyOperator("!");
        tokens[k] = m_result;
        if (after == group.end)
            group.end = k;
        tokens.erase(after);
        --group.length;
        --span;
    }
}

void ExpressionEvaluator::applyBinaryPass(TokenChain& tokens, TokenGroup& group, int pass) {
    if (group.length == 0)
        return;
    std::size_t span = group.length - 1; // the first operator stands right after the group's start
    Link p = tokens.next(group.start);
    while (span > 0) {
        if (binaryPass(tokens[p]) != pass) {
            p = tokens.next(p);
            --span;
            continue;
        }
        const std::string op = tokens[p].text;
        const Link left = tokens.previous(p);
        const Link right = tokens.next(p);
        clearOperands();
        pushOperand(tokens[left]);
        pushOperand(tokens[right]);
        applyOperator(op);
        tokens[left] = m_result;
        if (right == group.end)
            group.end = left;
        tokens.erase(p);
        tokens.erase(right);
        group.length -= 2;
        p = tokens.next(left);
        span = span >= 2 ? span - 2 : 0;
    }
}

void ExpressionEvaluator::finishGroup(TokenChain& tokens, const TokenGroup& group) {
    if (isOperator(tokens[group.start], "(")) {
        // An opening bracket with nothing after it is its own group's end: remove it once.
        tokens.erase(group.end);
        if (group.end != group.start)
            tokens.erase(group.start);
    } else if (tokens[group.start].kind == TokenKind::Call) {
        clearOperands();
        bool last = group.end == group.start;
        while (!last) {
            const Link argument = tokens.next(group.start);
            last = argument == group.end;
            if (tokens[argument].kind != TokenKind::Operator)
                pushOperand(tokens[argument]);
            tokens.erase(argument);
        }
        applyOperator(tokens[group.start].text);
        tokens[group.start] = m_result;
    }
}

} // namespace ql
