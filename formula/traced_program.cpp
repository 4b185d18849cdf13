// Tracing a formula: the text evaluator reduces the formula's tokens once, with each value's
// text replaced by a marker of its slot, and every operator it applies becomes a program step.

#include "formula/traced_program.h"

#include "formula/expression_evaluator.h"
#include "formula/formula_number_text.h"

#include "base/ascii_digit.h"

#include <cstring>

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
    bool whole = pattern.size() <= kLongestWholeLiteral;
    bool drawDependent = false;
    for (const char c : pattern) {
        drawDependent = drawDependent || isDrawLetter(c);
        whole = whole && (isDigit(c) || isDrawLetter(c));
    }
    literal.pattern = pattern;
    if (whole) {
        const WholeRun run = wholeRun(pattern);
        literal.whole = true;
        literal.drawDependent = run.drawDependent;
        literal.number = run.number;
        literal.weights = run.weights;
        return;
    }
    literal.drawDependent = drawDependent;
    literal.whole = false;
    literal.weights = {};
    literal.number = drawDependent ? 0 : readFormulaNumber(pattern);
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
// most 15 to a run) joined by at most five single "+", "-", "*" or "/", as the search makes them.
// The tokenizer cuts such a formula at its operators alone, so its steps depend on the operators
// only and each run is one literal.
struct OperatorSequence {
    static constexpr std::size_t kLongest = 5;
    static constexpr char kOperators[] = "+-*/";
    std::size_t count = 0;
    std::uint32_t codes = 0; // two bits an operator, the first lowest

    // A number of its own for every sequence: below 1 + 4 + ... + 4^5 = 1,365.
    std::size_t index() const { return ((std::size_t{1} << (2 * count)) - 1) / 3 + codes; }
};

// What a character is to the search's shape, looked up once per character: a search formula's
// characters come at random, so branching on their kinds would mostly guess wrong.
struct ShapeCharacter {
    std::uint8_t kind;     // kDigit, kLetter, kOperator or kOther
    std::uint8_t value;    // the digit, the letter (0 for A) or the operator (its index in kOperators)
    std::uint8_t digit;    // the digit, 0 for anything else
    std::uint8_t isLetter; // 1 for a letter, 0 for anything else
};
constexpr std::uint8_t kDigit = 0, kLetter = 1, kOperator = 2, kOther = 3;
constexpr std::array<ShapeCharacter, 256> kShapeCharacters = [] {
    std::array<ShapeCharacter, 256> table{};
    for (ShapeCharacter& entry : table)
        entry = {kOther, 0, 0, 0};
    for (int d = 0; d < 10; ++d) {
        const auto digit = static_cast<std::uint8_t>(d);
        table[static_cast<std::size_t>('0' + d)] = {kDigit, digit, digit, 0};
    }
    for (int l = 0; l < 5; ++l) {
        const auto letter = static_cast<std::uint8_t>(l);
        table[static_cast<std::size_t>('A' + l)] = {kLetter, letter, 0, 1};
        table[static_cast<std::size_t>('a' + l)] = {kLetter, letter, 0, 1};
    }
    for (std::uint8_t i = 0; i < 4; ++i)
        table[static_cast<unsigned char>(OperatorSequence::kOperators[i])] = {kOperator, i, 0, 0};
    return table;
}();

// 10^0 .. 10^14, the places of a run's characters.
constexpr std::array<std::int64_t, 15> kPlaces = [] {
    std::array<std::int64_t, 15> places{};
    std::int64_t place = 1;
    for (std::int64_t& entry : places) {
        entry = place;
        place *= 10;
    }
    return places;
}();

// The operators of a formula of the search's shape and its runs as whole numbers, in one pass:
// a run's digits grow its number a place at every character and its letters are noted with
// their positions, without a branch on a character's kind. nullopt for any other formula.
std::optional<OperatorSequence> readSearchShape(std::string_view formula, SearchShape& shape) {
    OperatorSequence sequence;
    std::size_t runStart = 0;
    std::int64_t number = 0;
    // The letters of the run and where they stand.
    std::array<std::uint8_t, kLongestWholeLiteral + 1> letters;
    std::array<std::uint8_t, kLongestWholeLiteral + 1> positions;
    std::size_t letterCount = 0;
    const auto finishRun = [&](std::size_t end) {
        WholeRun& whole = shape.runs[sequence.count];
        std::array<std::int64_t, 5> weights{};
        for (std::size_t i = 0; i < letterCount; ++i)
            weights[letters[i]] += kPlaces[end - 1 - positions[i]];
        whole.number = static_cast<double>(number);
        for (std::size_t l = 0; l < 5; ++l)
            whole.weights[l] = static_cast<double>(weights[l]);
        whole.drawDependent = letterCount != 0;
        shape.lengths[sequence.count] = static_cast<std::uint8_t>(end - runStart);
        number = 0;
        letterCount = 0;
    };
    for (std::size_t i = 0; i < formula.size(); ++i) {
        const ShapeCharacter c = kShapeCharacters[static_cast<unsigned char>(formula[i])];
        if (c.kind <= kLetter) {
            if (i - runStart >= kLongestWholeLiteral)
                return std::nullopt;
            number = number * 10 + c.digit;
            letters[letterCount] = c.value;
            positions[letterCount] = static_cast<std::uint8_t>(i);
            letterCount += c.isLetter;
            continue;
        }
        if (c.kind != kOperator || i == runStart || sequence.count == OperatorSequence::kLongest)
            return std::nullopt;
        finishRun(i);
        sequence.codes |= static_cast<std::uint32_t>(c.value) << (2 * sequence.count);
        ++sequence.count;
        runStart = i + 1;
    }
    if (formula.size() == runStart)
        return std::nullopt;
    finishRun(formula.size());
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

WholeRun wholeRun(std::string_view run) {
    SearchShape shape;
    if (run.empty() || !readSearchShape(run, shape))
        return {};
    return shape.runs[0];
}

namespace {

// The shape with the steps traced for its operators.
std::optional<SearchShape> withSteps(std::string_view formula, SearchShape& shape,
                                     const OperatorSequence& operators) {
    thread_local ShapeCache shapes;
    shape.steps = shapes.find(operators);
    // The tokenizer cut the representative at its operators alone: literal i is run i.
    if (!shape.steps || shape.steps->literals.size() != operators.count + 1)
        return std::nullopt;
    shape.text = formula;
    return shape;
}

} // namespace

std::optional<SearchShape> searchShape(std::string_view formula) {
    SearchShape shape;
    const std::optional<OperatorSequence> operators = readSearchShape(formula, shape);
    if (!operators)
        return std::nullopt;
    return withSteps(formula, shape, *operators);
}

std::optional<SearchShape> searchShape(std::string_view formula, const DrawnShape& drawn) {
    if (drawn.operators > OperatorSequence::kLongest)
        return std::nullopt;
    SearchShape shape;
    shape.runs = drawn.runs;
    shape.lengths = drawn.lengths;
    return withSteps(formula, shape, OperatorSequence{drawn.operators, drawn.operatorCodes});
}

bool traceFormula(std::string_view formula, TracedProgram& program) {
    if (const std::optional<SearchShape> shape = searchShape(formula)) {
        // The traced steps with this formula's runs for literals, in the same order.
        program = *shape->steps;
        std::size_t begin = 0;
        for (std::size_t i = 0; i < program.literals.size(); ++i) {
            FormulaLiteral& literal = program.literals[i];
            literal.pattern = formula.substr(begin, shape->lengths[i]);
            literal.whole = true;
            literal.drawDependent = shape->runs[i].drawDependent;
            literal.number = shape->runs[i].number;
            literal.weights = shape->runs[i].weights;
            begin += shape->lengths[i] + 1;
        }
        return true;
    }
    return FormulaTrace(program).trace(formula);
}

} // namespace ql
