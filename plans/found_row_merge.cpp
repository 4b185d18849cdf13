#include "plans/found_row_merge.h"

#include "base/number_text.h"

#include <algorithm>

namespace ql {

void FoundRowMerge::finish(std::uint64_t sequence, std::optional<FoundRow> row,
                           std::optional<double> listLimit) {
    const std::lock_guard lock(m_mutex);
    if (sequence != m_next) {
        m_waiting.push_back({sequence, std::move(row), listLimit});
        return;
    }
    Outcome outcome{sequence, std::move(row), listLimit};
    deliver(outcome);
    // Outcomes that waited for this one follow in their order.
    for (;;) {
        const auto next = std::find_if(m_waiting.begin(), m_waiting.end(),
                                       [this](const Outcome& waiting) { return waiting.sequence == m_next; });
        if (next == m_waiting.end())
            break;
        Outcome waiting = std::move(*next);
        m_waiting.erase(next);
        deliver(waiting);
    }
}

void FoundRowMerge::deliver(Outcome& outcome) {
    ++m_next;
    if (!outcome.row || m_limitReached.load(std::memory_order_relaxed))
        return;
    m_host.rowFound(std::move(*outcome.row));
    ++m_rows;
    // The list's row count against the limit, as the window compares them.
    std::optional<ListEnd> end;
    if (outcome.listLimit && atLeast(static_cast<double>(m_rows) - *outcome.listLimit, 0))
        end = ListEnd::RowLimit;
    else if (m_cap && m_rows >= *m_cap)
        end = ListEnd::Cap;
    if (end) {
        m_limitReached.store(true, std::memory_order_release);
        m_host.limitReached(*end);
    }
}

} // namespace ql
