// Tracing a formula: the text evaluator reduces the formula's tokens once, with each value's
// text replaced by a marker of its slot, and every operator it applies becomes a program step.

#include "formula/traced_program.h"

#include "formula/expression_evaluator.h"
#include "formula/formula_number_text.h"

#include "base/ascii_digit.h"

#include <cstring>
#include <optional>

namespace ql {

namespace {

// Marks a value text that stands for a program slot; formulas holding it are not compiled.
constexpr char kSlotMarker = '\x01';

bool isDrawLetter(char c) {
    return (c >= 'A' && c <= 'E') || (c >= 'a' && c <= 'e');
}

// The longest whole-number literal whose every value is exact as a double and as int64.
constexpr std::size_t kLongestWholeLiteral = 15;

// A literal's number without its letters, and for a whole one the weights its letters add.
void setLiteral(FormulaLiteral& literal, std::uint32_t slot, std::string_view pattern) {
    literal.slot = slot;
    literal.pattern = pattern;
    literal.drawDependent = false;
    literal.whole = pattern.size() <= kLongestWholeLiteral;
    literal.weights = {};
    for (const char c : pattern) {
        literal.drawDependent = literal.drawDependent || isDrawLetter(c);
        literal.whole = literal.whole && (isDigit(c) || isDrawLetter(c));
    }
    if (!literal.whole) {
        literal.number = literal.drawDependent ? 0 : readFormulaNumber(pattern);
        return;
    }
    std::int64_t constant = 0;
    std::array<std::int64_t, 5> weights{};
    std::int64_t weight = 1;
    for (auto it = pattern.rbegin(); it != pattern.rend(); ++it, weight *= 10) {
        if (isDigit(*it))
            constant += weight * (*it - '0');
        else
            weights[static_cast<std::size_t>((*it | 0x20) - 'a')] += weight;
    }
    literal.number = static_cast<double>(constant);
    for (std::size_t i = 0; i < weights.size(); ++i)
        literal.weights[i] = static_cast<double>(weights[i]);
}

// The evaluator whose operators record steps instead of computing texts.
class FormulaTrace final : public ExpressionEvaluator {
  public:
    explicit FormulaTrace(TracedProgram& program) : m_program(program) {}

    // False when the formula needs the evaluator's cleaning, which the trace cannot follow.
    bool trace(std::string_view formula) {
        if (!preparesUnchanged(formula) || formula.find(kSlotMarker) != std::string_view::npos)
            return false;
        m_program.literals.clear();
        m_program.constants.clear();
        m_program.steps.clear();
        m_program.slotCount = 0;
        TokenList tokens;
        cutTokens(formula, tokens, true);
        m_program.literals.reserve(tokens.size());
        m_program.steps.reserve(tokens.size());
        for (Token& token : tokens) {
            // Number literals and the names of calls: their texts take the draw's characters.
            // Empty values stand for omitted arguments.
            if ((token.kind == TokenKind::Value && !token.text.empty()) || token.kind == TokenKind::Call) {
                const std::uint32_t slot = newSlot();
                setLiteral(m_program.literals.emplace_back(), slot, token.text);
                token.text = marker(slot);
            } else if (token.kind == TokenKind::Value) {
                token.text = marker(constantSlot(token.text));
            }
        }
        const std::string result = evaluateTokens(tokens);
        m_program.errorText = errorMessage("", false);
        m_program.result = m_program.errorText.empty() ? slotOf(result) : constantSlot("");
        return true;
    }

    void applyOperator(std::string_view op) override {
        // Operator spellings hold no letters, so the evaluator's lower-casing changes nothing here.
        const OperatorCode code = operatorCode(op);
        if (code == OperatorCode::Hook) {
            // The hook of this system answers nothing: the result stays "".
            setResult(marker(constantSlot("")));
            return;
        }
        const bool oneOperand = code == OperatorCode::Negate || code == OperatorCode::Not;
        const std::uint32_t first = slotOf(operand(1));
        const std::uint32_t second = oneOperand ? first : slotOf(operand(2));
        const std::uint32_t target = newSlot();
        m_program.steps.push_back({code, first, second, target});
        setResult(marker(target));
    }

  private:
    std::uint32_t newSlot() { return m_program.slotCount++; }

    // The marker and the slot's four bytes: short enough to stay inside the string.
    static std::string marker(std::uint32_t slot) {
        std::string text(1 + sizeof slot, kSlotMarker);
        std::memcpy(text.data() + 1, &slot, sizeof slot);
        return text;
    }

    std::uint32_t constantSlot(const std::string& text) {
        const std::uint32_t slot = newSlot();
        m_program.constants.push_back({slot, text, readFormulaNumber(text)});
        return slot;
    }

    // The slot a token text stands for: a marked slot, or a constant (an operator's spelling).
    std::uint32_t slotOf(const std::string& text) {
        if (text.size() == 1 + sizeof(std::uint32_t) && text.front() == kSlotMarker) {
            std::uint32_t slot = 0;
            std::memcpy(&slot, text.data() + 1, sizeof slot);
            return slot;
        }
        return constantSlot(text);
    }

    TracedProgram& m_program;
};

// The operators, in order, of a formula that is nothing but runs of digits and draw letters (at
// most 15 to a run) joined by at most five single "+", "-", "*" or "/", as the search makes them;
// nullopt for any other formula. The tokenizer cuts such a formula at its operators alone, so
// its steps depend on the operators only and each run is one literal.
struct OperatorSequence {
    static constexpr std::size_t kLongest = 5;
    static constexpr char kOperators[] = "+-*/";
    std::size_t count = 0;
    std::uint32_t codes = 0; // two bits an operator, the first lowest

    // A number of its own for every sequence: below 1 + 4 + ... + 4^5 = 1,365.
    std::size_t index() const { return ((std::size_t{1} << (2 * count)) - 1) / 3 + codes; }
};

std::optional<OperatorSequence> operatorSequence(std::string_view formula) {
    OperatorSequence sequence;
    std::size_t run = 0;
    for (const char c : formula) {
        if (isDigit(c) || isDrawLetter(c)) {
            if (++run > kLongestWholeLiteral)
                return std::nullopt;
            continue;
        }
        const char* op = std::strchr(OperatorSequence::kOperators, c);
        if (c == '\0' || op == nullptr || run == 0 || sequence.count == OperatorSequence::kLongest)
            return std::nullopt;
        sequence.codes |= static_cast<std::uint32_t>(op - OperatorSequence::kOperators)
                          << (2 * sequence.count);
        ++sequence.count;
        run = 0;
    }
    if (run == 0)
        return std::nullopt;
    return sequence;
}

// Traced programs by operator sequence, with "1" for every run; a thread keeps its own.
class ShapeCache {
  public:
    const TracedProgram* find(const OperatorSequence& sequence) {
        std::optional<TracedProgram>& entry = m_programs[sequence.index()];
        if (!entry) {
            std::string representative = "1";
            for (std::size_t i = 0; i < sequence.count; ++i)
                representative.append(1, OperatorSequence::kOperators[(sequence.codes >> (2 * i)) & 3u])
                    .append(1, '1');
            TracedProgram program;
            if (FormulaTrace(program).trace(representative))
                entry = std::move(program);
        }
        return entry ? &*entry : nullptr;
    }

  private:
    std::vector<std::optional<TracedProgram>> m_programs = std::vector<std::optional<TracedProgram>>(
        OperatorSequence{OperatorSequence::kLongest + 1, 0}.index());
};

} // namespace

bool traceFormula(std::string_view formula, TracedProgram& program) {
    if (const std::optional<OperatorSequence> operators = operatorSequence(formula)) {
        thread_local ShapeCache shapes;
        const TracedProgram* shape = shapes.find(*operators);
        if (shape && shape->literals.size() == operators->count + 1) {
            // The traced steps with this formula's runs for literals, in the same order.
            program = *shape;
            std::size_t begin = 0;
            for (FormulaLiteral& literal : program.literals) {
                const std::size_t end = formula.find_first_of("+-*/", begin);
                setLiteral(literal, literal.slot, formula.substr(begin, end - begin));
                begin = end == std::string_view::npos ? formula.size() : end + 1;
            }
            return true;
        }
    }
    return FormulaTrace(program).trace(formula);
}

} // namespace ql
