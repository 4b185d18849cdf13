// The query page's self-verifying tokens.

#include "server/token_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ql {
namespace {

using namespace std::chrono_literals;

// Shared by the tests so that separate TokenStore instances with equal keys verify each other's
// tokens.
const std::string kKey(32, 'k');

// Use is recorded per instance: a token verifies at any store with the same key, but each store
// marks it used only for itself. So the same token succeeds once at second and once more at first.
// The last line checks that two issues in a row differ.
TEST(TokenStore, ATokenIsGoodOnceAtEachInstanceWithTheSameKey) {
    TokenStore first(kKey), second(kKey), other(std::string(32, 'o'));
    const std::string token = first.issue();
    ASSERT_EQ(token.size(), 58u);
    EXPECT_FALSE(other.redeem(token));  // another key
    EXPECT_TRUE(second.redeem(token));  // issued by one instance, taken at another
    EXPECT_FALSE(second.redeem(token)); // single use at that instance
    EXPECT_TRUE(first.redeem(token));   // what single use per instance leaves open
    EXPECT_FALSE(first.redeem(token));
    EXPECT_NE(first.issue(), first.issue());
}

// Each variant alters one character of a valid token, and the neighbouring comments name which
// part each character lies in. Swapping 'e' with 'f', or '0' with '1', keeps the text hexadecimal,
// so only verification can reject it.
TEST(TokenStore, RefusesForgedExpiredAndMalformedTokens) {
    TokenStore store(kKey, 60s);
    const auto now = TokenStore::Clock::now();
    const std::string token = store.issue(now);
    std::string forged = token;
    forged[12] = forged[12] == 'f' ? 'e' : 'f'; // another nonce under the old MAC
    std::string later = token;
    later[9] = later[9] == 'f' ? 'e' : 'f'; // another expiry under the old MAC
    std::string otherMac = token;
    otherMac.back() = otherMac.back() == '0' ? '1' : '0';
    for (const std::string& bad :
         {forged, later, otherMac, token.substr(1), token + "0", std::string(58, 'g'), std::string(),
          std::string("0123456789abcdef0123456789abcdef")})
        EXPECT_FALSE(store.redeem(bad, now)) << bad;
    // With a 60 second lifetime, 61 seconds after issue is expired and 59 is not. usable checks
    // without consuming, as its false result after the successful redeem at 59 shows.
    EXPECT_FALSE(store.redeem(token, now + 61s));
    EXPECT_FALSE(store.usable(token, now + 61s));
    EXPECT_TRUE(store.usable(token, now + 59s));
    EXPECT_TRUE(store.redeem(token, now + 59s));
    EXPECT_FALSE(store.usable(token, now + 59s));
    // A token from an instance whose clock runs far ahead is refused.
    EXPECT_FALSE(store.redeem(store.issue(now + 600s), now));
}

// Issuing 10100 further tokens must leave an earlier, unredeemed token redeemable.
TEST(TokenStore, AFloodOfTokensTakesNobodysTokenAway) {
    TokenStore store(kKey);
    const std::string mine = store.issue();
    for (int i = 0; i < 10100; ++i)
        ASSERT_FALSE(store.issue().empty());
    EXPECT_TRUE(store.redeem(mine));
}

// With room for three redeemed tokens, a fourth redemption is refused instead of an old entry
// being dropped, which would let that token be redeemed again. At now + 61s the first three have
// expired and there is room again.
TEST(TokenStore, TheRedeemedBoundRefusesRatherThanForgets) {
    TokenStore store(kKey, 60s, 3);
    const auto now = TokenStore::Clock::now();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(store.redeem(store.issue(now), now));
    const std::string fourth = store.issue(now);
    EXPECT_FALSE(store.redeem(fourth, now));
    // Once the redeemed ones expire there is room again.
    EXPECT_TRUE(store.redeem(store.issue(now + 61s), now + 61s));
}

// On success loadTokenKey returns the key without its trailing newline and leaves error empty. On
// failure it returns an empty string and an error holding the listed fragment: 31 bytes is too
// short, mode 0644 is too open, and a missing file cannot be read.
TEST(TokenKeyFile, MustBeLongAndPrivate) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ql_token_key_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The mode is set after writing, so the file ends up with exactly the requested permissions
    // whatever the umask gave.
    const auto write = [&](const std::string& name, const std::string& text, mode_t mode) {
        const std::string path = (dir / name).string();
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
        return path;
    };
    std::string error;
    EXPECT_EQ(loadTokenKey(write("good", std::string(64, 'a') + "\n", 0600), error), std::string(64, 'a'));
    EXPECT_EQ(error, "");
    const struct {
        std::string path;
        std::string errorPart;
    } cases[] = {
        {write("short", std::string(31, 'a') + "\n", 0600), "fewer than 32 bytes"},
        {write("open", std::string(64, 'a'), 0644), "chmod 600"},
        {(dir / "missing").string(), "cannot read"},
    };
    for (const auto& c : cases) {
        error.clear();
        EXPECT_EQ(loadTokenKey(c.path, error), "") << c.path;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace ql
