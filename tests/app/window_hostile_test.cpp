// The program against a maker's server that answers the start-up as usual and then misbehaves:
// advert pictures that unpack into gigabytes, a latest draw timed far in the future, and a
// start-up history load that fails before a poll brings a draw.

#include "../net/loopback_server.h"
#include "app/application.h"
#include "app/controllers/draw_clock_controller.h"
#include "app/controllers/history_controller.h"
#include "app/controllers/plan_run_controller.h"
#include "app/models/draw_events.h"
#include "app/models/record_grid_model.h"
#include "app/panels/strips.h"
#include "app/widgets/link_label.h"
#include "app/windows/main_window.h"
#include "app/windows/start_window.h"
#include "base/time_text.h"
#include "draw/draw_clock.h"
#include "maker_replies.h"
#include "support/peak_memory.h"
#include "support/pump_events.h"
#include "support/recording_messages.h"
#include "support/server_addresses.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <climits>
#include <string>

namespace ql::app {
namespace {

using test::LoopbackServer;
using test::pumpUntil;

std::string bigEndian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

void appendChunk(std::string& png, const char* type, const std::string& data) {
    const std::string body = std::string(type, 4) + data;
    png += bigEndian(static_cast<std::uint32_t>(data.size())) + body;
    png += bigEndian(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A black RGB picture, compressed row by row: a 5,600 × 5,600 one is about 91 KB and would take
// 125 MB decoded, yet the test never holds more than a row of it.
std::string blackPng(int width, int height) {
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    std::string data;
    const std::string row(1 + 3 * static_cast<std::size_t>(width), '\0');
    char out[65536];
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        int result = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            data.append(out, sizeof out - stream.avail_out);
        } while (stream.avail_out == 0 || (last && result != Z_STREAM_END));
    }
    deflateEnd(&stream);
    std::string png = "\x89PNG\r\n\x1a\n";
    appendChunk(png, "IHDR", bigEndian(width) + bigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5));
    appendChunk(png, "IDAT", data);
    appendChunk(png, "IEND", "");
    return png;
}

std::string pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

bool startedUp(Application& program) {
    return pumpUntil(
        [&] { return program.startWindow().control<QPushButton>("免费登陆开始使用")->isEnabled(); });
}

#if defined(__SANITIZE_ADDRESS__)
constexpr long kAdvertResidentLimitMegabytes = LONG_MAX; // shadow memory says nothing of the program's
#else
constexpr long kAdvertResidentLimitMegabytes = 120;
#endif

TEST(WindowAgainstHostileServer, AdvertPicturesAreDecodedNoLargerThanTheirBoxes) {
    const std::string hostile = blackPng(5600, 5600);
    ASSERT_LT(hostile.size(), 200000u);
    QImage sane(1000, 400, QImage::Format_RGB32);
    sane.fill(Qt::red);
    const std::string saneBytes = pngOf(sane);
    sane = QImage();

    test::MakerSettings settings;
    LoopbackServer server([&](const std::string& request) -> LoopbackServer::Reply {
        if (const std::optional<std::string> reply = test::startupReply(request, settings))
            return *reply;
        if (test::requestStartsWith(request, "GET /sane.png "))
            return LoopbackServer::answer(saneBytes, "Content-Type: image/png\r\n");
        if (test::requestStartsWith(request, "GET /hostile"))
            return LoopbackServer::answer(hostile, "Content-Type: image/png\r\n");
        return LoopbackServer::answer("", "", "404 Not Found");
    });
    // The first slot a sane picture larger than its box; the other four and the start window's hostile.
    settings.adverts = "http://example.invalid/1*" + server.url("/sane.png") + "*2099-12-31 23:59:59";
    for (int slot = 2; slot <= 5; ++slot)
        settings.adverts += "|http://example.invalid/" + std::to_string(slot) + "*" +
                            server.url("/hostile" + std::to_string(slot) + ".png") + "*2099-12-31 23:59:59";

    QTemporaryDir folder;
    RecordingMessages messages;
    const test::PeakMemory peak;
    Application program(folder.path(), messages, test::addressesOf(server.url()));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(startedUp(program));
    const long peakMegabytes = peak.megabytes();
    const long residentMegabytes = test::statusMegabytes("VmRSS:");
    RecordProperty("peak_resident_megabytes", static_cast<int>(peakMegabytes));
    RecordProperty("resident_megabytes", static_cast<int>(residentMegabytes));
    EXPECT_LT(peakMegabytes, kAdvertResidentLimitMegabytes);
    EXPECT_LT(residentMegabytes, kAdvertResidentLimitMegabytes);

    // The sane picture fills its 100 × 40 box and was decoded at no more than that.
    const QLabel* first = program.mainWindow().adverts->pictures[0];
    ASSERT_FALSE(first->pixmap().isNull());
    EXPECT_LE(first->pixmap().width(), first->width());
    EXPECT_LE(first->pixmap().height(), first->height());
    // The hostile ones are refused: their boxes stay empty, their links are set all the same.
    for (std::size_t slot = 1; slot < 4; ++slot)
        EXPECT_TRUE(program.mainWindow().adverts->pictures[slot]->pixmap().isNull()) << slot;
    EXPECT_TRUE(program.startWindow().advert->pixmap().isNull());
    EXPECT_EQ(program.startWindow().advertLink->target(), "http://example.invalid/5");
}

// The data page's requests among the server's.
std::size_t dataPageRequests(const LoopbackServer& server) {
    std::size_t count = 0;
    for (const std::string& request : server.requests())
        count += test::requestStartsWith(request, "GET /ql/1.asp?");
    return count;
}

TEST(WindowAgainstHostileServer, ALatestDrawFarInTheFutureStillLeavesThePollsComing) {
    LoopbackServer server([](const std::string& request) -> LoopbackServer::Reply {
        if (const std::optional<std::string> reply = test::startupReply(request, {}))
            return *reply;
        return LoopbackServer::answer("$20991231-001|12345|2099-12-31 23:59:59$"); // the data page
    });
    QTemporaryDir folder;
    RecordingMessages messages;
    Application program(folder.path(), messages, test::addressesOf(server.url()));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(startedUp(program));
    program.startWindow().control<QPushButton>("免费登陆开始使用")->click();

    // The next draw follows the lottery's schedule from the network time, not the page's 2099.
    DrawClockController& clock = *program.drawClock();
    const std::string now = timeText(clock.networkNow());
    const std::string next = program.history()->state().nextDrawTime;
    const long long ahead = secondsBetween(now, next);
    ASSERT_GT(ahead, 0) << now << " → " << next;
    ASSERT_LE(ahead, 5 * 60 * 60) << next; // the longest gap of any schedule is four hours
    clock.clockTick();
    auto* countdown = program.mainWindow().control<QLabel>("计时标签");
    EXPECT_TRUE(QRegularExpression("^\\d+：\\d+$").match(countdown->text()).hasMatch())
        << countdown->text().toStdString();
    // Minutes and seconds fit the label, also for the longest wait a day-ahead draw allows.
    const auto fits = [countdown] {
        return countdown->fontMetrics().horizontalAdvance(countdown->text()) <=
               countdown->contentsRect().width();
    };
    EXPECT_TRUE(fits()) << countdown->text().toStdString();
    const std::string shown = program.history()->state().nextDrawTime;
    const DateTime local = clock.clock()();
    clock.setClock([local] { return local; });
    program.history()->state().nextDrawTime = timeText(addSeconds(clock.networkNow(), 29 * 60 * 60 + 59));
    clock.clockTick();
    EXPECT_EQ(countdown->text(), "1740：59");
    EXPECT_TRUE(fits()) << countdown->text().toStdString();
    program.history()->state().nextDrawTime = shown;

    // When that time has passed, the draw is overdue and the polls come.
    const std::size_t before = dataPageRequests(server);
    const DateTime overdue = addSeconds(readTimeText(next), 10 - clock.clockOffset());
    clock.setClock([overdue] { return overdue; });
    clock.clockTick();
    EXPECT_TRUE(program.mainWindow().control<QTimer>("开奖时钟")->isActive());
    ASSERT_TRUE(pumpUntil([&] { return dataPageRequests(server) > before; }));
    EXPECT_TRUE(pumpUntil([&] { return countdown->text() == "正在开奖.."; }))
        << countdown->text().toStdString();
}

std::string fixturePage() {
    QFile fixture(QStringLiteral(QL_FIXTURES "/history100.txt"));
    return fixture.open(QIODevice::ReadOnly) ? fixture.readAll().toStdString() : std::string();
}

TEST(WindowAgainstHostileServer, ANewDrawAfterAFailedStartUpLoadLoadsTheHistoryAndRerunsThePlan) {
    const std::string page = fixturePage();
    ASSERT_FALSE(page.empty());
    // The data page holds the latest draw first, then the rows: the hundred draws of the fixture
    // with their newest one repeated ahead of them, as the server sends them.
    const std::string newest = page.substr(1, page.find('#') - 1);
    const std::string hundred = "$" + newest + "#" + page.substr(1);
    const std::string latest = "$" + newest + "$"; // a poll's page: the latest draw alone
    std::atomic<bool> loadsFail{true};
    LoopbackServer server([&](const std::string& request) -> LoopbackServer::Reply {
        if (const std::optional<std::string> reply = test::startupReply(request, {}))
            return *reply;
        if (request.find("&j=1 ") != std::string::npos)
            return LoopbackServer::answer(latest);
        return loadsFail ? LoopbackServer::answer("", "", "503 Service Unavailable")
                         : LoopbackServer::answer(hundred);
    });
    QTemporaryDir folder;
    RecordingMessages messages;
    Application program(folder.path(), messages, test::addressesOf(server.url()));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(startedUp(program));
    MainWindow& window = program.mainWindow();
    ASSERT_EQ(window.history->rowCount(), 0); // the start-up load failed

    // A later poll brings a draw: the grid would hold that one row, too few for any plan.
    loadsFail = false;
    QSignalSpy arrived(window.drawEvents, &DrawEvents::newDrawArrived);
    auto* planText = window.control<QPlainTextEdit>("编辑框");
    planText->clear();
    program.drawClock()->drawTimerEvent();
    ASSERT_TRUE(pumpUntil([&] { return arrived.count() == 1; }));
    // The grid holds the page's hundred draws, not the poll's one row.
    EXPECT_EQ(window.history->rowCount(), 100);
    EXPECT_TRUE(arrived.at(0).at(0).toBool()); // the plan was rerun, so automatic sending posts it
    EXPECT_FALSE(planText->toPlainText().isEmpty());
    EXPECT_FALSE(planText->toPlainText().startsWith(kPlanNotRerunText))
        << planText->toPlainText().toStdString();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("; ").toStdString();
}

} // namespace
} // namespace ql::app
