#include "ui/worker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

TEST_F(WorkerTest, ChangesRunOnTheUiThreadInOrderAndTheWorkerWaitsForEach) {
    std::vector<int> applied;
    std::atomic<bool> allApplied{false};
    std::atomic<bool> sawWrongThread{false};
    QThread* uiThread = QThread::currentThread();
    Worker worker(&m_window, [&](const UiHandover& handover) {
        for (int i = 0; i < 100; ++i) {
            const std::size_t before = i;
            const bool ran = handover.apply([&, i] {
                if (QThread::currentThread() != uiThread)
                    sawWrongThread = true;
                applied.push_back(i);
            });
            // The change is in effect when apply returns.
            if (!ran || applied.size() != before + 1)
                return;
        }
        allApplied = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return worker.finished(); }));
    EXPECT_TRUE(allApplied);
    EXPECT_FALSE(sawWrongThread);
    ASSERT_EQ(applied.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(applied[i], i);
}

TEST_F(WorkerTest, ASupersededWorkerChangesNothingAfterTheNewOneStarts) {
    std::vector<char> log;
    WorkerSlot slot(&m_window);
    std::atomic<int> oldChanges{0};
    slot.start([&](const UiHandover& handover) {
        while (handover.apply([&] { log.push_back('o'); }))
            ++oldChanges;
    });
    ASSERT_TRUE(pumpUntil([&] { return oldChanges > 5; }));
    std::atomic<bool> newDone{false};
    slot.start([&](const UiHandover& handover) {
        handover.apply([&] { log.push_back('n'); });
        newDone = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return newDone.load(); }));
    QCoreApplication::processEvents(); // let any queued change of the old worker come through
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
    // Waits without running the event loop, so every delivery of the first run stays queued.
    QElapsedTimer waited;
    waited.start();
    while (!oldDelivered && waited.elapsed() < 60000)
        QThread::msleep(1);
    ASSERT_TRUE(oldDelivered);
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

TEST_F(WorkerTest, DestroyingASlotNeverHangsOnAWorkerWaitingForTheWindow) {
    std::atomic<bool> returned{false};
    {
        WorkerSlot slot(&m_window);
        slot.start([&](const UiHandover& handover) {
            // The event loop is not running: this hand-over can only end through cancellation.
            EXPECT_FALSE(handover.apply([] {}));
            returned = true;
        });
        QThread::msleep(50);
    }
    EXPECT_TRUE(returned);
    QCoreApplication::processEvents(); // the dropped change must not run now either
}

} // namespace
} // namespace ql::ui
