/*
 * Holds the state shared between search worker threads and the window's thread. Settings are
 * replaced under m_settingsLock and published by bumping m_settingsVersion. Found rows and their
 * tags queue in two parallel deques under m_progressLock, and the last tested formula sits behind
 * its own lock. Workers block in rowFound while m_waitingRows rows wait; takeProgress and abandon
 * wake them.
 */
#include "app/controllers/window_search_host.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace ql::app {

// waitingRows is raised to at least 1; with 0 the wait in rowFound could never end.
WindowSearchHost::WindowSearchHost(SearchSettings settings, std::uint16_t tag,
                                   std::shared_ptr<SearchCount> count, std::size_t waitingRows)
    : m_count(std::move(count)), m_settings(std::move(settings)), m_tag(tag),
      m_waitingRows(std::max<std::size_t>(1, waitingRows)) {}

void WindowSearchHost::updateSettings(SearchSettings settings, std::uint16_t tag) {
    const std::lock_guard lock(m_settingsLock);
    m_settings = std::move(settings);
    m_tag.store(tag, std::memory_order_relaxed);
    // Bumped after the new settings are stored and still under the lock, so a worker that sees the
    // new number and then takes the lock reads those settings.
    m_settingsVersion.fetch_add(1, std::memory_order_release);
}

WindowSearchHost::Progress WindowSearchHost::takeProgress(std::size_t maxRows) {
    Progress taken;
    {
        const std::lock_guard lock(m_progressLock);
        // With 5 rows waiting and maxRows 3, rows 0 to 2 and their tags are taken and 2 stay.
        const std::size_t count = std::min(maxRows, m_rows.size());
        const auto end = static_cast<std::ptrdiff_t>(count);
        taken.rows.assign(std::make_move_iterator(m_rows.begin()),
                          std::make_move_iterator(m_rows.begin() + end));
        m_rows.erase(m_rows.begin(), m_rows.begin() + end);
        taken.tags.assign(m_tags.begin(), m_tags.begin() + end);
        m_tags.erase(m_tags.begin(), m_tags.begin() + end);
        taken.limitReached = std::exchange(m_limitReached, std::nullopt);
        // The end is reported only with the last row taken, so the window never sees it while rows
        // remain.
        if (m_rows.empty())
            taken.ended = m_ended;
    }
    // Notified after the lock is released; workers blocked in rowFound recheck for room.
    m_rowsTaken.notify_all();
    return taken;
}

std::string WindowSearchHost::latestFormula() const {
    const std::lock_guard lock(m_formulaLock);
    return m_formula;
}

SearchSettings WindowSearchHost::settings() {
    const std::lock_guard lock(m_settingsLock);
    return m_settings;
}

void WindowSearchHost::refreshSettings(SearchSettings& snapshot, std::uint64_t& seen) {
    // Unchanged version: one atomic load and no lock.
    if (m_settingsVersion.load(std::memory_order_acquire) == seen)
        return;
    const std::lock_guard lock(m_settingsLock);
    snapshot = m_settings;
    seen = m_settingsVersion.load(std::memory_order_relaxed);
}

void WindowSearchHost::searchStarted() {
    const int running = m_count->running.fetch_add(1) + 1;
    int peak = m_count->peak.load();
    // Raises peak to running unless another thread stored a higher value; a failed exchange
    // reloads peak and retries.
    while (running > peak && !m_count->peak.compare_exchange_weak(peak, running)) {
    }
}

void WindowSearchHost::formulaTested(std::string_view formula) {
    // A worker never waits for another worker here; if the lock is busy this formula is not
    // recorded.
    std::unique_lock lock(m_formulaLock, std::try_to_lock);
    if (lock.owns_lock())
        m_formula.assign(formula);
}

void WindowSearchHost::abandon() {
    {
        const std::lock_guard lock(m_progressLock);
        m_abandoned = true;
        m_rows.clear();
        m_tags.clear();
    }
    m_rowsTaken.notify_all();
}

void WindowSearchHost::rowFound(FoundRow row) {
    std::unique_lock lock(m_progressLock);
    // With the limit at 200 and 200 rows waiting, the worker blocks until takeProgress removes
    // some or abandon is called.
    m_rowsTaken.wait(lock, [this] { return m_abandoned || m_rows.size() < m_waitingRows; });
    if (m_abandoned)
        return;
    m_rows.push_back(std::move(row));
    m_tags.push_back(m_tag.load(std::memory_order_relaxed));
}

void WindowSearchHost::limitReached(ListEnd end) {
    const std::lock_guard lock(m_progressLock);
    m_limitReached = end;
}

void WindowSearchHost::searchEnded(std::uint64_t formulas) {
    m_count->running.fetch_sub(1);
    const std::lock_guard lock(m_progressLock);
    // Each call overwrites m_ended, so the count of the last search to end is the one reported.
    m_ended = formulas;
}

} // namespace ql::app
