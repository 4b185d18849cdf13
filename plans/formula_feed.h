#pragma once
// Where the formulas of a search come from: random formulas, one generator per worker, or a
// given list tested once each.

#include "formula/random_formula.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ql {

class FormulaFeed {
  public:
    virtual ~FormulaFeed() = default;
    // Called once before a search with its number of workers.
    virtual void prepare(int /*workers*/) {}
    // The formula at place `sequence` of the search (0, 1, 2 … in the order the workers ask),
    // for worker `worker` (0 .. workers − 1); nullopt when the feed is used up. Workers ask at
    // the same time, each with its own worker number.
    virtual std::optional<std::string> formula(std::uint64_t sequence, int worker) = 0;
    // The same formula into `into`, with its shape where the feed draws it: false when the feed
    // is used up. What a search worker calls; by default from formula().
    virtual bool draw(std::uint64_t sequence, int worker, DrawnFormula& into);
};

// Endless random formulas; each worker draws from its own source and generator stream.
class RandomFormulaFeed final : public FormulaFeed {
  public:
    RandomFormulaFeed() = default;
    // For a reproducible feed: every worker's source reads this tick.
    explicit RandomFormulaFeed(RandomFormulaSource::TickSource tick) : m_tick(std::move(tick)) {}

    void prepare(int workers) override;
    std::optional<std::string> formula(std::uint64_t sequence, int worker) override;
    bool draw(std::uint64_t sequence, int worker, DrawnFormula& into) override;

  private:
    // Each worker's source on cache lines of its own: its reseed offset changes a dozen times a
    // formula, and sources side by side would make the workers take the line from each other.
    struct alignas(64) WorkerSource {
        RandomFormulaSource source;
    };
    RandomFormulaSource::TickSource m_tick = monotonicMilliseconds;
    std::vector<WorkerSource> m_sources;
};

// The given formulas, each once, in their order.
class FormulaListFeed final : public FormulaFeed {
  public:
    explicit FormulaListFeed(std::vector<std::string> formulas) : m_formulas(std::move(formulas)) {}
    std::optional<std::string> formula(std::uint64_t sequence, int worker) override;

  private:
    std::vector<std::string> m_formulas;
};

} // namespace ql
