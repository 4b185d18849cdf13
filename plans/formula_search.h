#pragma once
// The formula search: workers (one per core unless told otherwise) try formulas one after another
// over a snapshot of the recent draws and list each whose accuracy reaches the threshold. The
// window and qingluan-engine both run their searches through FormulaSearch.

#include "draw/draw_history.h"
#include "formula/prepared_formula.h"
#include "plans/formula_feed.h"
#include "plans/search_host.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ql {

struct SearchRequest {
    std::string planType; // the caption of `公式类标签`, read once per search
    int threads = 0;      // workers; 0 means one per core
    FormulaPath path = FormulaPath::Block;
    std::shared_ptr<FormulaFeed> feed; // nullptr: random formulas
    // The most rows the search lists before it ends by itself; none when absent.
    std::optional<std::uint64_t> listCap;
};

// The number of workers a request for `threads` runs (0: one per core, at least one). Each worker
// draws its own formulas; beyond four a core, workers share threads and take turns.
int searchWorkerCount(int threads);

// One whole search on this thread and its helpers: searchStarted, then the workers test formulas
// until the settings' run flag, `stop` or the list limit ends them (each checked before every
// formula) or the feed is used up; then searchEnded. Returns the number of formulas tested. When a
// worker throws, the others end at their next formula, searchEnded is called with the rows listed
// before kept, and the first failure is thrown on.
std::uint64_t runFormulaSearch(SearchHost& host, const SearchRequest& request, const std::atomic<bool>& stop);

// Owns the search of one window. Starting while a stopped search still finishes its formulas
// never leaves two searches running: the new one waits for the old one's workers before it
// touches the list, and the caller does not wait. start, stop and the destructor are called from
// one thread.
class FormulaSearch {
  public:
    FormulaSearch() = default;
    FormulaSearch(const FormulaSearch&) = delete;
    FormulaSearch& operator=(const FormulaSearch&) = delete;
    // Stops the search and waits for it (each worker ends after its current formula).
    ~FormulaSearch();

    // Stops any previous search and starts a new one.
    void start(std::shared_ptr<SearchHost> host, SearchRequest request);
    // Asks every worker to end after its current formula; returns at once.
    void stop();
    // Whether a search has not finished yet.
    bool running() const;
    // Waits until the current search has ended (for callers that run a search to its end).
    void wait();

  private:
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::shared_ptr<std::atomic<bool>> m_done;
};

} // namespace ql
