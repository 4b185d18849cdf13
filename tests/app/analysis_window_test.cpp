// The analysis page, the chart buttons and the reduction panel against qingluan-engine, over a
// history read from a qingluan-server on a free loopback port: the window and the engine call the
// same core functions, so they must show the same.

#include "support/server_process.h"
#include "app/application.h"
#include "app/controllers/draw_clock_controller.h"
#include "app/controllers/history_controller.h"
#include "app/controllers/plan_run_controller.h"
#include "app/controllers/record_grid.h"
#include "app/models/record_grid_model.h"
#include "app/pages/formula_page.h"
#include "app/pages/analysis_page.h"
#include "app/panels/reduction_panel.h"
#include "app/panels/result_area.h"
#include "app/widgets/bet_list_box.h"
#include "app/widgets/link_label.h"
#include "app/windows/main_window.h"
#include "app/windows/start_window.h"
#include "app/models/plan_result.h"
#include "window_runs.h"
#include "chat/clipboard.h"
#include "draw/draw_history.h"
#include "support/pump_events.h"
#include "support/recording_messages.h"
#include "support/server_addresses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace ql::app {
namespace {

using test::addressesOf;
using test::pumpUntil;

// Cell backgrounds are compared with these: highlighted analysis rows, plain rows, and the filled
// digit cells of the trend grid.
const QColor kHighlight(255, 80, 128); // 0x8050FF
const QColor kPlain(255, 255, 255);
const QColor kPresent(255, 0, 0); // 0x0000FF

// exitCode stays -1 when the engine failed to start or to finish, so any check for 0 fails.
struct EngineRun {
    int exitCode = -1;
    QByteArray out;
};

// Runs the engine program named at build time with the given arguments and feeds `input` on its
// standard input.
EngineRun runEngine(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess engine;
    engine.start(QStringLiteral(QL_ENGINE_PROGRAM), arguments);
    if (!engine.waitForStarted())
        return {};
    engine.write(input);
    // Closing the write channel ends the input, so the engine can stop reading the history.
    engine.closeWriteChannel();
    // A run longer than 60 seconds counts as failed and returns the default run.
    if (!engine.waitForFinished(60000))
        return {};
    return {engine.exitCode(), engine.readAllStandardOutput()};
}

QJsonObject engineJson(const QStringList& arguments, const QByteArray& input) {
    const EngineRun run = runEngine(arguments, input);
    EXPECT_EQ(run.exitCode, 0) << arguments.join(' ').toStdString();
    // Output that does not parse gives an empty object, which callers assert against.
    return QJsonDocument::fromJson(run.out).object();
}

class WindowAgainstEngine : public ::testing::Test {
  protected:
    // One server serves every test of the suite. Port 0 lets the system pick a free loopback port,
    // and its data lives in a fresh temporary folder.
    static void SetUpTestSuite() {
        s_server = new ql::test::ServerProcess({"serve", "--listen", "127.0.0.1:0", "--data",
                                                ql::test::temporaryFolder("analysis-window"),
                                                "--publish-delay", "0"});
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        // Each test stops at once if the shared server failed to start.
        ASSERT_TRUE(s_server->started());
        // Hands the window the recording clipboard and message sink declared below.
        m_window.attach(m_clipboard, m_messages);
    }

    // The server's reply for `count` records, loaded into the window as a full history load does.
    QByteArray loadHistory(int count) {
        const ql::test::HttpAnswer answer =
            ql::test::httpGet(s_server->url() + "/ql/1.asp?c=cqssc&j=" + std::to_string(count));
        EXPECT_EQ(answer.status, 200);
        const History history = parseHistory(answer.body);
        clearHistory(m_window);
        // Walks the parsed rows backwards, so the row listed first is added last, on top.
        for (auto row = history.rows.rbegin(); row != history.rows.rend(); ++row)
            addDrawRow(m_window, *row);
        EXPECT_EQ(m_window.history->rowCount(), count); // record 0, the panel's, is grid row 1 too
        // The raw reply is what the engine reads on standard input, so the window and the engine
        // see the same history.
        return QByteArray::fromStdString(answer.body);
    }

    static ql::test::ServerProcess* s_server;
    MainWindow m_window;
    MemoryClipboard m_clipboard;
    RecordingMessages m_messages;
};

ql::test::ServerProcess* WindowAgainstEngine::s_server = nullptr;

TEST_F(WindowAgainstEngine, EverySelectionFillsBothGridsAsTheEngineDoes) {
    // With 150 draws, a count of 100 stands, 37 lies within, 1000 is lowered to 150 and "abc"
    // analyses nothing.
    const QByteArray reply = loadHistory(150);
    auto* countBox = m_window.control<QLineEdit>("遗漏分析期数编辑框");
    auto* grid = m_window.control<QTableWidget>("分析表格");
    auto* trend = m_window.control<QTableWidget>("走势图表格");
    for (const char* count : {"100", "37", "1000", "abc"}) {
        for (int i = 1; i <= 10; ++i) {
            // The ten radio buttons are 单选框1 to 单选框10, and each one's text is the caption passed
            // to the engine as --selection.
            auto* radio = m_window.control<QRadioButton>(("单选框" + std::to_string(i)).c_str());
            // The count is set before the click, since the click runs the analysis.
            countBox->setText(count);
            radio->click();
            const std::string where = radio->text().toStdString() + " count " + count;
            const QJsonObject expected = engineJson(
                {"omission", "--selection", radio->text(), "--count", QString::fromUtf8(count)}, reply);
            ASSERT_FALSE(expected.isEmpty()) << where;

            // The box text is compared as well, since a count above the draws is rewritten.
            EXPECT_EQ(countBox->text(), expected["box"].toString()) << where;
            const QJsonArray rows = expected["rows"].toArray();
            const QJsonArray highlight = expected["highlight"].toArray();
            ASSERT_EQ(rows.size(), 14);
            for (int row = 0; row < 14; ++row) {
                const QJsonArray cells = rows[row].toArray();
                for (int column = 0; column < 8; ++column) {
                    const QTableWidgetItem* item = grid->item(row, column);
                    EXPECT_EQ(item->text(), cells[column].toString())
                        << where << " row " << row + 1 << " column " << column;
                    // Column 0 holds the labels, which are not highlighted.
                    if (column > 0) {
                        EXPECT_EQ(item->background().color(), highlight[row].toBool() ? kHighlight : kPlain)
                            << where << " row " << row + 1 << " column " << column;
                    }
                }
            }
            const QJsonArray trendRows = expected["trend"].toArray();
            ASSERT_EQ(trend->rowCount(), trendRows.size()) << where;
            for (int row = 0; row < trend->rowCount(); ++row) {
                const QJsonArray cells = trendRows[row].toArray();
                for (int column = 0; column < 11; ++column) {
                    const QTableWidgetItem* item = trend->item(row, column);
                    // A trend cell with no item compares as empty text.
                    const QString shown = item ? item->text() : QString();
                    EXPECT_EQ(shown, cells[column].toString())
                        << where << " trend row " << row << " column " << column;
                    // Only filled digit cells have to be on the kPresent colour.
                    if (column > 0 && !shown.isEmpty()) {
                        EXPECT_EQ(item->background().color(), kPresent) << where << " trend row " << row;
                    }
                }
            }
        }
    }
}

TEST_F(WindowAgainstEngine, EveryChartButtonDrawsTheEnginesPicture) {
    QTemporaryDir folder;
    // The chart is read back from this label's pixmap after each button.
    auto* canvas = m_window.control<QLabel>("画板1");
    const struct {
        const char* button;
        const char* kind;
    } charts[] = {{"个位60期走势图", "后一"},
                  {"后二99期走势图", "后二"},
                  {"后三99期走势图", "后三"},
                  {"后四99期走势图", "后四"},
                  {"五星99期走势图", "五星"}};
    // 150 draws chart in full; 80 draws are too few for 99 and show the guide lines alone.
    for (const int draws : {150, 80}) {
        const QByteArray reply = loadHistory(draws);
        for (const auto& chart : charts) {
            m_window.control<QPushButton>(chart.button)->click();
            // Both images are converted to RGB32, so pixels compare as plain values.
            const QImage shown = canvas->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
            const QString png = folder.filePath(QString::fromUtf8(chart.kind) + ".png");
            // The engine draws the same kind of chart from the same reply into a PNG.
            ASSERT_EQ(
                runEngine({"chart", "--kind", QString::fromUtf8(chart.kind), "--png", png}, reply).exitCode,
                0);
            const QImage drawn = QImage(png).convertToFormat(QImage::Format_RGB32);
            // 346 by 328 holds the guide lines that run from x 0 to 344.
            ASSERT_EQ(shown.size(), QSize(346, 328)) << chart.button;
            ASSERT_EQ(drawn.size(), shown.size()) << chart.button;
            int differing = 0;
            int green = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    differing += shown.pixel(x, y) != drawn.pixel(x, y);
                    // Pure green pixels are counted, and the texts are expected to produce them
                    // exactly when the chart is full.
                    green += shown.pixel(x, y) == qRgb(0, 255, 0);
                }
            EXPECT_EQ(differing, 0) << chart.button << " over " << draws << " draws";
            // Texts are written exactly when the draws suffice.
            const bool full = draws >= (std::string(chart.kind) == "后一" ? 60 : 99);
            EXPECT_EQ(green > 0, full) << chart.button << " over " << draws << " draws";
        }
    }
}

TEST_F(WindowAgainstEngine, TheReductionOfAPlanGivesTheEnginesBetsForEveryFilterCombination) {
    loadHistory(150);
    // A 后三 plan is run first, so that the label holds five computed codes for the reduction to
    // use.
    m_window.formulaPage->setPlanType("后三计划");
    m_window.control<QComboBox>("找验证开始组合框")->setCurrentIndex(43);
    m_window.control<QCheckBox>("显示单式号码")->click();
    ASSERT_TRUE(runPlanInWindow(m_window, DrawState{}, m_messages));
    const QString codes = m_window.control<QLabel>("算出号标签")->text();
    ASSERT_EQ(codes.size(), 5);
    auto* box = m_window.control<BetListBox>("缩水号码编辑框");
    auto* count = m_window.control<QLabel>("缩水后数标签");
    LinkLabel* reduce = m_window.control<LinkLabel>("开始缩水号码超级链接框2");
    const struct {
        const char* box;
        const char* option;
    } filters[] = {{"单选择框", "--no-odd"},
                   {"双选择框", "--no-even"},
                   {"豹子选择框", "--no-leopard"},
                   {"组三选择框", "--no-group3"},
                   {"组六选择框", "--no-group6"}};
    // Each of the 32 values of `unticked` is one filter combination. Bit f set clears box f and
    // passes its option to the engine.
    for (int unticked = 0; unticked < 32; ++unticked) {
        QStringList arguments{"reduce", codes, "3"};
        for (int f = 0; f < 5; ++f) {
            const bool off = (unticked >> f) & 1;
            m_window.control<QCheckBox>(filters[f].box)->setChecked(!off);
            if (off)
                arguments << filters[f].option;
        }
        // The reduction runs on a worker, and events are pumped until it finishes.
        QTest::mouseClick(reduce, Qt::LeftButton);
        ASSERT_TRUE(pumpUntil([&] { return !m_window.results->reduction->reducing(); }));
        const EngineRun engine = runEngine(arguments);
        ASSERT_EQ(engine.exitCode, 0);
        // The engine writes the count on its first line and the bets on its second.
        const QList<QByteArray> lines = engine.out.split('\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(count->text().toUtf8(), lines[0]) << arguments.join(' ').toStdString();
        EXPECT_EQ(QByteArray::fromStdString(box->bets()), lines[1]) << arguments.join(' ').toStdString();
    }

    // Ten digits at five positions, on the worker: the same 100,000 bets.
    m_window.formulaPage->setPlanType("五星计划");
    // Ten digits over five positions give 10^5 = 100,000 bets.
    m_window.planResult->setWorkingCodes("0123456789");
    for (const auto& filter : filters)
        m_window.control<QCheckBox>(filter.box)->setChecked(true);
    QTest::mouseClick(reduce, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !m_window.results->reduction->reducing(); }));
    const EngineRun engine = runEngine({"reduce", "0123456789", "5"});
    const QList<QByteArray> lines = engine.out.split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(count->text().toUtf8(), lines[0]);
    const QByteArray shown = QByteArray::fromStdString(box->bets());
    // EXPECT_TRUE on the comparison reports only the two lengths on failure, instead of both lists
    // of bets.
    EXPECT_TRUE(shown == lines[1]) << "lengths " << shown.size() << " and " << lines[1].size();
    // None of the reductions may have shown a message.
    EXPECT_TRUE(m_messages.shown.isEmpty()) << m_messages.shown.join("; ").toStdString();
}

TEST_F(WindowAgainstEngine, ANewDrawRepeatsTheAnalysisWhileThePageShows) {
    QTemporaryDir folder;
    RecordingMessages messages;
    // A full application with its own data folder, pointed at the test server.
    Application program(folder.path(), messages, addressesOf(s_server->url()));
    ASSERT_TRUE(program.start());
    auto* enter = program.startWindow().control<QPushButton>("免费登陆开始使用");
    // Events are pumped until the start window enables its enter button.
    ASSERT_TRUE(pumpUntil([&] { return enter->isEnabled(); }));
    enter->click();
    MainWindow& window = program.mainWindow();
    ASSERT_TRUE(window.isVisible());
    // Entering loads a hundred draws.
    ASSERT_EQ(window.history->rowCount(), 100);
    auto* pages = window.control<QTabWidget>("高级选择夹1");
    auto* countBox = window.control<QLineEdit>("遗漏分析期数编辑框");
    auto* trend = window.control<QTableWidget>("走势图表格");
    auto* countdown = window.control<QLabel>("计时标签");

    pages->setCurrentWidget(window.analysisPage);
    window.control<QRadioButton>("单选框5")->click();
    // 个位 at the default count of 100 fills one trend row per draw.
    ASSERT_EQ(trend->rowCount(), 100);
    // A count above the draws, which the repeated analysis lowers to what is loaded.
    countBox->setText("1000");

    // The panel shows an older issue, so the server's latest comes in as a new draw.
    program.history()->state().latest->issue = "20000101-001";
    // Calls the timer handler directly instead of waiting for the timer.
    program.drawClock()->drawTimerEvent();
    ASSERT_TRUE(pumpUntil([&] { return trend->rowCount() == 101; }));
    // The repeated analysis kept the count from the box and lowered 1000 to the 101 draws.
    EXPECT_EQ(countBox->text(), "101");
    EXPECT_EQ(countdown->text(), "开奖完成");

    // Another page in front: the next draw leaves the analysis as it was.
    pages->setCurrentIndex(0);
    // Clearing the countdown lets the wait below see it set again by this draw.
    countdown->setText(QString());
    program.history()->state().latest->issue = "20000101-001";
    program.drawClock()->drawTimerEvent();
    ASSERT_TRUE(
        pumpUntil([&] { return window.history->rowCount() == 102 && countdown->text() == "开奖完成"; }));
    // Pumps events for a further 200 with no stop condition, giving a late refresh time to appear
    // before the checks.
    pumpUntil([] { return false; }, 200);
    // With the page hidden, the trend grid and the box keep the 101 of the last analysis.
    EXPECT_EQ(trend->rowCount(), 101);
    EXPECT_EQ(countBox->text(), "101");
}

} // namespace
} // namespace ql::app
