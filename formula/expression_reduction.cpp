// evaluateTokens: the token list is reduced in place, one bracket group per round, innermost
// group first, one operator level after another. Positions are 1-based as in the rounds' rules.

#include "formula/expression_evaluator.h"

#include <array>
#include <initializer_list>

namespace ql {

namespace {

Token& at(TokenList& tokens, std::size_t position) {
    return tokens[position - 1];
}

void erase(TokenList& tokens, std::size_t position) {
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(position - 1));
}

bool isOperator(const Token& token, std::string_view spelling) {
    return token.is(TokenKind::Operator, spelling);
}

// The binary operators by level, applied in this order; one level applies left to right.
const std::array<std::initializer_list<std::string_view>, 5> kBinaryPasses = {{
    {"*", "/", "\\", "%"},
    {"+"},
    {"$"},
    {"==", "!=", "<", ">", "<=", ">=", "?="},
    {"&&", "||"},
}};

bool belongsToPass(const Token& token, std::size_t pass) {
    if (token.kind != TokenKind::Operator)
        return false;
    for (std::string_view spelling : kBinaryPasses[pass])
        if (token.text == spelling)
            return true;
    return false;
}

} // namespace

std::string ExpressionEvaluator::evaluateTokens(TokenList& tokens) {
    m_errorText.clear();
    std::size_t previousCount = 0;
    for (;;) {
        if (!m_errorText.empty())
            return {};
        // A round that removed nothing can never make progress.
        if (tokens.empty() || tokens.size() == previousCount) {
            m_errorText = kExpressionError;
            return {};
        }
        previousCount = tokens.size();

        std::size_t start = 1;
        std::size_t end = tokens.size();
        for (std::size_t k = 1; k <= tokens.size(); ++k) {
            const Token& token = at(tokens, k);
            if (token.kind == TokenKind::Call || isOperator(token, "(")) {
                start = k;
            } else if (isOperator(token, ")")) {
                end = k;
                break;
            }
        }

        replaceNames(tokens, start, end);
        if (end == 1)
            return at(tokens, 1).text;
        if (end == 3 && isOperator(at(tokens, 2), "=")) {
            clearOperands();
            pushOperand(at(tokens, 1));
            pushOperand(at(tokens, 3));
            applyOperator("=");
            return m_result.text;
        }
        foldMinus(tokens, start, end);
        applyNot(tokens, start, end);
        for (std::size_t pass = 0; pass < kBinaryPasses.size(); ++pass)
            applyBinaryPass(tokens, start, end, static_cast<int>(pass));
        finishGroup(tokens, start, end);
    }
}

void ExpressionEvaluator::replaceNames(TokenList& tokens, std::size_t start, std::size_t end) {
    for (std::size_t k = start; k <= end; ++k) {
        if (at(tokens, k).kind != TokenKind::Name)
            continue;
        clearOperands();
        applyOperator(at(tokens, k).text);
        at(tokens, k) = m_result;
    }
}

void ExpressionEvaluator::foldMinus(TokenList& tokens, std::size_t start, std::size_t& end) {
    std::size_t k = start;
    while (k < end) {
        if (!isOperator(at(tokens, k), "-") || at(tokens, k + 1).kind != TokenKind::Value) {
            ++k;
            continue;
        }
        clearOperands();
        pushOperand(at(tokens, k + 1));
        applyOperator("!-");
        at(tokens, k) = m_result;
        erase(tokens, k + 1);
        --end;
        // A binary minus becomes the addition of the negated value.
        if (k > 1 && at(tokens, k - 1).kind == TokenKind::Value) {
            tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(k - 1), m_plusToken);
            ++end;
            k += 2;
        } else {
            ++k;
        }
    }
}

void ExpressionEvaluator::applyNot(TokenList& tokens, std::size_t start, std::size_t& end) {
    std::size_t k = start;
    while (k < end) {
        if (!isOperator(at(tokens, k), "!")) {
            ++k;
            continue;
        }
        clearOperands();
        pushOperand(at(tokens, k + 1));
        applyOperator("!");
        at(tokens, k) = m_result;
        erase(tokens, k + 1);
        --end;
    }
}

void ExpressionEvaluator::applyBinaryPass(TokenList& tokens, std::size_t start, std::size_t& end, int pass) {
    std::size_t p = start + 1;
    while (p < end) {
        if (!belongsToPass(at(tokens, p), static_cast<std::size_t>(pass))) {
            ++p;
            continue;
        }
        const std::string op = at(tokens, p).text;
        clearOperands();
        pushOperand(at(tokens, p - 1));
        pushOperand(at(tokens, p + 1));
        applyOperator(op);
        at(tokens, p - 1) = m_result;
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(p - 1),
                     tokens.begin() + static_cast<std::ptrdiff_t>(p + 1));
        end -= 2;
    }
}

void ExpressionEvaluator::finishGroup(TokenList& tokens, std::size_t start, std::size_t end) {
    if (isOperator(at(tokens, start), "(")) {
        erase(tokens, end);
        // An opening bracket with nothing after it is its own group's end: remove it once.
        if (end != start)
            erase(tokens, start);
    } else if (at(tokens, start).kind == TokenKind::Call) {
        clearOperands();
        while (end >= start + 1) {
            if (at(tokens, start + 1).kind != TokenKind::Operator)
                pushOperand(at(tokens, start + 1));
            erase(tokens, start + 1);
            --end;
        }
        applyOperator(at(tokens, start).text);
        at(tokens, start) = m_result;
    }
}

} // namespace ql
