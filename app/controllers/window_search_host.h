#pragma once
// The window's side of a formula search, as the search workers see it: the settings snapshot the
// window keeps up to date, and the rows, the formula under test and the end, kept until the
// window collects them. It holds no widget, so nothing a worker calls can reach a window that is
// gone; the window polls it on its own thread. The rows waiting for the window are bounded: when
// the list cannot keep up, the workers wait for it instead of queueing without end.

#include "plans/search_host.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ql::app {

// How many searches of one window run at the same time, and the most that ever did.
struct SearchCount {
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
};

class WindowSearchHost final : public SearchHost {
  public:
    // `waitingRows`: the most found rows kept for the window before the workers wait. `tag`: the
    // window's number for these settings, which every row found with them carries.
    WindowSearchHost(SearchSettings settings, std::uint16_t tag, std::shared_ptr<SearchCount> count,
                     std::size_t waitingRows);

    // The user-interface thread's side.
    // A new snapshot of the controls: every worker reads it from its next formula on, and rows
    // found from then on carry its tag (a row a worker tested with the old snapshot and lists
    // right after the change carries the new one).
    void updateSettings(SearchSettings settings, std::uint16_t tag);
    struct Progress {
        std::vector<FoundRow> rows;          // the oldest rows not taken yet, in the order found
        std::vector<std::uint16_t> tags;     // rows[i] was found with the settings of tags[i]
        std::optional<ListEnd> limitReached; // the row limit or the cap ended the search
        std::optional<std::uint64_t> ended;  // every worker has ended and every row has been taken
    };
    // At most `maxRows` rows: a search that lists faster than the list can take rows leaves the
    // rest for the next call instead of holding up the window.
    Progress takeProgress(std::size_t maxRows);
    // The formula a worker tested last (empty before the first).
    std::string latestFormula() const;
    // The window no longer collects: rows waiting and rows found from now on are dropped, and no
    // worker waits for the list any more.
    void abandon();

    // The workers' side.
    SearchSettings settings() override;
    void refreshSettings(SearchSettings& snapshot, std::uint64_t& seen) override;
    void searchStarted() override;
    void formulaTested(std::string_view formula) override;
    void rowFound(FoundRow row) override;
    void limitReached(ListEnd end) override;
    void searchEnded(std::uint64_t formulas) override;

  private:
    std::shared_ptr<SearchCount> m_count;

    mutable std::mutex m_settingsLock;
    SearchSettings m_settings;
    // Counts the snapshots, from 1: a worker whose snapshot is the latest reads only this.
    std::atomic<std::uint64_t> m_settingsVersion{1};
    std::atomic<std::uint16_t> m_tag;

    const std::size_t m_waitingRows;
    std::mutex m_progressLock;
    std::condition_variable m_rowsTaken;
    std::deque<FoundRow> m_rows;
    std::deque<std::uint16_t> m_tags; // one a row of m_rows
    bool m_abandoned = false;
    std::optional<ListEnd> m_limitReached;
    std::optional<std::uint64_t> m_ended;

    // Written by whichever worker finds it free: a busy slot just skips that formula.
    mutable std::mutex m_formulaLock;
    std::string m_formula;
};

} // namespace ql::app
