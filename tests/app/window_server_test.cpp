// The windows against a qingluan-server started on a free loopback port.

#include "app/application.h"
#include "app/controllers/bootstrap.h"
#include "app/controllers/clock_calibration.h"
#include "app/controllers/draw_clock_controller.h"
#include "app/controllers/formula_search_controller.h"
#include "app/controllers/history_controller.h"
#include "app/models/record_grid_model.h"
#include "app/update_install.h"
#include "app/widgets/link_label.h"
#include "app/windows/main_window.h"
#include "app/windows/start_window.h"
#include "draw/draw_history.h"
#include "net/update_receiver.h"
#include "support/pump_events.h"
#include "support/recording_messages.h"
#include "support/server_addresses.h"
#include "support/server_process.h"

#include <ql_build_settings.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace ql::app {
namespace {

using test::addressesOf;
using test::pumpUntil;

class WindowAgainstServer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_server = new test::ServerProcess({"serve", "--listen", "127.0.0.1:0", "--data",
                                            test::temporaryFolder("window-server"), "--publish-delay", "0"});
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_server->started()); }

    QString status(Application& program) {
        return program.startWindow().control<QLabel>("开始状态标签")->text();
    }
    bool startedUp(Application& program) {
        // The enter button and the status of the later delivery.
        return pumpUntil([&] {
            return program.startWindow().control<QPushButton>("免费登陆开始使用")->isEnabled() &&
                   status(program).startsWith("初始化完成，请进入");
        });
    }

    static test::ServerProcess* s_server;
    QTemporaryDir m_folder;
    RecordingMessages m_messages;
};

test::ServerProcess* WindowAgainstServer::s_server = nullptr;

TEST_F(WindowAgainstServer, StartWindowLoadsHistoryAndAdvertsThenEntersTheMainWindow) {
    Application program(m_folder.path(), m_messages, addressesOf(s_server->url()));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(startedUp(program)) << status(program).toStdString();
    EXPECT_TRUE(status(program) == kStatusReadyHistoryLast || status(program) == kStatusReadyAdvertsLast)
        << status(program).toStdString();
    EXPECT_TRUE(m_messages.shown.isEmpty()) << m_messages.shown.join("; ").toStdString();

    MainWindow& window = program.mainWindow();
    ASSERT_EQ(window.control<QTableView>("表格")->model(), window.history);
    const RecordGridModel& grid = *window.history;
    ASSERT_EQ(grid.rowCount(), 100);
    EXPECT_EQ(window.control<QLabel>("记数标签")->text(), "100");
    EXPECT_EQ(window.control<QLabel>("选择的彩种标签")->text(), "重庆时时彩");
    for (int row = 0; row < grid.rowCount(); row += 17) {
        const GridRow expected =
            makeGridRow(grid.text(row, 1).toStdString(), grid.text(row, 2).toStdString());
        EXPECT_EQ(grid.text(row, 3).toStdString(), expected.oddEven);
        EXPECT_EQ(grid.text(row, 4).toStdString(), expected.tripleKind);
        EXPECT_EQ(grid.text(row, 5).toStdString(), expected.sum);
        EXPECT_EQ(grid.text(row, 6).toStdString(), expected.span);
    }
    // The draw panel shows record 0, the newest draw, which is also grid row 1.
    EXPECT_EQ(window.control<QLabel>("期号标签")->text(), grid.text(0, 1));
    const auto* starts = window.control<QComboBox>("找验证开始组合框");
    EXPECT_EQ(starts->count(), 103); // four choices and the issues of all rows but the oldest
    EXPECT_EQ(starts->currentIndex(), 20);
    EXPECT_FALSE(window.control<QLabel>("画板1")->pixmap().isNull());
    EXPECT_FALSE(window.control<QPlainTextEdit>("编辑框")->toPlainText().isEmpty()); // the server's notice

    program.startWindow().control<QPushButton>("免费登陆开始使用")->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(program.startWindow().isVisible());
    EXPECT_TRUE(window.control<QTimer>("计时时钟")->isActive());
}

TEST_F(WindowAgainstServer, APollAddsARowOnlyForANewIssueAndRerunsThePlan) {
    Application program(m_folder.path(), m_messages, addressesOf(s_server->url()));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(startedUp(program));
    MainWindow& window = program.mainWindow();
    const RecordGridModel* grid = window.history;
    auto* countdown = window.control<QLabel>("计时标签");

    program.drawClock()->drawTimerEvent(); // same issue as shown
    ASSERT_TRUE(pumpUntil([&] { return countdown->text() == "正在开奖.."; }));
    EXPECT_EQ(grid->rowCount(), 100);
    EXPECT_TRUE(window.control<QTimer>("开奖时钟")->isActive());

    // The panel shows an older issue: the server's latest is a new draw to the window.
    program.history()->state().latest->issue = "20000101-001";
    window.control<QPlainTextEdit>("编辑框")->clear();
    program.drawClock()->drawTimerEvent();
    ASSERT_TRUE(pumpUntil([&] { return countdown->text() == "开奖完成"; }));
    EXPECT_EQ(grid->rowCount(), 101);
    EXPECT_EQ(window.control<QLabel>("记数标签")->text(), "101");
    EXPECT_FALSE(window.control<QPlainTextEdit>("编辑框")->toPlainText().isEmpty());
    EXPECT_FALSE(window.control<QTimer>("动画计时时钟")->isActive());
}

TEST_F(WindowAgainstServer, APlanRunOnAnEmptyGridLoadsTheHistoryFirst) {
    Application program(m_folder.path(), m_messages, addressesOf(s_server->url()));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(startedUp(program));
    MainWindow& window = program.mainWindow();
    // Five rows left of the hundred: too few for a plan run.
    const std::vector<GridRow> rows = window.history->rows();
    window.history->clear();
    for (int row = 4; row >= 0; --row)
        window.history->addNewest(rows[static_cast<std::size_t>(row)]);
    const RecordGridModel* grid = window.history;
    window.control<QPlainTextEdit>("编辑框")->clear();
    window.control<QPushButton>("开始计划按钮")->click();
    ASSERT_TRUE(
        pumpUntil([&] { return !window.control<QPlainTextEdit>("编辑框")->toPlainText().isEmpty(); }));
    EXPECT_EQ(grid->rowCount(), 100);
    EXPECT_TRUE(m_messages.shown.isEmpty()) << m_messages.shown.join("; ").toStdString();
}

TEST_F(WindowAgainstServer, CountdownTexts) {
    Application program(m_folder.path(), m_messages, addressesOf(s_server->url()));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(startedUp(program));
    MainWindow& window = program.mainWindow();
    program.history()->state().nextDrawTime = "2026年12月12日12时";
    const DateTime draw{2026, 12, 12, 12, 0, 0};
    program.drawClock()->setClockOffset(0);
    const struct {
        long long before;
        const char* expected;
    } cases[] = {{125, "2：5"}, {59, "0：59"}, {-2, "准备开奖.."}, {-6, "正在开奖.."}};
    for (const auto& c : cases) {
        program.drawClock()->setClock([&] { return addSeconds(draw, -c.before); });
        program.drawClock()->clockTick();
        EXPECT_EQ(window.control<QLabel>("计时标签")->text().toStdString(), c.expected) << c.before;
    }
    EXPECT_TRUE(window.control<QTimer>("动画计时时钟")->isActive());
    EXPECT_EQ(window.control<QTimer>("开奖时钟")->interval(), 2000);
}

// The window's state lives in its controllers: labels and links only show it. Captions reworded
// under the program's feet change nothing of the clock, the new-draw detection, the search's
// toggle or the data-source switch.
TEST_F(WindowAgainstServer, RewordedCaptionsChangeNoBehaviour) {
    Application program(m_folder.path(), m_messages, addressesOf(s_server->url()));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(startedUp(program));
    program.startWindow().control<QPushButton>("免费登陆开始使用")->click();
    MainWindow& window = program.mainWindow();
    for (const char* name :
         {"时间标签", "下期时间标签", "计时标签", "期号标签", "最新开奖时间标签", "选择的彩种标签"})
        window.control<QLabel>(name)->setText("改过的文字");
    for (const char* name : {"搜索新公式超级链接框", "换QQ接口超级链接框", "手动刷新记录超级链接框"})
        window.control<LinkLabel>(name)->setText("改过的文字");
    auto* countdown = window.control<QLabel>("计时标签");

    // The clock counts down to the next draw it keeps.
    const DateTime draw{2026, 12, 12, 12, 0, 0};
    program.history()->state().nextDrawTime = "2026年12月12日12时";
    program.drawClock()->setClockOffset(0);
    program.drawClock()->setClock([&] { return addSeconds(draw, -125); });
    program.drawClock()->clockTick();
    EXPECT_EQ(countdown->text(), "2：5");
    program.drawClock()->setClock(localNow);

    // The issue label no longer shows the latest issue, yet a poll of the same draw finds nothing new.
    program.drawClock()->drawTimerEvent();
    ASSERT_TRUE(pumpUntil([&] { return countdown->text() == "正在开奖.."; }));
    EXPECT_EQ(window.history->rowCount(), 100);
    program.history()->state().latest->issue = "20000101-001";
    program.drawClock()->drawTimerEvent();
    ASSERT_TRUE(pumpUntil([&] { return countdown->text() == "开奖完成"; }));
    EXPECT_EQ(window.history->rowCount(), 101);
    EXPECT_EQ(window.control<QLabel>("期号标签")->text(), window.history->text(0, 1));

    // The search link starts a search and stops it whatever its caption read.
    auto* search = window.control<LinkLabel>("搜索新公式超级链接框");
    emit search->clicked();
    EXPECT_EQ(search->text(), "停止搜索");
    EXPECT_TRUE(program.formulaSearch()->searching());
    emit search->clicked();
    EXPECT_EQ(search->text(), "搜索新公式");
    EXPECT_TRUE(pumpUntil([&] { return !program.formulaSearch()->searching(); }));

    // The switch offers the other interface each time.
    auto* source = window.control<LinkLabel>("换QQ接口超级链接框");
    emit source->clicked();
    EXPECT_EQ(source->text(), "更换QQ和腾讯接口  1");
    emit source->clicked();
    EXPECT_EQ(source->text(), "更换QQ和腾讯接口  2");
}

TEST_F(WindowAgainstServer, CalibrationShowsTheOffsetOrFallsBackToLocalTime) {
    Application program(m_folder.path(), m_messages, addressesOf(s_server->url()));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(startedUp(program));
    MainWindow& window = program.mainWindow();
    auto* interval = window.control<QLabel>("时间间隔标签");
    // The server's clock is this machine's, 30 seconds behind the clock the window is given.
    program.drawClock()->setClock([] { return addSeconds(localNow(), 30); });
    program.calibration()->calibrate(s_server->url() + "/getSysTime.do");
    EXPECT_EQ(interval->text(), "校准中");
    ASSERT_TRUE(pumpUntil([&] { return interval->text() != "校准中"; }));
    EXPECT_NEAR(interval->text().toInt(), -31, 1);
    EXPECT_EQ(program.drawClock()->clockOffset(), interval->text().toInt());
    EXPECT_TRUE(window.control<QTimer>("计时时钟")->isActive());

    program.calibration()->calibrate("http://127.0.0.1:1/getSysTime.do");
    ASSERT_TRUE(pumpUntil([&] { return interval->text() != "校准中"; }));
    EXPECT_EQ(interval->text(), "0");
    EXPECT_EQ(program.drawClock()->clockOffset(), 0);
    // The box comes after the worker's delivery, from the event loop.
    ASSERT_TRUE(pumpUntil([&] { return !m_messages.shown.isEmpty(); }));
    EXPECT_TRUE(m_messages.shown.back().startsWith("校正网络时间失败"));
}

TEST_F(WindowAgainstServer, AFetchSupersededByATabChangeLeavesNoTraceOfTheOldLottery) {
    Application program(m_folder.path(), m_messages, addressesOf(s_server->url()));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(startedUp(program));
    MainWindow& window = program.mainWindow();
    auto* tabs = window.control<QTabBar>("彩种选择夹");
    tabs->setCurrentIndex(1); // starts a fetch of 河内五分彩 ...
    tabs->setCurrentIndex(3); // ... superseded at once by QQ分分彩
    ASSERT_TRUE(pumpUntil([&] { return window.control<QLabel>("选择的彩种标签")->text() == "QQ分分彩"; }));
    QCoreApplication::processEvents();
    const RecordGridModel& grid = *window.history;
    ASSERT_EQ(grid.rowCount(), 100);
    for (int row = 0; row < grid.rowCount(); ++row)
        ASSERT_EQ(grid.text(row, 1).size(), 13) << row; // four-digit serials only
    EXPECT_EQ(window.control<QLabel>("期号标签")->text().size(), 13);
}

// Workers' values on their way to the user-interface thread: delivered and not run yet.
int heldWorkers() {
    return ui::WorkerLink::pendingDeliveries();
}

// Waits, without running the event loop, until `count` workers are held at the user-interface thread.
bool workersWaiting(int count) {
    QElapsedTimer timer;
    timer.start();
    while (heldWorkers() < count && timer.elapsed() < 30000)
        QThread::msleep(5);
    return heldWorkers() >= count;
}

TEST_F(WindowAgainstServer, ClosingTheWindowWhileEachWorkersValueIsOnItsWayEndsCleanly) {
    struct Case {
        const char* worker;
        bool startUpFirst; // let the start-up finish before the worker starts
        std::function<bool(Application&)>
            runUntil; // or run the start-up one event at a time until this holds
        int waiting;  // values of workers on their way to the window
        std::function<void(Application&)> startWorker;
    };
    const std::string base = s_server->url();
    const auto advertsLoading = [](Application& program) { return program.bootstrap()->advertsLoading(); };
    const Case cases[] = {
        // The start-up's steps deliver what they read and wait for nothing: the window closes while
        // the settings query runs.
        {"bootstrap", false, nullptr, 0, [](Application&) {}},
        // The advert loader goes on meanwhile; the first history load waits once the events stop.
        {"advert and first history load", false, advertsLoading, 1, [](Application&) {}},
        {"history fetch", true, nullptr, 1,
         [](Application& program) {
             emit program.mainWindow().control<LinkLabel>("手动刷新记录超级链接框")->clicked();
         }},
        {"poll", true, nullptr, 1, [](Application& program) { program.drawClock()->drawTimerEvent(); }},
        {"calibration", true, nullptr, 1,
         [base](Application& program) { program.calibration()->calibrate(base + "/getSysTime.do"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worker);
        // On a loaded machine the moment a case waits for can pass within one round of events; a
        // start-up seen to finish without it is tried again with a new program.
        bool reached = false;
        for (int attempt = 0; attempt < 3 && !reached; ++attempt) {
            QTemporaryDir folder;
            Application program(folder.path(), m_messages, addressesOf(base));
            QSignalSpy finished(&program, &Application::finished);
            ASSERT_TRUE(program.start());
            if (c.startUpFirst) {
                ASSERT_TRUE(startedUp(program));
            }
            if (c.runUntil) {
                const auto enterEnabled = [&] {
                    return program.startWindow().control<QPushButton>("免费登陆开始使用")->isEnabled();
                };
                // One round of pending events at a time, so the moment it holds is not run past.
                QElapsedTimer timer;
                timer.start();
                while (!c.runUntil(program) && !enterEnabled() && timer.elapsed() < 30000) {
                    QCoreApplication::processEvents();
                    QThread::msleep(1);
                }
                if (!c.runUntil(program)) {
                    ASSERT_TRUE(enterEnabled())
                        << "start window: " << status(program).toStdString() << " ("
                        << program.startWindow().control<QLabel>("开始状态标签")->toolTip().toStdString()
                        << "); messages: " << m_messages.shown.join(" | ").toStdString() << "; "
                        << s_server->diagnosis();
                    continue;
                }
            }
            reached = true;
            c.startWorker(program);
            ASSERT_TRUE(workersWaiting(c.waiting)) << heldWorkers();
            program.mainWindow().show();
            program.mainWindow().close();
            EXPECT_EQ(finished.count(), 1);
        }
        ASSERT_TRUE(reached) << "each start-up ran past the moment";
        // Whatever the workers had queued for the windows is dropped, never run.
        QCoreApplication::processEvents();
        EXPECT_EQ(heldWorkers(), 0);
    }
}

// A qingluan-server whose settings announce version 3.0.0, newer than any build's.
std::unique_ptr<test::ServerProcess> serverWithVersion3(const std::string& name) {
    const std::string data = test::temporaryFolder(name);
    test::runServerCommand({"set", "版本号", "3.0.0", "--data", data});
    return std::make_unique<test::ServerProcess>(
        std::vector<std::string>{"serve", "--listen", "127.0.0.1:0", "--data", data, "--publish-delay", "0"});
}

// Keeps, with each message, its title and the start window's status at that moment.
class MessagesWithStatus : public MessageSink {
  public:
    void show(const QString& text, const QString& title) override {
        shown << text;
        titles << title;
        statuses << (status ? status->text() : QString());
    }
    QLabel* status = nullptr;
    QStringList shown, titles, statuses;
};

TEST(WindowWithNewerServer, ABuildWithoutAKeySaysTheUpdateCannotBeVerifiedAndLetsTheUserEnter) {
    const auto newer = serverWithVersion3("window-update");
    const test::ServerProcess& server = *newer;
    ASSERT_TRUE(server.started());
    QTemporaryDir folder;
    MessagesWithStatus messages;
    ServerAddresses addresses = addressesOf(server.url());
    addresses.updatePublicKeyHex.clear(); // as every build made without -DQL_UPDATE_PUBLIC_KEY
    Application program(folder.path(), messages, addresses);
    messages.status = program.startWindow().control<QLabel>("开始状态标签");
    QStringList statuses;
    ASSERT_TRUE(program.start());
    QObject::connect(program.bootstrap(), &Bootstrap::updateRequested,
                     [&] { statuses << messages.status->text(); });
    // The new version is downloaded, fails its check and goes; the history loads and the enter
    // button comes as with the server's own version.
    auto* enter = program.startWindow().control<QPushButton>("免费登陆开始使用");
    ASSERT_TRUE(pumpUntil([&] {
        return enter->isEnabled() && messages.status->text().startsWith("初始化完成，请进入");
    })) << messages.status->text().toStdString();
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.front(), kStatusNewVersion);
    ASSERT_EQ(messages.shown.size(), 1) << messages.shown.join("; ").toStdString();
    EXPECT_EQ(messages.shown[0].toStdString(), unverifiedUpdateMessage(UnverifiedReason::NoKey));
    EXPECT_EQ(messages.titles[0].toStdString(), kUpdateUnverifiedTitle);
    EXPECT_EQ(program.mainWindow().history->rowCount(), 100);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"planbook.ini"});
    QSignalSpy finished(&program, &Application::finished);
    enter->click();
    EXPECT_TRUE(program.mainWindow().isVisible());
    EXPECT_EQ(finished.count(), 0);
}

// An update file that, when run, writes its arguments into `marker`: as large as the smallest
// update the program takes.
QByteArray markerProgram(const QString& marker) {
    QByteArray script = "#!/bin/sh\necho \"$@\" > '" + marker.toUtf8() + "'\n";
    while (script.size() < 512000)
        script += "# padding to the smallest size an update may have\n";
    return script;
}

TEST(WindowWithNewerSignedServer, TheDemoKeySetUpLetsTheProgramDownloadVerifyAndStartTheNewVersion) {
    // The steps of tools/run.sh: a key pair kept with the server's data, the program built with
    // its public key (given here as the build would), the server started with its private key.
    const QString data = QString::fromStdString(test::temporaryFolder("window-signed-update"));
    QProcess keys;
    keys.start(QStringLiteral("bash"), {QStringLiteral(QL_SOURCE_DIR "/tools/demo-signing-key.sh"),
                                        QStringLiteral(QL_SERVER_BINARY), data});
    ASSERT_TRUE(keys.waitForFinished(30000) && keys.exitCode() == 0)
        << keys.readAllStandardError().toStdString();
    const QString publicKeyHex = QString::fromLatin1(keys.readAllStandardOutput()).trimmed();
    ASSERT_EQ(publicKeyHex.size(), 64);
    // Run again it keeps the pair it made.
    keys.start(QStringLiteral("bash"), {QStringLiteral(QL_SOURCE_DIR "/tools/demo-signing-key.sh"),
                                        QStringLiteral(QL_SERVER_BINARY), data});
    ASSERT_TRUE(keys.waitForFinished(30000) && keys.exitCode() == 0);
    EXPECT_EQ(QString::fromLatin1(keys.readAllStandardOutput()).trimmed(), publicKeyHex);

    QTemporaryDir folder;
    const QString marker = folder.filePath("new-version-ran");
    ASSERT_TRUE(QDir().mkpath(data + "/update"));
    QFile update(data + "/update/qingluan-update");
    ASSERT_TRUE(update.open(QIODevice::WriteOnly));
    update.write(markerProgram(marker));
    update.close();
    ASSERT_EQ(test::runServerCommand({"set", "版本号", "3.0.0", "--data", data.toStdString()}), 0);
    test::ServerProcess server({"serve", "--listen", "127.0.0.1:0", "--data", data.toStdString(),
                                "--signing-key", (data + "/signing/signing-key.pem").toStdString()});
    ASSERT_TRUE(server.started());

    RecordingMessages messages;
    ServerAddresses addresses = addressesOf(server.url());
    addresses.updatePublicKeyHex = publicKeyHex.toStdString();
    Application program(folder.path(), messages, addresses);
    QSignalSpy finished(&program, &Application::finished);
    ASSERT_TRUE(program.start());
    // The new version takes the running program's name in the program's folder and runs from there,
    // told to wait for this process; this one ends. The folder holds no other copy.
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo(marker).size() > 0; }))
        << program.startWindow().control<QLabel>("开始状态标签")->text().toStdString() << " "
        << messages.shown.join("; ").toStdString();
    const QString programName = QFileInfo(QString::fromStdString(runningExecutablePath())).fileName();
    const std::string installed = folder.filePath(programName).toStdString();
    QFile ran(marker);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(ran.readAll().trimmed().toStdString(),
              "--replace-old " + installed + " " + std::to_string(QCoreApplication::applicationPid()));
    QStringList expected{"new-version-ran", "planbook.ini", programName};
    expected.sort();
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name), expected);
    EXPECT_TRUE(pumpUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("; ").toStdString();
    EXPECT_EQ(program.startWindow().control<QLabel>("开始状态标签")->text().toStdString(),
              kUpdateCompleteStatus);
}

TEST(WindowWithNewerServer, AnInstalledCopySaysThePackageManagerUpdatesItAndGoesOn) {
    const auto newer = serverWithVersion3("window-installed");
    const test::ServerProcess& server = *newer;
    ASSERT_TRUE(server.started());
    QTemporaryDir folder;
    MessagesWithStatus messages;
    Application program(folder.path(), messages, addressesOf(server.url()), /*selfUpdate=*/false);
    messages.status = program.startWindow().control<QLabel>("开始状态标签");
    bool updateRequested = false;
    ASSERT_TRUE(program.start());
    QObject::connect(program.bootstrap(), &Bootstrap::updateRequested, [&] { updateRequested = true; });
    // The history loads and the enter button comes as with the server's own version.
    auto* enter = program.startWindow().control<QPushButton>("免费登陆开始使用");
    ASSERT_TRUE(pumpUntil([&] { return enter->isEnabled(); })) << messages.status->text().toStdString();
    ASSERT_EQ(messages.shown.size(), 1) << messages.shown.join("; ").toStdString();
    EXPECT_EQ(messages.shown[0].toStdString(), packagedUpdateMessage("3.0.0", build::kVersionText));
    EXPECT_EQ(messages.titles[0].toStdString(), kPackagedUpdateTitle);
    EXPECT_EQ(messages.statuses[0].toStdString(), kPackagedUpdateStatus);
    EXPECT_FALSE(updateRequested);
    EXPECT_EQ(program.mainWindow().history->rowCount(), 100);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"planbook.ini"}); // nothing downloaded
}

TEST(WindowWithoutServer, SaysSoAndOffersARetryInsteadOfUpdating) {
    QTemporaryDir folder;
    RecordingMessages messages;
    Application program(folder.path(), messages, addressesOf("http://127.0.0.1:1"));
    bool updateRequested = false;
    ASSERT_TRUE(program.start());
    QObject::connect(program.bootstrap(), &Bootstrap::updateRequested, [&] { updateRequested = true; });
    auto* retry = program.startWindow().control<QPushButton>("重试按钮");
    ASSERT_TRUE(pumpUntil([&] { return retry->isVisible(); }));
    EXPECT_EQ(program.startWindow().control<QLabel>("开始状态标签")->text(), kStatusNoServer);
    EXPECT_FALSE(program.startWindow().control<QPushButton>("免费登陆开始使用")->isEnabled());
    EXPECT_FALSE(updateRequested);
}

} // namespace
} // namespace ql::app
