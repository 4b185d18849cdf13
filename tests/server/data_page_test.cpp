/*
 * Checks the data page and its cache on a small recorded fixture and on seeded simulated draws.
 * Each test asks dataPage or DataPageCache for a lottery code and a count text at an epoch second,
 * then compares the status and the body, whose entries are joined by '#' between two '$'. Recorded
 * draws are parsed with a five second publishing delay, so a draw shows only five seconds after
 * its time.
 */
#include "server/data_page.h"

#include "base/text_split.h"
#include "base/time_text.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

long long at(const char* text) {
    return toEpochSeconds(readTimeText(text));
}

// The cqssc lines are out of order, one ends in CRLF and a blank line separates them; parsing must
// still succeed, and the pages below list draws by issue, not by file order.
std::unique_ptr<RecordedDraws> fixture() {
    std::string error;
    auto draws = RecordedDraws::parse("[cqssc]\n"
                                      "20240105-010|11111|2024-01-05 07:30:00\n"
                                      "20240105-012|33333|2024-01-05 08:10:00\r\n"
                                      "\n"
                                      "20240105-011|22222|2024-01-05 07:50:00\n"
                                      "[hn60]\n"
                                      "20240105-0001|44444|2024-01-05 00:01:00\n",
                                      "fixture", 5, error);
    EXPECT_TRUE(draws) << error;
    return draws;
}

TEST(DataPage, CountOneIsTheLatestAloneAndMoreRepeatItFirst) {
    const auto draws = fixture();
    const long long now = at("2024-01-05 08:10:05");
    // Count 1 gives the latest published draw alone; count 2 gives it first and then the two
    // newest, so 012 appears twice.
    EXPECT_EQ(dataPage(*draws, "cqssc", "1", now).body, "$20240105-012|33333|2024-01-05 08:10:00$");
    EXPECT_EQ(dataPage(*draws, "cqssc", "2", now).body,
              "$20240105-012|33333|2024-01-05 08:10:00#20240105-012|33333|2024-01-05 08:10:00"
              "#20240105-011|22222|2024-01-05 07:50:00$");
    const ServedPage all = dataPage(*draws, "cqssc", "100", now);
    // Count 100 exceeds the three cqssc draws: the repeated latest plus three gives four entries,
    // and the hn60 draw is not among them.
    EXPECT_EQ(splitText(textBetween(all.body, "$", "$"), "#").size(), 4u);
}

TEST(DataPage, DrawsWaitForThePublishDelay) {
    const auto draws = fixture();
    // At 08:10:04, one second short of 08:10:00 plus five, 012 is still hidden; at 07:00:00
    // nothing is out and the body is only '$$'.
    EXPECT_EQ(dataPage(*draws, "cqssc", "1", at("2024-01-05 08:10:04")).body,
              "$20240105-011|22222|2024-01-05 07:50:00$");
    EXPECT_EQ(dataPage(*draws, "cqssc", "1", at("2024-01-05 07:00:00")).body, "$$");
}

TEST(DataPage, UnknownCodesAndBadCountsGetAnEmptyPayload) {
    const auto draws = fixture();
    const long long now = at("2024-01-05 09:00:00");
    // Unknown or empty codes get 404, and codes are matched case sensitively; zero, empty,
    // negative, exponent and ten digit counts get 400; all of them get the '$$' body.
    const struct {
        const char* code;
        const char* count;
        int status;
    } cases[] = {
        {"xyz", "1", 404},    {"", "1", 404},        {"cqssc", "0", 400},          {"cqssc", "", 400},
        {"cqssc", "-1", 400}, {"cqssc", "1e3", 400}, {"cqssc", "9999999999", 400}, {"CQSSC", "1", 404}};
    for (const auto& c : cases) {
        const ServedPage reply = dataPage(*draws, c.code, c.count, now);
        EXPECT_EQ(reply.body, "$$") << c.code << " " << c.count;
        EXPECT_EQ(reply.status, c.status) << c.code << " " << c.count;
    }
    EXPECT_EQ(dataPage(*draws, "qqffc", "5", now).body, "$$"); // no section: no draws
}

TEST(DataPage, LargeCountsAreCapped) {
    const SimulatedDraws draws(7, 5);
    const ServedPage reply = dataPage(draws, "hn60", "100000", at("2024-01-05 09:00:00"));
    // The body holds the repeated latest draw plus kMaxDataPageCount draws, so 100000 is cut to
    // the cap rather than refused.
    EXPECT_EQ(splitText(textBetween(reply.body, "$", "$"), "#").size(), 1u + kMaxDataPageCount);
}

TEST(SimulatedDraws, SameSeedSameHistoryAndFiveDigits) {
    const SimulatedDraws a(42, 5);
    const SimulatedDraws b(42, 5);
    const SimulatedDraws c(43, 5);
    const long long now = at("2024-01-05 09:00:00");
    // txffc issue n is drawn n minutes after midnight, so at 09:00:00 issue 0540 is not yet out
    // and 0539 from 08:59 comes first.
    const auto first = a.latest(*lotteryByCode("txffc"), now, 50);
    EXPECT_EQ(dataPage(a, "txffc", "50", now).body, dataPage(b, "txffc", "50", now).body);
    EXPECT_NE(dataPage(a, "txffc", "50", now).body, dataPage(c, "txffc", "50", now).body);
    for (const ServedDraw& draw : first) {
        ASSERT_EQ(draw.result.size(), 5u);
        EXPECT_EQ(draw.result.find_first_not_of("0123456789"), std::string::npos);
    }
    // At 09:00:00 the 09:00 draw is not published yet (five seconds delay).
    EXPECT_EQ(first.front().issue, "20240105-0539");
}

TEST(RecordedDraws, RefusesMalformedFiles) {
    const char* bad[] = {
        "20240105-010|11111|2024-01-05 07:30:00\n",           // no section
        "[abc]\n",                                            // unknown lottery
        "[cqssc]\n20240105-0010|11111|2024-01-05 07:30:00\n", // serial width
        "[cqssc]\n20240105-010|1111|2024-01-05 07:30:00\n",   // result
        "[cqssc]\n20240105-010|11111|2024-01-05\n",           // time
        "[cqssc]\n20240105-010|11111\n",                      // fields
        "[cqssc]\n20241305-010|11111|2024-01-05 07:30:00\n",  // date
    };
    for (const char* text : bad) {
        std::string error;
        // Each refusal returns false, and its error names the source, "f", followed by a colon.
        EXPECT_FALSE(RecordedDraws::parse(text, "f", 5, error)) << text;
        EXPECT_NE(error.find("f:"), std::string::npos) << error;
    }
}

} // namespace
} // namespace ql

#include "server/data_page_cache.h"

namespace ql {
namespace {

// The cache returns a shared body and gives back the same object while the lottery publishes
// nothing newer. It is keyed by the count's value, so "0100" finds the answer for "100".
TEST(DataPageCache, KeepsAnAnswerUntilTheLotteryPublishesItsNextDraw) {
    const auto draws = fixture();
    DataPageCache cache(*draws);
    const long long before = at("2024-01-05 08:00:00");
    const SharedPage first = cache.page("cqssc", "100", before);
    EXPECT_EQ(*first.body, dataPage(*draws, "cqssc", "100", before).body);
    // The same answer object while nothing new is published, also for another way to write the count.
    EXPECT_EQ(cache.page("cqssc", "100", at("2024-01-05 08:10:04")).body, first.body);
    EXPECT_EQ(cache.page("cqssc", "0100", before).body, first.body);
    // 08:10:00 plus the publishing delay brings draw 012.
    const long long after = at("2024-01-05 08:10:05");
    const SharedPage next = cache.page("cqssc", "100", after);
    // Once 012 is out at 08:10:05, a new object replaces the old answer, starting with 012 as its
    // repeated latest entry.
    EXPECT_NE(next.body, first.body);
    EXPECT_EQ(*next.body, dataPage(*draws, "cqssc", "100", after).body);
    EXPECT_EQ(next.body->rfind("$20240105-012|", 0), 0u);
    // Another lottery and another count have their own answers; bad requests get the empty payload.
    EXPECT_EQ(*cache.page("hn60", "100", after).body, dataPage(*draws, "hn60", "100", after).body);
    EXPECT_EQ(*cache.page("cqssc", "1", after).body, "$20240105-012|33333|2024-01-05 08:10:00$");
    EXPECT_EQ(*cache.page("nope", "1", after).body, "$$");
    EXPECT_EQ(cache.page("cqssc", "x", after).status, 400);
    // Counts made up by a client do not make it grow without end, and answers stay right.
    for (int count = 1; count <= 300; ++count)
        ASSERT_EQ(*cache.page("cqssc", std::to_string(count), after).body,
                  dataPage(*draws, "cqssc", std::to_string(count), after).body);
}

TEST(DataPageCache, FollowsTheSimulatedSchedule) {
    SimulatedDraws draws(7, 5);
    DataPageCache cache(draws);
    // At t+1 nothing new is published, so the body is shared; t+61 is 10:01:11, after the 10:01
    // draw came out at 10:01:05, so the answer changes.
    const long long t = at("2024-01-05 10:00:10"); // hn60 draws every minute, published 5 s later
    const SharedPage first = cache.page("hn60", "3", t);
    EXPECT_EQ(cache.page("hn60", "3", t + 1).body, first.body);
    EXPECT_NE(cache.page("hn60", "3", t + 61).body, first.body);
    EXPECT_EQ(*cache.page("hn60", "3", t + 61).body, dataPage(draws, "hn60", "3", t + 61).body);
}

} // namespace
} // namespace ql
