#pragma once
// The query page's tokens. A token verifies itself: its expiry and a random nonce, with an
// HMAC-SHA256 over them under a key that every instance behind one address shares, so a token
// from one instance is good at another. Issuing keeps no state, so no flood of token requests
// can push out anyone's token. Each instance remembers the nonces redeemed at it until they
// expire: a token is single-use per instance.
//
// Text: 10 hexadecimal digits of the expiry (Unix seconds), 16 of the nonce, 32 of the MAC.

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

namespace ql {

inline constexpr std::size_t kMinTokenKeyBytes = 32;

// The shared key from a file: its bytes without trailing white space, at least 32 of them, in
// a file that only its owner may read. Empty with `error` set otherwise.
std::string loadTokenKey(const std::string& path, std::string& error);

// 32 random bytes, for an instance that shares its tokens with no other; empty when the random
// source fails.
std::string randomTokenKey();

class TokenStore {
  public:
    using Clock = std::chrono::system_clock;

    explicit TokenStore(std::string key, std::chrono::seconds lifetime = std::chrono::seconds(60),
                        std::size_t maxRedeemed = 1000000);

    // A fresh token; empty when the random source fails.
    std::string issue(Clock::time_point now = Clock::now()) const;

    // True when the token carries a valid MAC, has not expired and was not redeemed here before;
    // it is used up here by this. Also false while the redeemed nonces fill their bound (a flood
    // of valid queries): refusing then is safer than forgetting one.
    bool redeem(std::string_view token, Clock::time_point now = Clock::now());

    // True when redeem() would take the token now; it stays unused.
    bool usable(std::string_view token, Clock::time_point now = Clock::now());

  private:
    std::string mac(std::string_view signedPart) const;
    // The expiry and nonce of a token whose MAC is right and which has not expired.
    std::optional<std::pair<long long, std::uint64_t>> verify(std::string_view token,
                                                              Clock::time_point now) const;

    std::string m_key;
    std::chrono::seconds m_lifetime;
    std::size_t m_maxRedeemed;
    std::mutex m_mutex;
    std::unordered_set<std::uint64_t> m_redeemed;
    std::deque<std::pair<long long, std::uint64_t>> m_redeemOrder; // expiry and nonce, oldest first
};

} // namespace ql
