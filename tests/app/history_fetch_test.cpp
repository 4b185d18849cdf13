// The history's fetches against a data page whose replies wait until the test lets them go: a fetch
// superseded by another leaves nothing of itself in the grid, whether its reply was still on the
// way or its result already waited for the window.

#include "app/controllers/history_controller.h"
#include "app/models/draw_events.h"
#include "app/models/record_grid_model.h"
#include "app/pages/draw_page.h"
#include "app/windows/main_window.h"
#include "draw/lottery_kind.h"
#include "support/pump_events.h"
#include "support/recording_messages.h"
#include "ui/worker_link.h"

#include <QTabBar>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ql::app {
namespace {

using test::pumpUntil;

constexpr auto kDeadline = std::chrono::seconds(30);

// The page of a lottery: its latest draw, then `rows` draws whose issues start with the lottery's
// code, so every row tells which fetch brought it.
std::string pageOf(const std::string& code, int rows) {
    std::string page = "$" + code + "-000|12345|2024-03-15 16:40:00";
    for (int row = 1; row <= rows; ++row)
        page += "#" + code + "-" + std::to_string(1000 + row) + "|" + std::to_string(10000 + row * 7) +
                "|2024-03-15 16:40:00";
    return page + "$";
}

std::string codeOf(const std::string& url) {
    const std::size_t from = url.find("?c=") + 3;
    return url.substr(from, url.find('&', from) - from);
}

// A slow data page: each read waits until its lottery is released, and then answers whether or not
// the fetch has been cancelled meanwhile, as a server that does not notice would.
class HeldPages {
  public:
    HistoryController::CancellableRead reader() {
        return [this](const std::string& url, std::size_t, const CancellationToken*) -> PageReply {
            std::unique_lock lock(m_mutex);
            const std::string code = codeOf(url);
            ++m_asked;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_released.count(code) > 0; });
            ++m_answered;
            m_changed.notify_all();
            return PageReply(pageOf(code, 20));
        };
    }
    void release(const std::string& code) {
        const std::lock_guard lock(m_mutex);
        m_released[code] = true;
        m_changed.notify_all();
    }
    // Waits, without running the window's events, until `count` reads have begun or been answered.
    bool asked(int count) {
        return waitFor([&] { return m_asked >= count; });
    }
    bool answered(int count) {
        return waitFor([&] { return m_answered >= count; });
    }

  private:
    template <typename Condition> bool waitFor(Condition condition) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kDeadline, condition);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, bool> m_released;
    int m_asked = 0;
    int m_answered = 0;
};

// Waits, without running the window's events, until `count` deliveries wait for the window.
bool deliveriesWaiting(int count) {
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (ui::WorkerLink::pendingDeliveries() < count && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    return ui::WorkerLink::pendingDeliveries() >= count;
}

TEST(HistoryFetch, ASupersededFetchNeverReachesTheGrid) {
    const std::string first(lotteryByTab(1)->code), second(lotteryByTab(3)->code);
    const struct {
        const char* when;  // the first fetch is superseded ...
        bool firstAnswers; // ... with its result already waiting for the window, or its reply held
    } cases[] = {{"while its reply is held", false}, {"while its result waits for the window", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        MainWindow window;
        RecordingMessages messages;
        HeldPages pages;
        HistoryController history(*window.history, *window.drawEvents, *window.drawPage->lotteryTabs,
                                  messages, pages.reader(), "http://pages.test/ql/1.asp");
        std::vector<std::string> added; // every row that reached the grid, in order
        QObject::connect(window.drawEvents, &DrawEvents::drawAdded,
                         [&](const GridRow& row) { added.push_back(row.issue); });
        int ended = 0;

        window.drawPage->lotteryTabs->setCurrentIndex(1);
        history.startFetch(kFullHistoryCount, [&](const HistoryController::Fetched&) { ++ended; });
        ASSERT_TRUE(pages.asked(1));
        if (c.firstAnswers) {
            pages.release(first);
            ASSERT_TRUE(deliveriesWaiting(1));
        }
        window.drawPage->lotteryTabs->setCurrentIndex(3);
        history.startFetch(kFullHistoryCount, [&](const HistoryController::Fetched&) { ++ended; });
        ASSERT_TRUE(pages.asked(2));
        pages.release(second);
        pages.release(first);
        ASSERT_TRUE(pages.answered(2));
        ASSERT_TRUE(pumpUntil([&] { return ended == 1 && ui::WorkerLink::pendingDeliveries() == 0; }));
        history.stop();
        QCoreApplication::processEvents();

        EXPECT_EQ(ended, 1);
        ASSERT_EQ(added.size(), 20u);
        for (const std::string& issue : added)
            EXPECT_EQ(issue.substr(0, second.size() + 1), second + "-") << issue;
        const RecordGridModel& grid = *window.history;
        ASSERT_EQ(grid.rowCount(), 20);
        EXPECT_EQ(grid.text(0, 1).toStdString(), second + "-1001");
        ASSERT_TRUE(history.state().latest);
        EXPECT_EQ(history.state().latest->issue, second + "-000");
        EXPECT_EQ(history.state().lottery, lotteryByTab(3));
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("; ").toStdString();
    }
}

} // namespace
} // namespace ql::app
