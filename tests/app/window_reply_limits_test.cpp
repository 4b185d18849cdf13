// The program against a server whose replies never end: each request keeps no more than its
// limit, the program's resident memory stays under 200 MB, and the start window says what failed.

#include "../net/loopback_server.h"
#include "app/application.h"
#include "app/controllers/bootstrap.h"
#include "app/pages/draw_page.h"
#include "app/windows/main_window.h"
#include "app/windows/start_window.h"
#include "draw/data_page_request.h"
#include "maker_replies.h"
#include "net/query_layout.h"
#include "net/remote_query.h"
#include "support/peak_memory.h"
#include "support/pump_events.h"
#include "support/recording_messages.h"
#include "support/server_addresses.h"

#include <ql_build_settings.h>

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace ql::app {
namespace {

using test::LoopbackServer;
using test::PeakMemory;

constexpr std::uint64_t kGigabyte = std::uint64_t{1} << 30;

// A sanitizer build keeps shadow memory and quarantined blocks: its marks say nothing of the program's.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kResidentLimitMegabytes = LONG_MAX;
#else
constexpr long kResidentLimitMegabytes = 200;
#endif

TEST(WindowAgainstEndlessReplies, AnEndlessTokenReplyEndsTheQueryThere) {
    LoopbackServer server([](const std::string&) { return LoopbackServer::Reply::filled(kGigabyte, false); });
    QTemporaryDir folder;
    RecordingMessages messages;
    const PeakMemory peak;
    Application program(folder.path(), messages, test::addressesOf(server.url()));
    ASSERT_TRUE(program.start());
    auto* retry = program.startWindow().control<QPushButton>("重试按钮");
    ASSERT_TRUE(test::pumpUntil([&] { return retry->isVisible(); }));
    const auto* status = program.startWindow().control<QLabel>("开始状态标签");
    EXPECT_EQ(status->text(), kStatusNoServer);
    EXPECT_EQ(status->toolTip().toStdString(), replyTooLargeError(kTokenReplyLimit));
    EXPECT_EQ(server.requests().size(), 1u); // the query itself is never sent
    EXPECT_LT(peak.megabytes(), kResidentLimitMegabytes);
}

TEST(WindowAgainstEndlessReplies, AnEndlessDataPageIsReportedWhereTheHistoryWouldShow) {
    LoopbackServer server([](const std::string& request) -> LoopbackServer::Reply {
        if (const std::optional<std::string> reply = test::startupReply(request, {}))
            return *reply;
        return LoopbackServer::Reply::filled(kGigabyte, false); // the data page
    });
    QTemporaryDir folder;
    RecordingMessages messages;
    const PeakMemory peak;
    Application program(folder.path(), messages, test::addressesOf(server.url()));
    ASSERT_TRUE(program.start());
    const QLabel* loading = program.mainWindow().drawPage->loading;
    const std::string failure = "读取失败：" + replyTooLargeError(dataPageReplyLimit(100));
    ASSERT_TRUE(test::pumpUntil([&] {
        return loading->text().toStdString().find(failure) != std::string::npos;
    })) << loading->text().toStdString();
    EXPECT_LT(peak.megabytes(), kResidentLimitMegabytes);
}

} // namespace
} // namespace ql::app
