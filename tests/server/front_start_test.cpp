// The front started and stopped again and again with many socket threads: each thread begins
// its work (accepting, flushing its log) while the later threads are still being set up, so
// whatever they share must be complete before the first one runs. Built under AddressSanitizer
// too, where a thread that reads a table still being filled in stops the program.

#include "server/http_front.h"
#include "support/server_process.h"

#include <gtest/gtest.h>

#include <string>

namespace ql {
namespace {

class Hello : public HttpHandler {
  public:
    std::optional<HttpReply> answer(const IncomingRequest&, std::size_t) override {
        return HttpReply::make(200, "hello\n", "text/plain; charset=utf-8");
    }
    HttpReply work(const IncomingRequest&, std::size_t) override { return refusal(500, {}); }
    HttpReply refusal(int status, std::string_view) const override {
        return HttpReply::make(status, "error\n", "text/plain; charset=utf-8");
    }
};

TEST(HttpFrontStart, EveryStartWithManyThreadsServesAndStops) {
    Hello handler;
    for (int round = 0; round < 60; ++round) {
        FrontOptions options;
        options.threads = 32;
        options.workers = 1;
        HttpFront front(handler, options);
        std::string error;
        const int port = front.listen("127.0.0.1", 0, nullptr, error);
        ASSERT_GT(port, 0) << error;
        front.start();
        const std::string reply = test::rawRequest(port, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_NE(reply.find("200 OK"), std::string::npos) << "round " << round << ": " << reply;
        EXPECT_NE(reply.find("hello"), std::string::npos) << "round " << round;
        front.stop();
    }
}

} // namespace
} // namespace ql
