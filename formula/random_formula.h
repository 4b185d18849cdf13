#pragma once
// Random formulas for the formula search: 1 to 5 groups, each a run of 2..5 symbols, one of
// + - * / and another run of 2..5 symbols, written one after another.

#include "formula/traced_program.h"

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

// A formula as a source draws it: its text and, where the source knows it, its shape as the
// search compiles it (the text is then never read again on the search's path).
struct DrawnFormula {
    std::string text; // keeps its storage from one formula to the next
    bool shaped = false;
    DrawnShape shape;
};

// Holds the running reseed offset; one source belongs to one thread at a time.
class RandomFormulaSource {
  public:
    using TickSource = std::function<std::uint32_t()>;

    RandomFormulaSource();
    RandomFormulaSource(TickSource tick, std::unique_ptr<SeededGenerator> generator);

    std::string randomFormula();
    // The same formula (the same draws of the generator) into `into`, with its shape.
    void randomFormula(DrawnFormula& into);

    // Seeds from tick + offset; the offset then grows by 100 plus the low 8 bits of
    // (tick + offset), so reseeds within one millisecond give different seeds.
    void reseed();
    // a + (r mod (b - a + 1)) for the generator's next output r; needs a <= b.
    int randomInteger(int a, int b);
    std::uint32_t offset() const { return m_offset; }

  private:
    // Appends `count` symbols to the text and, with a shape, to its last run.
    void appendSymbols(std::string& formula, int count, DrawnShape* shape);
    template <bool shaped> void draw(std::string& formula, DrawnShape* shape);

    TickSource m_tick;
    std::unique_ptr<SeededGenerator> m_generator;
    std::uint32_t m_offset = 0;
};

// A random formula from this thread's own default source.
std::string randomFormula();

} // namespace ql
