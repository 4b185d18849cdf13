#pragma once
// ExpressionEvaluator: turns an expression text into a result text. Values are texts at every
// step; arithmetic reads its operands as numbers and writes the result back as text, comparisons
// and logic give "1" or "0". Failures never throw: the evaluator keeps an error text and the
// result is "". Texts are UTF-8 and are examined byte by byte.

#include "formula/token.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

class TokenChain;
struct TokenGroup;

inline constexpr std::string_view kExpressionError = "#967,表达式错误";
inline constexpr std::string_view kOperandOutOfRange = "#326,参数号越界";

class ExpressionEvaluator {
  public:
    // Allocates the four fields empty, then runs init.
    ExpressionEvaluator();
    virtual ~ExpressionEvaluator();
    ExpressionEvaluator& operator=(const ExpressionEvaluator&) = delete;

    // The table of operations, in its fixed order.
    virtual void destroy();
    virtual std::unique_ptr<ExpressionEvaluator> clone() const;
    virtual std::string operand(std::int32_t n);
    virtual std::int32_t operandCount() const;
    virtual void setResult(std::string_view text);
    // Extension point for names, calls and a top-level "="; receives the lower-cased name with
    // the arguments as operands and may answer with setResult. Here it does nothing.
    virtual void callHook(std::string_view name);
    virtual std::string evaluate(std::string_view expression);
    virtual std::string normalize(std::string_view expression);
    virtual std::string errorMessage(std::string_view text, bool replace);
    virtual std::string dumpTokens(const TokenList& tokens) const;
    virtual std::string prepare(std::string_view text, bool formatAfter);
    virtual std::string format(std::string_view expression);
    virtual bool isNotPlainNumber(std::string_view text) const;
    virtual void tokenize(std::string_view expression, TokenList& tokens);
    virtual std::string evaluateTokens(TokenList& tokens);
    virtual std::string clearOperands();
    virtual Token pushOperand(const Token& token);
    virtual void applyOperator(std::string_view op);

    // Sets plusToken to the operator "+" and the kind of result to Value.
    void init();

  protected:
    // clone copies every field.
    ExpressionEvaluator(const ExpressionEvaluator&) = default;

    // Whether prepare gives the text back unchanged (plain ASCII without blanks, tabs and quotes).
    static bool preparesUnchanged(std::string_view text);
    // The tokenizer over a prepared text. With drawLettersAsDigits the letters A..E (a..e) are
    // taken for the digits a draw puts in their place, so the tokens get the kinds they have
    // for every draw while keeping the letters in their texts.
    void cutTokens(std::string_view source, TokenList& tokens, bool drawLettersAsDigits) const;

  private:
    // The steps of one round of evaluateTokens over its group; they keep the group's end on the
    // token that stands at its position.
    void replaceNames(TokenChain& tokens, TokenGroup& group);
    void foldMinus(TokenChain& tokens, TokenGroup& group);
    void applyNot(TokenChain& tokens, TokenGroup& group);
    void applyBinaryPass(TokenChain& tokens, TokenGroup& group, int pass);
    void finishGroup(TokenChain& tokens, const TokenGroup& group);

    Token m_plusToken;       // copies stand in front of a negated value when a binary minus is folded
    std::string m_errorText; // "" while no error is pending
    TokenList m_operands;    // arguments of the operation being applied
    Token m_result;          // an operation's answer
};

} // namespace ql
