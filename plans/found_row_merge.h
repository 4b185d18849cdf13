#pragma once
// The found rows of all search workers put into one list. A formula's row reaches the host only
// once every formula drawn before it has been tested, so the rows come in the order of their
// formulas, the list limit counts exactly, and a search over given formulas lists the same rows
// in the same order with any number of workers. No worker ever waits for another: a worker that
// finishes early leaves its row for whoever completes the sequence in front of it. An outcome
// takes constant time however many wait: they wait in the slot of their place in the sequence.

#include "plans/search_host.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>

namespace ql {

class FoundRowMerge {
  public:
    // The outcome of the formula at `sequence`: its row when it is to be listed, with the list
    // limit of the settings it was tested with.
    struct Outcome {
        std::uint64_t sequence;
        std::optional<FoundRow> row;
        std::optional<double> listLimit;
    };

    // `cap`: the most rows listed before the search ends by itself; none when absent.
    explicit FoundRowMerge(SearchHost& host, std::optional<std::uint64_t> cap = std::nullopt)
        : m_host(host), m_cap(cap) {}

    void finish(std::uint64_t sequence, std::optional<FoundRow> row, std::optional<double> listLimit);
    // Several outcomes at once, under one turn of the lock; they are moved from.
    void finish(std::span<Outcome> outcomes);
    // True once the rows reached the list limit or the cap; later rows are dropped.
    bool limitReached() const { return m_limitReached.load(std::memory_order_acquire); }

  private:
    void place(Outcome& outcome);
    void deliverReady();
    void deliver(Outcome& outcome);

    SearchHost& m_host;
    const std::optional<std::uint64_t> m_cap;
    std::mutex m_mutex;
    std::uint64_t m_next = 0; // the sequence whose outcome goes out next
    // Outcomes that came before their turn, at their sequence − m_next.
    std::deque<std::optional<Outcome>> m_waiting;
    std::uint64_t m_rows = 0;
    // Read by every worker before every formula: on a cache line of its own, away from what the
    // merge writes with each outcome.
    alignas(64) std::atomic<bool> m_limitReached{false};
};

} // namespace ql
