#pragma once
// The found rows of all search workers put into one list. A formula's row reaches the host only
// once every formula drawn before it has been tested, so the rows come in the order of their
// formulas, the list limit counts exactly, and a search over given formulas lists the same rows
// in the same order with any number of workers. No worker ever waits for another: a worker that
// finishes early leaves its row for whoever completes the sequence in front of it. An outcome
// takes constant time however many wait: they wait in the slot of their place in the sequence.
// Only so many may wait: a worker far ahead of one that is held up (a busy machine may not run
// it for a while) waits for it before it takes more formulas, so the memory they hold is bounded.

#include "plans/search_host.h"

#include <atomic>
#include <condition_variable>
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

    // The most outcomes that wait for one before them before a worker waits for room.
    static constexpr std::size_t kMostWaiting = std::size_t{1} << 14;
    // For a worker about to take more formulas while it holds none untested: returns once at most
    // kMostWaiting outcomes wait, or `stop` or `failed` is set (false then). The worker that
    // holds the outcome in front hands it on in time, or sets `failed` and calls wake().
    bool waitForRoom(const std::atomic<bool>& stop, const std::atomic<bool>& failed);
    // Wakes the workers waiting for room to look at their flags again.
    void wake();
    // Outcomes that wait for one before them, and workers that wait for room.
    std::size_t waiting() const;
    int waitingForRoom() const;

  private:
    void place(Outcome& outcome);
    void deliverReady();
    void deliver(Outcome& outcome);

    SearchHost& m_host;
    const std::optional<std::uint64_t> m_cap;
    mutable std::mutex m_mutex;
    std::uint64_t m_next = 0; // the sequence whose outcome goes out next
    // Outcomes that came before their turn, at their sequence − m_next; m_held of them are there.
    std::deque<std::optional<Outcome>> m_waiting;
    std::size_t m_held = 0;
    std::condition_variable m_room;
    int m_roomWaiters = 0;
    std::uint64_t m_rows = 0;
    // Read by every worker before every formula: on a cache line of its own, away from what the
    // merge writes with each outcome.
    alignas(64) std::atomic<bool> m_limitReached{false};
};

} // namespace ql
