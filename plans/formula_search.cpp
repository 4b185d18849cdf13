#include "plans/formula_search.h"

#include "plans/formula_verify.h"
#include "plans/found_row_merge.h"
#include "plans/holdout.h"

#include <algorithm>
#include <exception>
#include <mutex>

namespace ql {

namespace {

// The most threads a search runs, however many workers it has: more threads than this on the
// machine's cores only take turns, and a stop waits until each has had its turn.
int searchThreadCount(int workers) {
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    return std::min(workers, 4 * cores);
}

// One thread of a search: the formulas of its workers (worker numbers first, first + step, …, each
// drawing its own formulas from the feed) in turn, its evaluator state and its copy of the plan
// type's rule.
class SearchWorker {
  public:
    SearchWorker(SearchHost& host, const SearchRequest& request, FormulaFeed& feed, FoundRowMerge& merge,
                 std::atomic<std::uint64_t>& sequence, const std::atomic<bool>& failed, int first, int step,
                 int workers)
        : m_host(host), m_request(request), m_feed(feed), m_merge(merge), m_sequence(sequence),
          m_failed(failed), m_first(first), m_step(step), m_workers(workers), m_number(first),
          m_rule(request.planType, {}) {}

    // Tests formulas until `stop`, the failure of another worker, the settings or the list end it;
    // counts them in `tested`, also when it throws.
    void run(const std::atomic<bool>& stop, std::uint64_t& tested) {
        // Counted here and stored once: the workers' counts stand side by side in memory.
        std::uint64_t count = 0;
        try {
            testFormulas(stop, count);
        } catch (...) {
            tested = count;
            throw;
        }
        tested = count;
    }

  private:
    void testFormulas(const std::atomic<bool>& stop, std::uint64_t& tested) {
        static const std::vector<GridRow> kNoRows;
        while (!stop.load(std::memory_order_relaxed) && !m_failed.load(std::memory_order_relaxed) &&
               !m_merge.limitReached()) {
            m_host.refreshSettings(m_settings, m_settingsSeen);
            const SearchSettings& settings = m_settings;
            if (!settings.running)
                break;
            if (m_nextSequence == m_endSequence) {
                hand(m_outcomes);
                // Holding nothing untested, this worker may wait for one far behind it.
                if (!m_merge.waitForRoom(stop, m_failed))
                    break;
                m_nextSequence = m_sequence.fetch_add(kSequenceRun, std::memory_order_relaxed);
                m_endSequence = m_nextSequence + kSequenceRun;
            }
            const std::uint64_t sequence = m_nextSequence++;
            const bool drawn = m_feed.draw(sequence, m_number, m_formula);
            m_number = m_number + m_step < m_workers ? m_number + m_step : m_first;
            if (!drawn) {
                m_outcomes.push_back({sequence, std::nullopt, std::nullopt});
                break;
            }
            m_host.formulaTested(m_formula.text);
            const std::vector<GridRow>& rows = settings.rows ? *settings.rows : kNoRows;
            if (settings.pairText != m_pairText || settings.rows != m_rows || !m_rowTestsReady) {
                m_pairText = settings.pairText;
                m_rows = settings.rows; // kept, so the address cannot be reused by another grid
                m_rule = FamilyRule(m_request.planType, m_pairText);
                m_rowTests = digitHitTests(rows, m_rule);
                m_rowTestsReady = true;
                if (m_blocks && m_blocks->rows().data() != rows.data())
                    m_blocks.reset(); // laid out for another grid
            }
            std::optional<FoundRow> row;
            if (m_request.path == FormulaPath::Block) {
                if (!m_blocks)
                    m_blocks.emplace(rows);
                m_blocks->formula().assign(m_formula);
                const Verification verification =
                    verifyFormula(*m_blocks, settings.startItem, m_rule, settings.codeCount,
                                  settings.periodLength, settings.threshold, m_rowTests);
                if (reachesThreshold(verification, settings.threshold)) {
                    row = foundRow(m_formula.text, verification); // its text copied for a listed row only
                    if (settings.holdoutDraws > 0)
                        addHoldout(*row, PreparedFormula(row->formula), rows, settings);
                }
            } else {
                const PreparedFormula prepared(m_formula.text, m_request.path);
                const Verification verification =
                    verifyFormula(rows, settings.startItem, m_rule, prepared, settings.codeCount,
                                  settings.periodLength, settings.threshold, m_rowTests);
                if (reachesThreshold(verification, settings.threshold)) {
                    row = foundRow(prepared.text(), verification);
                    addHoldout(*row, prepared, rows, settings);
                }
            }
            m_outcomes.push_back({sequence, std::move(row), settings.listLimit});
            ++tested;
            // Under a row limit the search ends right after the row that reaches it, so each
            // outcome goes out at once.
            if (settings.listLimit)
                hand(m_outcomes);
        }
        // The formulas of the run this worker did not come to: they list nothing, and the rows
        // of later ones (other workers') need not wait for them.
        for (; m_nextSequence < m_endSequence; ++m_nextSequence)
            m_outcomes.push_back({m_nextSequence, std::nullopt, std::nullopt});
        hand(m_outcomes);
    }

    // A worker takes this many consecutive formulas of the sequence at a time and hands their
    // outcomes to the merge together: one turn of the shared counter and of the merge's lock for
    // them all, which two workers would otherwise take turns at with every formula.
    static constexpr std::uint64_t kSequenceRun = 16;

    // Only the rows listed are replayed again, over the draws before the window.
    void addHoldout(FoundRow& row, const PreparedFormula& formula, std::span<const GridRow> rows,
                    const SearchSettings& settings) const {
        if (settings.holdoutDraws > 0)
            row.holdout = holdoutAccuracy(rows, settings.startItem, settings.holdoutDraws, m_rule, formula,
                                          settings.codeCount, settings.periodLength);
    }

    void hand(std::vector<FoundRowMerge::Outcome>& outcomes) {
        if (outcomes.empty())
            return;
        m_merge.finish(outcomes);
        outcomes.clear();
    }

    SearchHost& m_host;
    const SearchRequest& m_request;
    FormulaFeed& m_feed;
    FoundRowMerge& m_merge;
    std::atomic<std::uint64_t>& m_sequence;
    const std::atomic<bool>& m_failed; // another worker failed
    const int m_first;
    const int m_step;
    const int m_workers;
    int m_number; // the worker whose turn it is
    std::string m_pairText;
    std::shared_ptr<const std::vector<GridRow>> m_rows; // the grid the row tests belong to
    FamilyRule m_rule;
    // The rule's hit tests of the rows, worked out once for all the worker's formulas.
    std::vector<FamilyRule::DigitHitTest> m_rowTests;
    bool m_rowTestsReady = false;
    // The grid's rows laid out for the block path, made at the first formula on a grid.
    std::optional<BlockReplay> m_blocks;
    // The run of the sequence this worker is testing, and the outcomes it has not handed on yet.
    std::uint64_t m_nextSequence = 0;
    std::uint64_t m_endSequence = 0;
    std::vector<FoundRowMerge::Outcome> m_outcomes;
    // The formula under test, its storage kept from one to the next.
    DrawnFormula m_formula;
    // This worker's snapshot of the settings, as refreshSettings keeps it.
    SearchSettings m_settings;
    std::uint64_t m_settingsSeen = 0;
};

} // namespace

int searchWorkerCount(int threads) {
    if (threads > 0)
        return threads;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

std::uint64_t runFormulaSearch(SearchHost& host, const SearchRequest& request,
                               const std::atomic<bool>& stop) {
    const int workers = searchWorkerCount(request.threads);
    std::shared_ptr<FormulaFeed> feed = request.feed ? request.feed : std::make_shared<RandomFormulaFeed>();
    feed->prepare(workers);
    host.searchStarted();

    FoundRowMerge merge(host, request.listCap);
    // The counter the workers take runs of formulas from, apart from the flag each reads before
    // every formula: each on a cache line of its own.
    alignas(64) std::atomic<std::uint64_t> sequence{0};
    const int threads = searchThreadCount(workers);
    std::vector<std::uint64_t> tested(static_cast<std::size_t>(threads), 0);
    // A worker that fails (memory ran out, a host that threw) stops the others at their next
    // formula; the search ends as if stopped, with every row listed before, and then throws.
    alignas(64) std::atomic<bool> stopOrFailed{false};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto fail = [&] {
        const std::lock_guard lock(failureMutex);
        if (!failure)
            failure = std::current_exception();
        stopOrFailed.store(true, std::memory_order_relaxed);
        merge.wake(); // a worker waiting for this one's outcomes would wait for ever
    };
    const auto runWorker = [&](int thread) {
        try {
            SearchWorker worker(host, request, *feed, merge, sequence, stopOrFailed, thread, threads,
                                workers);
            worker.run(stop, tested[static_cast<std::size_t>(thread)]);
        } catch (...) {
            fail();
        }
    };
    {
        std::vector<std::jthread> helpers;
        try {
            for (int thread = 1; thread < threads; ++thread)
                helpers.emplace_back(runWorker, thread);
        } catch (...) {
            fail(); // a thread that could not start: the helpers started end at once
        }
        runWorker(0);
    }
    std::uint64_t total = 0;
    for (const std::uint64_t count : tested)
        total += count;
    host.searchEnded(total);
    if (failure)
        std::rethrow_exception(failure);
    return total;
}

FormulaSearch::~FormulaSearch() {
    stop();
    wait();
}

void FormulaSearch::start(std::shared_ptr<SearchHost> host, SearchRequest request) {
    stop();
    auto stopFlag = std::make_shared<std::atomic<bool>>(false);
    auto doneFlag = std::make_shared<std::atomic<bool>>(false);
    // The new search inherits the old thread and joins it first, so the old search's last rows
    // reach the host before the new one empties the list.
    m_thread = std::thread([previous = std::move(m_thread), host = std::move(host),
                            request = std::move(request), stopFlag, doneFlag]() mutable {
        if (previous.joinable())
            previous.join();
        runFormulaSearch(*host, request, *stopFlag);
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
