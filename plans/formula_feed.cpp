/*
 * Feeds formulas to numbered search workers. The list feed serves a fixed list indexed by
 * sequence, while the random feed gives each worker its own generator, so workers never share
 * random state.
 */
#include "plans/formula_feed.h"

namespace ql {

// prepare must run before formula or draw; a worker index it did not cover makes at() throw
// std::out_of_range.
void RandomFormulaFeed::prepare(int workers) {
    m_sources.clear();
    m_sources.reserve(static_cast<std::size_t>(workers));
    for (int worker = 0; worker < workers; ++worker)
        m_sources.push_back(
            {RandomFormulaSource(m_tick, makeDefaultGenerator(static_cast<std::uint32_t>(worker)))});
}

std::optional<std::string> RandomFormulaFeed::formula(std::uint64_t, int worker) {
    return m_sources.at(static_cast<std::size_t>(worker)).source.randomFormula();
}

bool FormulaFeed::draw(std::uint64_t sequence, int worker, DrawnFormula& into) {
    std::optional<std::string> text = formula(sequence, worker);
    if (!text)
        return false;
    into.text = std::move(*text);
    // Text taken from formula() arrives unshaped; the random feed's override below fills the whole
    // DrawnFormula itself.
    into.shaped = false;
    return true;
}

bool RandomFormulaFeed::draw(std::uint64_t, int worker, DrawnFormula& into) {
    m_sources.at(static_cast<std::size_t>(worker)).source.randomFormula(into);
    return true;
}

std::optional<std::string> FormulaListFeed::formula(std::uint64_t sequence, int) {
    // A sequence past the end of the list returns nullopt, which is how draw tells the caller the
    // feed is exhausted.
    if (sequence >= m_formulas.size())
        return std::nullopt;
    return m_formulas[static_cast<std::size_t>(sequence)];
}

} // namespace ql
