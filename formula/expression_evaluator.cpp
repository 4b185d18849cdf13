/*
 * The basic operations of the evaluator: the operand list that applyOperator reads, the pending
 * error text, a token listing and a plain-number test. evaluate tokenizes and hands the tokens to
 * evaluateTokens, and normalize runs prepare with formatting after it. An operation runs as
 * clearOperands, one pushOperand per argument, then applyOperator, and its answer is read from
 * m_result.
 */
#include "formula/expression_evaluator.h"

#include "base/ascii_digit.h"

#include <algorithm>

namespace ql {

ExpressionEvaluator::ExpressionEvaluator() {
    init();
}

ExpressionEvaluator::~ExpressionEvaluator() = default;

void ExpressionEvaluator::init() {
    m_plusToken = Token{TokenKind::Operator, "+"};
    m_result.kind = TokenKind::Value;
}

// Empties all four fields, including the plus token and result kind that init set.
void ExpressionEvaluator::destroy() {
    m_plusToken = Token{};
    m_errorText.clear();
    m_operands.clear();
    m_result = Token{};
}

std::unique_ptr<ExpressionEvaluator> ExpressionEvaluator::clone() const {
    return std::unique_ptr<ExpressionEvaluator>(new ExpressionEvaluator(*this));
}

std::string ExpressionEvaluator::operand(std::int32_t n) {
    // With two operands pushed, both operand(0) and operand(3) give "" and set kOperandOutOfRange;
    // evaluateTokens returns "" at the start of its next round.
    if (n < 1 || n > operandCount()) {
        m_errorText = kOperandOutOfRange;
        return {};
    }
    return m_operands[static_cast<std::size_t>(n - 1)].text;
}

std::int32_t ExpressionEvaluator::operandCount() const {
    return static_cast<std::int32_t>(m_operands.size());
}

void ExpressionEvaluator::setResult(std::string_view text) {
    m_result.text = text;
}

void ExpressionEvaluator::callHook(std::string_view) {}

std::string ExpressionEvaluator::evaluate(std::string_view expression) {
    TokenList tokens;
    tokenize(expression, tokens);
    return evaluateTokens(tokens);
}

std::string ExpressionEvaluator::normalize(std::string_view expression) {
    return prepare(expression, true);
}

// errorMessage("", false) only reads the pending text.
std::string ExpressionEvaluator::errorMessage(std::string_view text, bool replace) {
    if (replace)
        m_errorText = text;
    return m_errorText;
}

std::string ExpressionEvaluator::dumpTokens(const TokenList& tokens) const {
    std::string listing;
    for (std::size_t n = 0; n < tokens.size(); ++n) {
        listing += '[';
        listing += std::to_string(n + 1);
        listing += ']';
        listing += std::to_string(static_cast<int>(tokens[n].kind));
        listing += "= ";
        listing += tokens[n].text;
        listing += "   ";
    }
    return listing;
}

bool ExpressionEvaluator::isNotPlainNumber(std::string_view text) const {
    // "12" and "3.5" pass; "", ".5", "5." and "1a" do not, and "1.2.3" passes because dots are not
    // counted.
    if (text.empty() || text.front() == '.' || text.back() == '.')
        return true;
    return !std::all_of(text.begin(), text.end(), [](char c) { return c == '.' || isDigit(c); });
}

std::string ExpressionEvaluator::clearOperands() {
    m_operands.clear();
    // Also empties the result text, so an operation that sets nothing leaves "".
    m_result.text.clear();
    return {};
}

Token ExpressionEvaluator::pushOperand(const Token& token) {
    m_operands.push_back(token);
    return m_operands.back();
}

} // namespace ql
