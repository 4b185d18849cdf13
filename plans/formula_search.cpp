#include "plans/formula_search.h"

#include "base/number_text.h"
#include "formula/random_formula.h"
#include "plans/plan_accuracy.h"

namespace ql {

void searchWorker(SearchControls& controls, std::string kind, const FormulaSource& nextFormula,
                  const std::atomic<bool>& stop) {
    controls.clearRows();
    while (!stop.load() && !controls.stopRequested()) {
        const SearchWindow window = controls.searchWindow();
        controls.setFormula(nextFormula());
        const Verification verification = verifyFormula(window.rows, window.startItem, kind, controls);
        if (!hasAccuracy(verification.counters))
            continue;
        const SearchCounters& c = verification.counters;
        const float accuracy = accuracyPercent(c.hits, c.misses);
        if (!atLeast(static_cast<double>(accuracy), controls.threshold()))
            continue;
        controls.insertRow(foundRow(controls.formula(), verification));
        if (const std::optional<double> limit = controls.listLimit();
            limit && atLeast(static_cast<double>(controls.listRowCount()) - *limit, 0))
            controls.endSearch();
    }
}

FormulaSearch::~FormulaSearch() {
    stop();
    wait();
}

void FormulaSearch::start(std::shared_ptr<SearchControls> controls, std::string kind, FormulaSource source) {
    stop();
    if (!source)
        source = [] { return randomFormula(); };
    auto stopFlag = std::make_shared<std::atomic<bool>>(false);
    auto doneFlag = std::make_shared<std::atomic<bool>>(false);
    // The new worker inherits the old thread and joins it first, so the old one's last listing
    // lands before the new one clears the list.
    m_thread =
        std::thread([previous = std::move(m_thread), controls = std::move(controls), kind = std::move(kind),
                     source = std::move(source), stopFlag, doneFlag]() mutable {
            if (previous.joinable())
                previous.join();
            searchWorker(*controls, std::move(kind), source, *stopFlag);
            doneFlag->store(true);
        });
    m_stop = std::move(stopFlag);
    m_done = std::move(doneFlag);
}

void FormulaSearch::stop() {
    if (m_stop)
        m_stop->store(true);
}

bool FormulaSearch::running() const {
    return m_done && !m_done->load();
}

void FormulaSearch::wait() {
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace ql
