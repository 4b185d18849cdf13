/*
 * Issues and checks self-verifying query tokens and keeps this instance's record of redeemed
 * nonces. issue() writes the expiry and a random nonce as hex and appends a truncated HMAC over
 * them. verify() recomputes that MAC, checks the expiry window and yields the expiry and nonce;
 * usable() and redeem() both build on it. redeem() records the nonce under the mutex, both in a
 * set and in an expiry-tagged deque used to forget it later.
 */
#include "server/token_store.h"

#include "base/hex_text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace ql {

namespace {

constexpr std::size_t kExpiryDigits = 10;
constexpr std::size_t kNonceDigits = 16;
constexpr std::size_t kMacDigits = 32;
// 58 characters in all; verify() refuses any other length.
constexpr std::size_t kTokenLength = kExpiryDigits + kNonceDigits + kMacDigits;
// Instances' clocks may differ a little: a token may reach this far past the lifetime.
constexpr long long kClockSkew = 30;

std::string hex(const unsigned char* bytes, std::size_t size) {
    return hexEncode(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

bool lowerHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

long long seconds(TokenStore::Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

} // namespace

std::string loadTokenKey(const std::string& path, std::string& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "cannot read the token key file " + path;
        return {};
    }
    // Any permission bit for group or others, such as mode 0640, makes the file refused.
    if ((info.st_mode & 077) != 0) {
        error = "the token key file " + path + " may be read by others; allow its owner only (chmod 600)";
        return {};
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::string key = text.str();
    // A key written as hex text by the command below ends in a newline; trimming leaves the 64
    // digits, which are then used as the key bytes as they stand.
    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back())))
        key.pop_back();
    if (!file && !file.eof()) {
        error = "cannot read the token key file " + path;
        return {};
    }
    if (key.size() < kMinTokenKeyBytes) {
        error = "the token key file " + path + " holds fewer than " + std::to_string(kMinTokenKeyBytes) +
                " bytes (make one with: openssl rand -hex 32)";
        return {};
    }
    return key;
}

std::string randomTokenKey() {
    unsigned char bytes[kMinTokenKeyBytes];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TokenStore::TokenStore(std::string key, std::chrono::seconds lifetime, std::size_t maxRedeemed)
    : m_key(std::move(key)), m_lifetime(lifetime), m_maxRedeemed(maxRedeemed) {}

std::string TokenStore::mac(std::string_view signedPart) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), m_key.data(), static_cast<int>(m_key.size()),
         reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size(), digest, &length);
    // Keeps the first 16 bytes of the 32-byte HMAC-SHA256 digest, which gives 32 hex digits.
    return hex(digest, kMacDigits / 2);
}

std::string TokenStore::issue(Clock::time_point now) const {
    unsigned char nonce[kNonceDigits / 2];
    if (m_key.empty() || RAND_bytes(nonce, sizeof nonce) != 1)
        return {};
    char expiry[kExpiryDigits + 1];
    // Ten zero-padded lowercase hex digits: for example, now 1700000000 with a 60-second lifetime
    // gives 1700000060, written 006553f13c.
    std::snprintf(expiry, sizeof expiry, "%010llx",
                  static_cast<unsigned long long>(seconds(now) + m_lifetime.count()));
    std::string token = expiry + hex(nonce, sizeof nonce);
    return token + mac(token);
}

std::optional<std::pair<long long, std::uint64_t>> TokenStore::verify(std::string_view token,
                                                                      Clock::time_point now) const {
    // The lowercase-hex check also means the stoll and stoull calls below parse every digit they
    // are given.
    if (m_key.empty() || token.size() != kTokenLength || !lowerHex(token))
        return std::nullopt;
    const std::string_view signedPart = token.substr(0, kExpiryDigits + kNonceDigits);
    const std::string expected = mac(signedPart);
    // CRYPTO_memcmp takes the same time wherever the bytes first differ.
    if (CRYPTO_memcmp(expected.data(), token.data() + signedPart.size(), kMacDigits) != 0)
        return std::nullopt;
    const long long expiry = std::stoll(std::string(token.substr(0, kExpiryDigits)), nullptr, 16);
    const long long current = seconds(now);
    // With a 60-second lifetime at current 1000, expiries 1001 to 1090 pass; past expiries are
    // refused, and so are those further ahead than an issue here could write plus the skew.
    if (expiry <= current || expiry > current + m_lifetime.count() + kClockSkew)
        return std::nullopt;
    return std::pair(expiry,
                     std::stoull(std::string(token.substr(kExpiryDigits, kNonceDigits)), nullptr, 16));
}

bool TokenStore::usable(std::string_view token, Clock::time_point now) {
    const auto verified = verify(token, now);
    // Verification runs before the lock is taken, so the HMAC work does not hold up other threads.
    const std::lock_guard lock(m_mutex);
    return verified && !m_redeemed.contains(verified->second);
}

bool TokenStore::redeem(std::string_view token, Clock::time_point now) {
    const auto verified = verify(token, now);
    if (!verified)
        return false;
    const auto [expiry, nonce] = *verified;
    const long long current = seconds(now);
    const std::lock_guard lock(m_mutex);
    // Forgets nonces from the front while their expiry has passed, stopping at the first one still
    // live; tokens with those nonces already fail verify().
    while (!m_redeemOrder.empty() && m_redeemOrder.front().first <= current) {
        m_redeemed.erase(m_redeemOrder.front().second);
        m_redeemOrder.pop_front();
    }
    // insert() reports a nonce that is already present, which means a second redemption at this
    // instance.
    if (m_redeemed.size() >= m_maxRedeemed || !m_redeemed.insert(nonce).second)
        return false;
    m_redeemOrder.emplace_back(expiry, nonce);
    return true;
}

} // namespace ql
