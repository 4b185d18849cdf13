#include "ui/worker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace ql::ui {
namespace {

// Runs the event loop until the condition holds (or five seconds pass).
template <typename Condition> bool pumpUntil(Condition condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// Waits, without running the event loop (so deliveries stay queued), until the flag is set or a
// minute passes.
bool waitWithoutEvents(const std::atomic<bool>& flag) {
    QElapsedTimer timer;
    timer.start();
    while (!flag && timer.elapsed() < 60000)
        QThread::msleep(1);
    return flag;
}

class WorkerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    QObject m_window;
};

TEST_F(WorkerTest, ASupersededWorkerDeliversNothingAfterTheNewOneStarts) {
    std::vector<char> log;
    WorkerSlot slot(&m_window);
    std::atomic<int> oldArrived{0};
    slot.start([&](const WorkerLink& link) {
        // One value at a time, each once the one before has arrived, until cancelled; then one more.
        int sent = 0;
        while (!link.cancelled()) {
            if (oldArrived.load() < sent) {
                std::this_thread::yield();
                continue;
            }
            link.deliver([&] {
                log.push_back('o');
                ++oldArrived;
            });
            ++sent;
        }
        link.deliver([&] { log.push_back('o'); });
    });
    ASSERT_TRUE(pumpUntil([&] { return oldArrived > 5; }));
    std::atomic<bool> newDone{false};
    slot.start([&](const WorkerLink& link) {
        link.deliver([&] { log.push_back('n'); });
        newDone = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return newDone.load() && slot.idle(); }));
    QCoreApplication::processEvents(); // whatever the old worker queued comes through now, or never
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), 'n');
    EXPECT_EQ(std::count(log.begin(), log.end(), 'n'), 1);
}

// A worker that only delivers: its values arrive on the user-interface thread in the order made,
// and once a newer run starts, whatever the older one delivered and has not yet run is dropped.
TEST_F(WorkerTest, DeliveriesArriveInOrderAndASupersededRunsAreDropped) {
    std::vector<int> arrived;
    QThread* uiThread = QThread::currentThread();
    std::atomic<bool> sawWrongThread{false};
    std::atomic<bool> oldDelivered{false};
    WorkerSlot slot(&m_window);
    slot.start([&](const WorkerLink& link) {
        for (int i = 0; i < 50; ++i)
            link.deliver([&, i] {
                if (QThread::currentThread() != uiThread)
                    sawWrongThread = true;
                arrived.push_back(i);
            });
        oldDelivered = true;
    });
    ASSERT_TRUE(waitWithoutEvents(oldDelivered)); // every delivery of the first run still queued
    std::atomic<bool> newDelivered{false};
    slot.start([&](const WorkerLink& link) {
        for (int i = 100; i < 150; ++i)
            link.deliver([&, i] { arrived.push_back(i); });
        newDelivered = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return newDelivered.load() && arrived.size() >= 50; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(sawWrongThread);
    ASSERT_EQ(arrived.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(arrived[i], 100 + i);
}

// A cancelled worker is the slot's running one no more, yet the slot is idle only once it has ended.
TEST_F(WorkerTest, ASlotIsIdleOnlyOnceEveryCancelledWorkerHasEnded) {
    std::atomic<bool> release{false};
    WorkerSlot slot(&m_window);
    EXPECT_TRUE(slot.idle());
    for (int worker = 0; worker < 2; ++worker)
        slot.start([&](const WorkerLink&) { release.wait(false); });
    EXPECT_FALSE(slot.idle());
    slot.cancel();
    EXPECT_FALSE(slot.running());
    EXPECT_FALSE(slot.idle()); // both still run their bodies
    release = true;
    release.notify_all();
    ASSERT_TRUE(pumpUntil([&] { return slot.idle(); }));
}

// A slot going away cancels its worker, which leaves its work at the token, and what the worker
// delivered before never runs.
TEST_F(WorkerTest, DestroyingASlotEndsItsWorkerAndDropsWhatItDelivered) {
    std::atomic<bool> returned{false};
    bool ran = false;
    {
        WorkerSlot slot(&m_window);
        std::atomic<bool> delivered{false};
        slot.start([&](const WorkerLink& link) {
            link.deliver([&] { ran = true; });
            delivered = true;
            while (!link.cancelled()) // a long computation that watches its token
                std::this_thread::yield();
            returned = true;
        });
        ASSERT_TRUE(waitWithoutEvents(delivered)); // the delivery still queued
    }
    EXPECT_TRUE(returned);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace ql::ui
