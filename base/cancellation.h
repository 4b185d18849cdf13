#pragma once
// A flag a caller sets to make a running network call give up. Calls check it while they wait, so a
// cancelled call returns within about a second.

#include <atomic>

namespace ql {

class CancellationToken {
  public:
    void cancel() noexcept { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const noexcept { return m_cancelled.load(std::memory_order_relaxed); }

  private:
    std::atomic<bool> m_cancelled{false};
};

// True when a token is given and it has been cancelled.
inline bool cancelled(const CancellationToken* token) noexcept {
    return token && token->isCancelled();
}

} // namespace ql
