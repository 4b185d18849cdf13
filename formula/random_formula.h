#pragma once
// Random formulas for the formula search: 1 to 5 groups, each a run of 2..5 symbols, one of
// + - * / and another run of 2..5 symbols, written one after another.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ql {

// The seeded pseudo-random generator the formulas are drawn from.
class SeededGenerator {
  public:
    virtual ~SeededGenerator() = default;
    virtual void seed(std::uint32_t value) = 0;
    virtual std::uint32_t next() = 0; // the next non-negative output
};

// The default generator: SplitMix64, upper 32 bits of each output. Generators of different
// streams give different outputs for the same seed, so sources that reseed from the same clock
// (one per search worker) do not draw the same formulas.
std::unique_ptr<SeededGenerator> makeDefaultGenerator(std::uint32_t stream = 0);

// Milliseconds of a monotonic clock, wrapping like an uptime counter.
std::uint32_t monotonicMilliseconds();

// Holds the running reseed offset; one source belongs to one thread at a time.
class RandomFormulaSource {
  public:
    using TickSource = std::function<std::uint32_t()>;

    RandomFormulaSource();
    RandomFormulaSource(TickSource tick, std::unique_ptr<SeededGenerator> generator);

    std::string randomFormula();

    // Seeds from tick + offset; the offset then grows by 100 plus the low 8 bits of
    // (tick + offset), so reseeds within one millisecond give different seeds.
    void reseed();
    // a + (r mod (b - a + 1)) for the generator's next output r; needs a <= b.
    int randomInteger(int a, int b);
    std::uint32_t offset() const { return m_offset; }

  private:
    void appendSymbols(std::string& formula, int count);

    TickSource m_tick;
    std::unique_ptr<SeededGenerator> m_generator;
    std::uint32_t m_offset = 0;
};

// A random formula from this thread's own default source.
std::string randomFormula();

} // namespace ql
