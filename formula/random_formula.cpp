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
// its mixing spreads seeds that lie only a few hundred apart.
class SplitMixGenerator final : public SeededGenerator {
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

void RandomFormulaSource::appendSymbols(std::string& formula, int count) {
    for (int i = 0; i < count; ++i)
        formula += kSymbols[static_cast<std::size_t>(randomInteger(1, 15) - 1)];
}

std::string RandomFormulaSource::randomFormula() {
    std::string formula;
    formula.reserve(55); // the longest formula: one allocation
    reseed();
    const int groups = randomInteger(1, 5);
    for (int group = 0; group < groups; ++group) {
        reseed();
        appendSymbols(formula, randomInteger(2, 5));
        // The operator run: an operator and the symbols after it.
        reseed();
        formula += kOperators[static_cast<std::size_t>(randomInteger(1, 4) - 1)];
        reseed();
        appendSymbols(formula, randomInteger(2, 5));
    }
    return formula;
}

std::string randomFormula() {
    thread_local RandomFormulaSource source;
    return source.randomFormula();
}

} // namespace ql
