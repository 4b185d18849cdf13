// The window's reduction of ten digits at five positions (100,000 bets), from the click on
// "开始缩水号码" to the bets in the box, against reduceBets alone in the same run; and the longest
// stall of the window's event loop meanwhile, which must stay within 50 ms. A timer on the
// window's thread ticks every millisecond; the longest gap between two ticks is the longest time
// the thread did not get back to its events.

#include "app/pages/formula_page.h"
#include "app/panels/reduction_panel.h"
#include "app/panels/result_area.h"
#include "app/widgets/bet_list_box.h"
#include "app/widgets/link_label.h"
#include "app/widgets/message_sink.h"
#include "app/models/plan_result.h"
#include "app/windows/main_window.h"
#include "chat/clipboard.h"
#include "reduction/bet_reduction.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr const char* kDigits = "0123456789";
constexpr double kStallLimitMs = 50;

class DroppedMessages : public ql::app::MessageSink {
  public:
    void show(const QString&, const QString&) override {}
};

struct WindowRun {
    double clickToTextMs = 0;
    double longestStallMs = 0;
};

// One click on the shown window, timed until the count of the bets appears with them.
WindowRun clickAndWait(ql::app::MainWindow& window) {
    ql::app::ReductionPanel& panel = *window.results->reduction;
    panel.betCount->clear();
    const QString expected = QStringLiteral("100000");

    WindowRun run;
    QElapsedTimer sinceTick;
    QElapsedTimer sinceClick;
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        run.longestStallMs = std::max(run.longestStallMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
        if (panel.betCount->text() == expected) {
            run.clickToTextMs = sinceClick.nsecsElapsed() / 1e6;
            loop.quit();
        }
    });
    probe.start();
    sinceTick.start();
    sinceClick.start();
    // The click itself runs on the window's thread and counts as part of a stall.
    QTest::mouseClick(panel.reduceLink, Qt::LeftButton);
    loop.exec();
    probe.stop();
    return run;
}

void windowReductionAgainstReduceBets(benchmark::State& state) {
    ql::app::MainWindow window;
    ql::MemoryClipboard clipboard;
    DroppedMessages messages;
    window.attach(clipboard, messages);
    window.results->showReduction(true);
    window.show();
    window.formulaPage->setPlanType(QStringLiteral("五星计划"));
    window.planResult->setWorkingCodes(QString::fromLatin1(kDigits));
    for (QCheckBox* filter : {window.results->reduction->odd, window.results->reduction->even,
                              window.results->reduction->leopard})
        filter->setChecked(true);
    QApplication::processEvents();
    clickAndWait(window); // warms up fonts and allocations

    double aloneMs = 0;
    double windowMs = 0;
    double longestStallMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const ql::ReducedBets bets = ql::reduceBets(kDigits, 5, window.results->reduction->filters());
        benchmark::DoNotOptimize(bets.text.data());
        aloneMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

        const WindowRun run = clickAndWait(window);
        windowMs += run.clickToTextMs;
        longestStallMs = std::max(longestStallMs, run.longestStallMs);
        state.SetIterationTime(run.clickToTextMs / 1000);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["reduceBets_ms"] = aloneMs / iterations;
    state.counters["click_to_text_ms"] = windowMs / iterations;
    state.counters["ratio"] = windowMs / aloneMs;
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["stall_within_50ms"] = longestStallMs <= kStallLimitMs ? 1 : 0;
}

BENCHMARK(windowReductionAgainstReduceBets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    // No display needed: the window runs on Qt's offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
