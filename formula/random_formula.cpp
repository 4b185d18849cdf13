#include "formula/random_formula.h"

#include <array>
#include <ctime>
#include <string_view>

namespace ql {

namespace {

// Letters carry 5 of the 15 entries, so a symbol is a letter with probability 1/3.
constexpr std::array<char, 15> kSymbols = {'1', 'A', '2', 'B', '3', 'C', '4', 'D',
                                           '5', 'E', '6', '7', '8', '9', '0'};
constexpr std::array<char, 4> kOperators = {'+', '-', '*', '/'};

// SplitMix64: seeding is one assignment, which matters because every few draws reseed, and
// its mixing spreads seeds that lie only a few hundred apart. Its state changes at every draw, so
// it takes a cache line of its own: the generators of a search's workers are made one after
// another and would otherwise share one.
class alignas(64) SplitMixGenerator final : public SeededGenerator {
  public:
    explicit SplitMixGenerator(std::uint32_t stream) : m_stream(static_cast<std::uint64_t>(stream) << 32) {}
    void seed(std::uint32_t value) override { m_state = m_stream | value; }
    std::uint32_t next() override {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    }

  private:
    std::uint64_t m_stream;
    std::uint64_t m_state = 0;
};

} // namespace

std::unique_ptr<SeededGenerator> makeDefaultGenerator(std::uint32_t stream) {
    return std::make_unique<SplitMixGenerator>(stream);
}

std::uint32_t monotonicMilliseconds() {
    // The coarse clock: a reseed reads it about a dozen times a formula, a search a million
    // formulas a second, and a tick of a few milliseconds is all a seed needs (an uptime counter
    // of the same kind moves in steps of ten or more).
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000);
}

RandomFormulaSource::RandomFormulaSource()
    : RandomFormulaSource(monotonicMilliseconds, makeDefaultGenerator()) {}

RandomFormulaSource::RandomFormulaSource(TickSource tick, std::unique_ptr<SeededGenerator> generator)
    : m_tick(std::move(tick)), m_generator(std::move(generator)) {}

void RandomFormulaSource::reseed() {
    // Unsigned arithmetic wraps like the tick counter itself.
    const std::uint32_t sum = m_tick() + m_offset;
    m_generator->seed(sum);
    m_offset += 100 + (sum & 0xFFu);
}

int RandomFormulaSource::randomInteger(int a, int b) {
    const auto span = static_cast<std::uint32_t>(b - a + 1);
    return a + static_cast<int>(m_generator->next() % span);
}

namespace {

// What each symbol adds to a run: its digit (0 for a letter) and, for a letter, its weight.
struct SymbolValue {
    std::int64_t digit;
    std::array<std::int64_t, 5> letter;
};
constexpr std::array<SymbolValue, kSymbols.size()> kSymbolValues = [] {
    std::array<SymbolValue, kSymbols.size()> values{};
    for (std::size_t i = 0; i < kSymbols.size(); ++i) {
        const char symbol = kSymbols[i];
        if (symbol >= 'A' && symbol <= 'E')
            values[i].letter[static_cast<std::size_t>(symbol - 'A')] = 1;
        else
            values[i].digit = symbol - '0';
    }
    return values;
}();

} // namespace

void RandomFormulaSource::appendSymbols(std::string& formula, int count, DrawnShape* shape) {
    // The run grows a place at each symbol: its number and every letter's weight move up one.
    std::int64_t number = 0;
    std::array<std::int64_t, 5> weights{};
    WholeRun* run = shape ? &shape->runs[shape->operators] : nullptr;
    if (run) {
        number = static_cast<std::int64_t>(run->number);
        for (std::size_t l = 0; l < 5; ++l)
            weights[l] = static_cast<std::int64_t>(run->weights[l]);
    }
    for (int i = 0; i < count; ++i) {
        const auto index = static_cast<std::size_t>(randomInteger(1, 15) - 1);
        formula += kSymbols[index];
        if (run) {
            const SymbolValue& value = kSymbolValues[index];
            number = number * 10 + value.digit;
            for (std::size_t l = 0; l < 5; ++l)
                weights[l] = weights[l] * 10 + value.letter[l];
        }
    }
    if (run) {
        run->number = static_cast<double>(number);
        bool letters = false;
        for (std::size_t l = 0; l < 5; ++l) {
            run->weights[l] = static_cast<double>(weights[l]);
            letters |= weights[l] != 0;
        }
        run->drawDependent = letters;
        shape->lengths[shape->operators] =
            static_cast<std::uint8_t>(shape->lengths[shape->operators] + count);
    }
}

template <bool shaped> void RandomFormulaSource::draw(std::string& formula, DrawnShape* shape) {
    formula.clear();
    formula.reserve(55); // the longest formula: one allocation
    reseed();
    const int groups = randomInteger(1, 5);
    for (int group = 0; group < groups; ++group) {
        reseed();
        appendSymbols(formula, randomInteger(2, 5), shape);
        // The operator run: an operator and the symbols after it.
        reseed();
        const auto op = static_cast<std::size_t>(randomInteger(1, 4) - 1);
        formula += kOperators[op];
        if (shaped) {
            shape->operatorCodes |= static_cast<std::uint32_t>(op) << (2 * shape->operators);
            ++shape->operators;
        }
        reseed();
        appendSymbols(formula, randomInteger(2, 5), shape);
    }
}

std::string RandomFormulaSource::randomFormula() {
    std::string formula;
    draw<false>(formula, nullptr);
    return formula;
}

void RandomFormulaSource::randomFormula(DrawnFormula& into) {
    into.shape = DrawnShape{};
    into.shaped = true;
    draw<true>(into.text, &into.shape);
}

std::string randomFormula() {
    thread_local RandomFormulaSource source;
    return source.randomFormula();
}

} // namespace ql
