// The start-up against a maker's server that holds one reply back until the test lets it go: the
// start window is closed meanwhile, and nothing of the start-up reaches a window or a model after.

#include "../net/loopback_server.h"
#include "app/application.h"
#include "app/controllers/bootstrap.h"
#include "app/controllers/draw_clock_controller.h"
#include "app/models/adverts.h"
#include "app/models/record_grid_model.h"
#include "app/panels/result_area.h"
#include "app/windows/main_window.h"
#include "app/windows/start_window.h"
#include "maker_replies.h"
#include "support/pump_events.h"
#include "support/recording_messages.h"
#include "support/server_addresses.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace ql::app {
namespace {

using test::LoopbackServer;
using test::pumpUntil;

std::string historyPage() {
    QFile fixture(QStringLiteral(QL_FIXTURES "/history100.txt"));
    return fixture.open(QIODevice::ReadOnly) ? fixture.readAll().toStdString() : std::string();
}

// Everything the start-up changes, one line each.
std::string startUpState(Application& program) {
    StartWindow& start = program.startWindow();
    MainWindow& main = program.mainWindow();
    QStringList lines{
        "status: " + start.control<QLabel>("开始状态标签")->text(),
        "status tip: " + start.control<QLabel>("开始状态标签")->toolTip(),
        QStringLiteral("enter: %1").arg(start.control<QPushButton>("免费登陆开始使用")->isEnabled()),
        QStringLiteral("retry: %1").arg(start.control<QPushButton>("重试按钮")->isVisible()),
        QStringLiteral("advert: %1").arg(start.control<QLabel>("图片框9")->isEnabled()),
        QStringLiteral("grid rows: %1").arg(main.history->rowCount()),
        "notice: " + main.control<QPlainTextEdit>("编辑框")->toPlainText(),
        QStringLiteral("clock offset: %1").arg(program.drawClock()->clockOffset()),
        QStringLiteral("main window shown: %1").arg(main.isVisible()),
    };
    for (std::size_t slot = 0; slot < kAdvertSlots; ++slot)
        lines << QStringLiteral("advert %1: %2").arg(slot).arg(program.adverts().at(slot).target);
    return lines.join('\n').toStdString();
}

TEST(StartUpClosedMidWay, NothingOfTheStartUpReachesAWindowOrAModelAfterTheStartWindowCloses) {
    const std::string page = historyPage();
    ASSERT_FALSE(page.empty());
    const struct {
        const char* step;
        const char* heldRequest; // the start of the request line held back
    } cases[] = {
        {"settings query", "POST /ql/WPasp2.asp "},
        {"first history load", "GET /ql/1.asp?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        std::atomic<bool> released{false};
        test::MakerSettings settings;
        settings.notice = "开奖公告";
        LoopbackServer server([&](const std::string& request) -> LoopbackServer::Reply {
            if (test::requestStartsWith(request, c.heldRequest))
                released.wait(false);
            // The server's clock an hour ahead: the start-up would set the clock's offset.
            if (test::requestStartsWith(request, "GET /getSysTime.do "))
                return LoopbackServer::answer(
                    R"({"sysTime2":")" +
                    QDateTime::currentDateTime().addSecs(3600).toString("yyyy-MM-dd HH:mm:ss").toStdString() +
                    "\"}");
            if (const std::optional<std::string> reply = test::startupReply(request, settings))
                return *reply;
            if (test::requestStartsWith(request, "GET /ql/1.asp?"))
                return LoopbackServer::answer(page);
            return LoopbackServer::answer("no picture");
        });
        settings.adverts = "http://example.invalid/1*" + server.url("/1.png") + "*2099-12-31 23:59:59";
        // Lets the held reply go however the case ends, so the server can stop.
        const auto letGo = [&] {
            released = true;
            released.notify_all();
        };
        const std::shared_ptr<void> release(nullptr, [&](void*) { letGo(); });

        QTemporaryDir folder;
        RecordingMessages messages;
        Application program(folder.path(), messages, test::addressesOf(server.url()));
        QSignalSpy finished(&program, &Application::finished);
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(pumpUntil([&] {
            for (const std::string& request : server.requests())
                if (test::requestStartsWith(request, c.heldRequest))
                    return true;
            return false;
        }));
        // Whatever the workers have sent so far reaches the windows before they close.
        QCoreApplication::processEvents();
        const std::string before = startUpState(program);

        program.startWindow().close();
        EXPECT_EQ(finished.count(), 1);
        // As an update that could not be verified would end meanwhile.
        program.bootstrap()->continueWithCurrentVersion();
        letGo();
        ASSERT_TRUE(pumpUntil([&] { return program.bootstrap()->idle(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(startUpState(program), before);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("; ").toStdString();
    }
}

} // namespace
} // namespace ql::app
