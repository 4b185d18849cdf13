// A stretch of real use, measured: the window program on an X server of its own (Xvfb) against a
// qingluan-server on loopback, on 腾讯分分彩 (a draw every minute), sending every new draw's plan
// automatically to the test chat client, with a formula search running all along (the row limit
// off; a search that ends at the list's cap is started again) and the analysis page open.
//
//   window_soak [MINUTES]      (default 30)
//
// Per draw it reports whether the draw reached the grid, whether the plan was rerun for it and
// whether the chat client received that draw's plan (not an earlier one); over the run, the rows
// the searches listed, the resident memory at start, at its peak and at the end, and the longest
// stall of the event loop (a timer ticks every 10 ms; the longest gap between two ticks, less the
// period). It exits 1 when a draw missed a step.

#include "app/application.h"
#include "app/controllers/chat_sender.h"
#include "app/controllers/formula_search_controller.h"
#include "app/models/draw_events.h"
#include "app/models/found_list_model.h"
#include "app/models/record_grid_model.h"
#include "app/pages/analysis_page.h"
#include "app/pages/draw_page.h"
#include "app/pages/formula_page.h"
#include "app/pages/settings_page.h"
#include "app/panels/draw_panel.h"
#include "app/panels/result_area.h"
#include "app/widgets/link_label.h"
#include "app/windows/main_window.h"
#include "app/windows/start_window.h"
#include "draw/lottery_kind.h"
#include "support/recording_messages.h"
#include "support/server_addresses.h"
#include "support/server_process.h"
#include "ui/qt_text.h"
#include "x11_desktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace ql;

constexpr int kStallTickMs = 10;
constexpr qint64 kReportedStallMs = 100; // each stall this long is reported when it happens

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

struct DrawSeen {
    std::string issue;
    bool planRerun = false;
    std::string plan; // the publication text right after the rerun
    double atSeconds = 0;
};

// Runs the event loop until the condition holds or the time is up.
template <typename Condition> bool waitFor(Condition condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

} // namespace

int main(int argc, char** argv) {
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;

    test::XvfbServer xvfb;
    if (!xvfb.started()) {
        std::fprintf(stderr, "window_soak: %s\n", xvfb.error().c_str());
        return 2;
    }
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);

    test::ServerProcess server(
        {"serve", "--listen", "127.0.0.1:0", "--data", test::temporaryFolder("window-soak")});
    test::ChatClientProcess client({"chat:青鸾计划群"});
    if (!server.started() || !client.started()) {
        std::fprintf(stderr, "window_soak: the server or the chat client did not start\n");
        return 2;
    }
    QTemporaryDir folder;
    app::RecordingMessages messages;
    app::Application program(folder.path(), messages, test::addressesOf(server.url()));
    if (!program.start())
        return 2;
    auto* enter = program.startWindow().control<QPushButton>("免费登陆开始使用");
    if (!waitFor([&] { return enter->isEnabled(); }, 60000)) {
        std::fprintf(stderr, "window_soak: the start window never let the user in\n");
        return 2;
    }
    enter->click();
    app::MainWindow& window = program.mainWindow();

    // 腾讯分分彩, its whole history loaded.
    const LotteryKind& lottery = *lotteryByCode("txffc");
    window.drawPage->lotteryTabs->setCurrentIndex(lottery.tab);
    waitFor([&] { return window.drawPanel->lotteryName->text() == ui::qt(lottery.displayName); }, 60000);

    app::SettingsPage& settings = *window.settingsPage;
    if (!program.chat()->available()) {
        std::fprintf(stderr, "window_soak: chat sending unavailable: %s\n",
                     settings.chatStatus->text().toStdString().c_str());
        return 2;
    }
    emit settings.refreshChatLink->clicked();
    settings.chatWindows->item(0, 0)->setCheckState(Qt::Checked);
    settings.autoSend->setChecked(true);

    // A search at the page's settings with the row limit off, started again whenever it ends.
    app::FormulaPage& formulas = *window.formulaPage;
    formulas.limitRows->setChecked(false);
    int searches = 0;
    long long listedRows = 0; // by the searches that ended; a start clears the list
    const auto listedSoFar = [&] { return listedRows + formulas.foundRows->rowCount(); };
    const auto startSearch = [&] {
        if (!program.formulaSearch()->searching()) {
            listedRows += formulas.foundRows->rowCount();
            emit formulas.searchLink->clicked();
            ++searches;
        }
    };
    window.pages->setCurrentWidget(window.analysisPage);

    std::vector<DrawSeen> draws;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(window.drawEvents, &app::DrawEvents::newDrawArrived, [&](bool planRerun) {
        draws.push_back({window.history->rows().front().issue, planRerun,
                         ui::fromDisplayText(window.results->planText->toPlainText()),
                         static_cast<double>(clock.elapsed()) / 1000});
        std::printf("%7.1f s  draw %s  plan rerun %s  rows listed so far %lld  %ld MB\n",
                    draws.back().atSeconds, draws.back().issue.c_str(), planRerun ? "yes" : "NO",
                    listedSoFar(), residentKb() / 1024);
        std::fflush(stdout);
    });

    long startKb = residentKb();
    long peakKb = startKb;
    qint64 longestStallMs = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer stallMeter;
    QObject::connect(&stallMeter, &QTimer::timeout, [&] {
        const qint64 stall = sinceTick.restart() - kStallTickMs;
        if (stall >= kReportedStallMs)
            std::printf("%7.1f s  the event loop stalled %lld ms\n",
                        static_cast<double>(clock.elapsed()) / 1000, static_cast<long long>(stall));
        longestStallMs = std::max(longestStallMs, stall);
    });
    stallMeter.start(kStallTickMs);
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        peakKb = std::max(peakKb, residentKb());
        startSearch();
    });
    sampler.start(1000);
    startSearch();
    std::printf("soak: %d minutes on %s, Xvfb %s, server %s\n", minutes,
                std::string(lottery.displayName).c_str(), xvfb.display().c_str(), server.url().c_str());
    std::fflush(stdout);

    waitFor([] { return false; }, minutes * 60 * 1000);
    stallMeter.stop();
    sampler.stop();
    const long endKb = residentKb();
    peakKb = std::max(peakKb, endKb);

    // Every draw after the first one seen must have reached the grid once, been rerun and sent.
    const std::vector<test::ChatLogEntry> log = client.log();
    int failed = 0;
    std::printf("\n%-16s %-6s %-6s %s\n", "draw", "grid", "rerun", "chat received this draw's plan");
    for (std::size_t i = 0; i < draws.size(); ++i) {
        const DrawSeen& draw = draws[i];
        const bool once = std::count_if(draws.begin(), draws.end(), [&](const DrawSeen& other) {
                              return other.issue == draw.issue;
                          }) == 1;
        const bool sent = std::any_of(log.begin(), log.end(), [&](const test::ChatLogEntry& entry) {
            return entry.text == draw.plan && entry.text.find("[" + draw.issue + "]") != std::string::npos;
        });
        const bool ok = once && draw.planRerun && sent;
        failed += !ok;
        std::printf("%-16s %-6s %-6s %s\n", draw.issue.c_str(), once ? "yes" : "TWICE",
                    draw.planRerun ? "yes" : "NO", sent ? "yes" : "NO");
    }
    std::printf(
        "\ndraws: %zu (%d with a missed step), chat posts: %zu, searches started: %d, rows listed: %lld\n",
        draws.size(), failed, log.size(), searches, listedSoFar());
    std::printf("resident memory: start %ld MB, peak %ld MB, end %ld MB\n", startKb / 1024, peakKb / 1024,
                endKb / 1024);
    std::printf("longest event-loop stall: %lld ms\n", static_cast<long long>(longestStallMs));
    std::printf("messages shown: %lld%s%s\n", static_cast<long long>(messages.shown.size()),
                messages.shown.isEmpty() ? "" : ", the first: ",
                messages.shown.isEmpty() ? "" : messages.shown.front().toStdString().c_str());
    const int expectedDraws = minutes - 1; // a minute's draw can fall just outside the run
    return failed == 0 && static_cast<int>(draws.size()) >= expectedDraws ? 0 : 1;
}
