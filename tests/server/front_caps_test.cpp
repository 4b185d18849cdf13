// The front's bounds that need no socket: connection caps sized from memory, client addresses
// grouped for them, and the query workers taking addresses in turn.

#include "server/connection_caps.h"
#include "server/http_front.h"
#include "server/worker_pool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace ql {
namespace {

std::array<unsigned char, 16> ipv6(std::initializer_list<unsigned char> bytes) {
    std::array<unsigned char, 16> address{};
    std::copy(bytes.begin(), bytes.end(), address.begin());
    return address;
}

TEST(ConnectionCaps, GroupIpv6ClientsByTheirSlash64) {
    const auto a = ipv6({0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1});
    const auto sameBlock = ipv6({0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 2, 0xff, 0xee, 0, 0, 0, 0, 0x12, 0x34});
    const auto nextBlock = ipv6({0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(addressKey(a), addressKey(sameBlock));
    EXPECT_NE(addressKey(a), addressKey(nextBlock));
    const auto mapped = ipv6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 2});
    EXPECT_EQ(addressKey(mapped), addressKey(std::array<unsigned char, 4>{127, 0, 0, 2}));
    EXPECT_NE(addressKey(std::array<unsigned char, 4>{127, 0, 0, 2}),
              addressKey(std::array<unsigned char, 4>{127, 0, 0, 3}));
}

TEST(ConnectionCaps, AreSizedFromTheMemoryBudgetAndTheFileLimit) {
    const std::size_t plain = connectionBytes(HttpLimits());
    EXPECT_EQ(plain, 144u << 10);
    const struct {
        std::size_t budget;
        int files;
        int perAddress;
        int maxConnections;
        int maxPerAddress;
    } cases[] = {
        {std::size_t{1024} << 20, 100000, 64, 7281, 64}, // the budget caps
        {std::size_t{1024} << 20, 1000, 64, 1000, 62},   // the files cap; no address takes over 1/16
        {std::size_t{64} << 20, 100000, 64, 455, 28},
        {std::size_t{16} << 20, 100000, 1, 113, 1},
    };
    for (const auto& c : cases) {
        const ConnectionCaps caps({c.budget, c.files, c.perAddress}, plain);
        EXPECT_EQ(caps.maxConnections(), c.maxConnections) << c.budget << " " << c.files;
        EXPECT_EQ(caps.perAddress(), c.maxPerAddress) << c.budget << " " << c.files;
    }
}

TEST(ConnectionCaps, CountConnectionsAtWhatTheyMayHold) {
    ConnectionCaps caps({100000, 100, 3}, 100); // a hundred connections, three per address
    const std::string a = "a", b = "b";
    EXPECT_TRUE(caps.admit(a, 100));
    EXPECT_TRUE(caps.admit(a, 100));
    EXPECT_TRUE(caps.admit(a, 100));
    EXPECT_FALSE(caps.admit(a, 100)) << "past the address's share";
    EXPECT_TRUE(caps.admit(b, 99600)) << "a costlier connection, as TLS is";
    EXPECT_FALSE(caps.admit(b, 200)) << "past the budget";
    caps.release(a, 100);
    EXPECT_TRUE(caps.admit(b, 200));
    EXPECT_FALSE(caps.admit(a, 1)) << "the budget is spent";
}

TEST(WorkerPool, TakesAddressesInTurnAndBoundsEach) {
    WorkerPool pool(1, 256, 4);
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::vector<std::string> order;
    const auto job = [&](std::string name) {
        return [&, name] {
            std::unique_lock lock(mutex);
            order.push_back(name);
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        };
    };
    // The flood's first job holds the only worker while the rest queue up.
    ASSERT_TRUE(pool.submit("flood", job("f0")));
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !order.empty(); });
    }
    ASSERT_TRUE(pool.submit("flood", job("f1")));
    ASSERT_TRUE(pool.submit("flood", job("f2")));
    ASSERT_TRUE(pool.submit("flood", job("f3")));
    EXPECT_FALSE(pool.submit("flood", job("f4"))) << "four of one address are in the pool already";
    ASSERT_TRUE(pool.submit("other", job("o0")));
    {
        const std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    pool.stop();
    // The other address's job waits for one of the flood's, not for all of them.
    const std::vector<std::string> expected = {"f0", "f1", "o0", "f2", "f3"};
    EXPECT_EQ(order, expected);
}

} // namespace
} // namespace ql
