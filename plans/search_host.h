#pragma once
// What a formula search reads from and hands to the window (or the engine) that runs it.

#include "draw/draw_history.h"
#include "plans/found_row.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

// The inputs a search reads once per formula, taken in one snapshot: an edit in the window takes
// effect at the next formula.
struct SearchSettings {
    bool running = true;     // the link still reads "停止搜索"; false ends the search
    int startItem = 23;      // selected item of `找验证开始组合框`: grid row startItem − 3 first
    double periodLength = 4; // `期数编辑框`
    int codeCount = 5;       // `码数编辑框`
    std::string pairText;    // text of `计划类型组合框`: picks the 龙虎 pair
    double threshold = 90;   // `准确率编辑框`
    std::optional<double> listLimit; // `限公式编辑框` while `限公式数选择框` is ticked
    // Draws of the hold-out replay of every listed row (FoundRow::holdout, holdout.h); 0: none.
    int holdoutDraws = 0;
    // The record grid, shared read-only by the workers: rows[0] is grid row 1. A new draw reaches
    // a running search as a new grid in the next snapshot.
    std::shared_ptr<const std::vector<GridRow>> rows;
};

// Why a search stopped listing rows before it was stopped.
enum class ListEnd {
    RowLimit, // the rows reached `限公式编辑框`
    Cap,      // the rows reached the list's own cap (SearchRequest::listCap)
};

// Every call comes from a search worker thread, several of them at once with more than one
// worker: implementations are thread-safe and never wait for the user-interface thread.
class SearchHost {
  public:
    virtual ~SearchHost() = default;

    // Once per formula and worker.
    virtual SearchSettings settings() = 0;
    // What a worker calls in place of settings(): brings its own snapshot up to date. `seen` is
    // the worker's, 0 before its first call; a host may keep in it which settings the snapshot
    // holds and leave a snapshot that is still current as it stands, which spares the workers
    // a shared lock and the grid's shared count at every formula.
    virtual void refreshSettings(SearchSettings& snapshot, std::uint64_t& /*seen*/) { snapshot = settings(); }
    // Before the first formula, after every row of an earlier search of the same owner: the list
    // is to be emptied.
    virtual void searchStarted() {}
    // The formula a worker is about to test. Called for every formula: keep it cheap (a window
    // shows only the latest now and then).
    virtual void formulaTested(std::string_view) {}
    // A found row, in the order the search found them. Called under the search's merge lock, so
    // it must not call back into the search; a host may wait here while its list catches up,
    // which holds every worker at its next row.
    virtual void rowFound(FoundRow row) = 0;
    // The rows found reached the list limit or the cap: the search ends (the link caption goes
    // back to "搜索新公式").
    virtual void limitReached(ListEnd) {}
    // Every worker has ended after testing `formulas` formulas in all.
    virtual void searchEnded(std::uint64_t /*formulas*/) {}
};

} // namespace ql
