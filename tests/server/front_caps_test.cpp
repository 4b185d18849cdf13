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

// A connection that waits for a request, and notes when the caps ask it to close.
class Waiting : public IdleConnection {
  public:
    static std::shared_ptr<Waiting> make(std::size_t bytes) {
        auto waiting = std::make_shared<Waiting>();
        waiting->setSelf(waiting, bytes);
        return waiting;
    }
    void closeIdle(std::shared_ptr<IdleConnection>) override { ++closes; }
    void setOwner(const std::weak_ptr<IdleConnection>& owner, std::size_t bytes) { setSelf(owner, bytes); }
    int closes = 0;
};

TEST(ConnectionCaps, MakeRoomByClosingTheLongestWaitingConnections) {
    // Eight connections of 100 bytes; from the eighth on (past 7/8) a waiting one goes for each
    // one admitted, the longest waiting first.
    ConnectionCaps caps({800, 8, 8}, 100);
    ASSERT_EQ(caps.maxConnections(), 8);
    std::vector<std::shared_ptr<Waiting>> open;
    const auto admit = [&](std::shared_ptr<IdleConnection>& victim) {
        victim.reset();
        return caps.admit("a" + std::to_string(open.size()), 100, &victim);
    };
    std::shared_ptr<IdleConnection> victim;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(admit(victim));
        EXPECT_EQ(victim, nullptr) << "below 7/8, connection " << i;
        open.push_back(Waiting::make(100));
        if (i != 1)
            caps.listIdle(*open.back()); // all but the second wait for a request
    }
    caps.unlistIdle(*open[0]); // the first has begun a request
    ASSERT_TRUE(admit(victim));
    EXPECT_EQ(victim, open[2]) << "the longest waiting, past 7/8";
    open.push_back(Waiting::make(100));
    // At the cap, one out and the new one in, the one going out counted as gone.
    for (const std::size_t expected : {3u, 4u}) {
        ASSERT_TRUE(admit(victim));
        EXPECT_EQ(victim, open[expected]);
        open.push_back(Waiting::make(100));
    }
    // The one taken last had begun a request meanwhile: it stays, and its room is no longer free.
    caps.keep(*open[4]);
    ASSERT_TRUE(admit(victim)) << "taking the next waiting one";
    EXPECT_EQ(victim, open[5]);
    open.push_back(Waiting::make(100));
    // Those taken end; the last waiting ones go; then nothing waits and the cap holds.
    for (const std::size_t gone : {2u, 3u, 5u})
        caps.release("a" + std::to_string(gone), 100, open[gone].get());
    ASSERT_TRUE(admit(victim));
    EXPECT_EQ(victim, open[6]);
    open.push_back(Waiting::make(100));
    caps.release("a6", 100, open[6].get());
    caps.release("a0", 100, open[0].get());
    ASSERT_TRUE(admit(victim));
    EXPECT_EQ(victim, nullptr) << "none waits";
    open.push_back(Waiting::make(100));
    EXPECT_FALSE(admit(victim)) << "at the cap with none waiting";
    EXPECT_EQ(victim, nullptr);
    // A connection released while listed leaves the list.
    caps.listIdle(*open[9]);
    caps.release("a9", 100, open[9].get());
    ASSERT_TRUE(admit(victim));
    EXPECT_EQ(victim, nullptr);
}

TEST(ConnectionCaps, PassOverAConnectionBeingDestroyed) {
    ConnectionCaps caps({200, 2, 2}, 100);
    // A connection whose last reference has gone while its destructor has not unlisted it yet.
    Waiting destroyed;
    {
        const auto owner = std::make_shared<int>();
        destroyed.setOwner(std::shared_ptr<IdleConnection>(owner, &destroyed), 100);
    }
    const auto waiting = Waiting::make(100);
    ASSERT_TRUE(caps.admit("a", 100));
    ASSERT_TRUE(caps.admit("b", 100));
    caps.listIdle(destroyed);
    caps.listIdle(*waiting);
    std::shared_ptr<IdleConnection> victim;
    EXPECT_TRUE(caps.admit("c", 100, &victim));
    EXPECT_EQ(victim, waiting);
    EXPECT_EQ(destroyed.closes, 0);
    caps.release("a", 100, &destroyed);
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
