/*
 * Puts the outcomes of concurrent workers in sequence order under one mutex. finish stores each
 * outcome in the slot at its distance from m_next, then deliverReady hands on every outcome now at
 * the front, and deliver passes listed rows to the host until the list limit or the cap is
 * reached. waitForRoom blocks a worker while too many outcomes are held, and deliverReady or wake
 * releases it.
 */
#include "plans/found_row_merge.h"

#include "base/number_text.h"

namespace ql {

void FoundRowMerge::finish(std::uint64_t sequence, std::optional<FoundRow> row,
                           std::optional<double> listLimit) {
    Outcome outcome{sequence, std::move(row), listLimit};
    // A single outcome goes through the span path, so both paths share one lock and one delivery.
    finish(std::span<Outcome>(&outcome, 1));
}

void FoundRowMerge::finish(std::span<Outcome> outcomes) {
    const std::lock_guard lock(m_mutex);
    for (Outcome& outcome : outcomes)
        place(outcome);
    deliverReady();
}

void FoundRowMerge::place(Outcome& outcome) {
    // The slot is the distance from the next sequence due: with m_next 10, sequence 13 lands in
    // slot 3 and the deque grows to 4, with empty slots in front.
    const auto place = static_cast<std::size_t>(outcome.sequence - m_next);
    if (place >= m_waiting.size())
        m_waiting.resize(place + 1);
    m_waiting[place].emplace(std::move(outcome));
    ++m_held;
}

void FoundRowMerge::deliverReady() {
    // The outcomes whose turn has come go out in their order.
    while (!m_waiting.empty() && m_waiting.front()) {
        Outcome outcome = std::move(*m_waiting.front());
        m_waiting.pop_front();
        --m_held;
        deliver(outcome);
    }
    // Notifies only when a worker waits and the count has dropped back to the bound.
    if (m_roomWaiters > 0 && m_held <= kMostWaiting)
        m_room.notify_all();
}

bool FoundRowMerge::waitForRoom(const std::atomic<bool>& stop, const std::atomic<bool>& failed) {
    const auto ended = [&] {
        return stop.load(std::memory_order_relaxed) || failed.load(std::memory_order_relaxed);
    };
    std::unique_lock lock(m_mutex);
    if (m_held > kMostWaiting) {
        ++m_roomWaiters;
        // The predicate also rechecks the flags, so wake() can release a worker after stop or
        // failed is set.
        m_room.wait(lock, [&] { return m_held <= kMostWaiting || ended(); });
        --m_roomWaiters;
    }
    return !ended();
}

void FoundRowMerge::wake() {
    const std::lock_guard lock(m_mutex);
    m_room.notify_all();
}

std::size_t FoundRowMerge::waiting() const {
    const std::lock_guard lock(m_mutex);
    return m_held;
}

int FoundRowMerge::waitingForRoom() const {
    const std::lock_guard lock(m_mutex);
    return m_roomWaiters;
}

void FoundRowMerge::deliver(Outcome& outcome) {
    // m_next advances for every outcome, including unlisted ones and those after the limit, so the
    // sequence keeps moving while rows are dropped.
    ++m_next;
    if (!outcome.row || m_limitReached.load(std::memory_order_relaxed))
        return;
    m_host.rowFound(std::move(*outcome.row));
    ++m_rows;
    // The list's row count against the limit, as the window compares them.
    std::optional<ListEnd> end;
    // The row limit is tested before the cap, so a row that reaches both reports RowLimit.
    if (outcome.listLimit && atLeast(static_cast<double>(m_rows) - *outcome.listLimit, 0))
        end = ListEnd::RowLimit;
    else if (m_cap && m_rows >= *m_cap)
        end = ListEnd::Cap;
    if (end) {
        // The release store pairs with the acquire load in limitReached().
        m_limitReached.store(true, std::memory_order_release);
        m_host.limitReached(*end);
    }
}

} // namespace ql
