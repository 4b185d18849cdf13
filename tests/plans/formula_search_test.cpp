#include "plans/formula_search.h"
#include "plans/formula_verify.h"
#include "plans/found_row_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ql {
namespace {

// History whose newest draws end in the given 个位 digits (newest first), over 00000; the start
// item verifies every one of them.
std::shared_ptr<const std::vector<GridRow>> history(const std::string& lastDigitsNewestFirst) {
    auto rows = std::make_shared<std::vector<GridRow>>();
    int serial = 200;
    for (const char digit : lastDigitsNewestFirst)
        rows->push_back(makeGridRow("20240315-" + std::to_string(serial--), std::string("0000") + digit));
    rows->push_back(makeGridRow("20240315-" + std::to_string(serial), "00000"));
    return rows;
}

int startItemFor(const std::string& lastDigitsNewestFirst) {
    return static_cast<int>(lastDigitsNewestFirst.size()) + 3;
}

// The given formulas in order, counting how many were handed out.
class ScriptFeed final : public FormulaFeed {
  public:
    explicit ScriptFeed(std::vector<std::string> script) : m_script(std::move(script)) {}
    std::optional<std::string> formula(std::uint64_t sequence, int) override {
        ++served;
        if (sequence >= m_script.size())
            return std::nullopt;
        return m_script[static_cast<std::size_t>(sequence)];
    }
    std::atomic<int> served{0};

  private:
    std::vector<std::string> m_script;
};

// The formulas "10", "11", "12", … made as they are asked for: a feed far too long to run to its end.
class CountingFeed final : public FormulaFeed {
  public:
    explicit CountingFeed(std::uint64_t count) : m_count(count) {}
    std::optional<std::string> formula(std::uint64_t sequence, int) override {
        ++served;
        if (sequence >= m_count)
            return std::nullopt;
        return "1" + std::to_string(sequence);
    }
    std::atomic<std::uint64_t> served{0};

  private:
    std::uint64_t m_count;
};

// The window's side of a search: fixed settings unless a test changes them, rows kept in the
// order they arrive.
class FakeHost final : public SearchHost {
  public:
    SearchSettings current;
    std::vector<FoundRow> rows;
    std::vector<std::string> tested;
    int starts = 0;
    int limits = 0;
    std::optional<ListEnd> limitKind;
    int settingsReads = 0;
    std::uint64_t endedWith = 0;
    std::function<void(FakeHost&)> onSettings;

    SearchSettings settings() override {
        const std::lock_guard lock(m_mutex);
        ++settingsReads;
        if (onSettings)
            onSettings(*this);
        return current;
    }
    void searchStarted() override { ++starts; }
    void formulaTested(std::string_view formula) override {
        const std::lock_guard lock(m_mutex);
        tested.emplace_back(formula);
    }
    // The row at this place (1 the first) and those after it are refused.
    std::optional<std::size_t> refuseRowsFrom;
    void rowFound(FoundRow row) override {
        if (refuseRowsFrom && rows.size() + 1 >= *refuseRowsFrom)
            throw std::length_error("refused");
        rows.push_back(std::move(row));
    }
    void limitReached(ListEnd end) override {
        ++limits;
        limitKind = end;
    }
    void searchEnded(std::uint64_t formulas) override { endedWith = formulas; }

    std::vector<std::string> listedFormulas() const {
        std::vector<std::string> formulas;
        for (const FoundRow& row : rows)
            formulas.push_back(row.formula);
        return formulas;
    }

  private:
    std::mutex m_mutex;
};

struct SearchRun {
    FakeHost host;
    std::shared_ptr<ScriptFeed> feed;
};

// Runs a whole search over the script on `threads` workers.
std::uint64_t runScript(FakeHost& host, const std::shared_ptr<FormulaFeed>& feed,
                        const std::string& lastDigits, int threads = 1, std::string planType = "个位计划",
                        SearchRequest request = {}) {
    request.planType = std::move(planType);
    request.threads = threads;
    host.current.rows = history(lastDigits);
    request.feed = feed;
    host.current.startItem = startItemFor(lastDigits);
    const std::atomic<bool> stop{false};
    return runFormulaSearch(host, request, stop);
}

TEST(FormulaSearch, ListsFormulasReachingTheThresholdInTheOrderFound) {
    FakeHost host;
    host.current.periodLength = 1;
    // 12345 hits all ten periods, 6789 none, 1678 hits all, 23456 none.
    auto feed = std::make_shared<ScriptFeed>(std::vector<std::string>{"12345", "6789", "1678", "23456"});
    EXPECT_EQ(runScript(host, feed, "1111111111"), 4u);
    EXPECT_EQ(host.starts, 1);
    EXPECT_EQ(host.endedWith, 4u);
    // The window puts each row on top of its list: 1678 ends up above 12345.
    EXPECT_EQ(host.listedFormulas(), (std::vector<std::string>{"12345", "1678"}));
    EXPECT_EQ(host.rows[0].columnText(1), "100");
    EXPECT_EQ(host.tested, (std::vector<std::string>{"12345", "6789", "1678", "23456"}));
    EXPECT_EQ(host.limits, 0);
}

TEST(FormulaSearch, ThresholdComparesTheSinglePrecisionAccuracy) {
    struct Case {
        std::string lastDigits;
        double threshold;
        bool listed;
    };
    // 12 of 13 is 92.31 held as a float, just below the double 92.31; 9 of 10 is exactly 90.
    const std::vector<Case> cases{
        {"1111111111119", 92.31, false},
        {"1111111111119", 92.3, true},
        {"1111111119", 90, true},
        {"1111111119", 90.01, false},
        {"1119", 75, true},
        {"119", 66.67, false},
        {"119", 66.66, true},
    };
    for (const Case& c : cases) {
        FakeHost host;
        host.current.periodLength = 1;
        host.current.threshold = c.threshold;
        runScript(host, std::make_shared<ScriptFeed>(std::vector<std::string>{"12345"}), c.lastDigits);
        EXPECT_EQ(host.rows.size(), c.listed ? 1u : 0u) << c.lastDigits << " against " << c.threshold;
    }
}

TEST(FormulaSearch, ListLimitEndsTheSearchRightAfterTheLastRow) {
    FakeHost host;
    host.current.periodLength = 1;
    host.current.threshold = 0;
    host.current.listLimit = 3;
    auto feed = std::make_shared<ScriptFeed>(std::vector<std::string>{"12345", "13579", "01", "15", "19"});
    runScript(host, feed, "1111");
    EXPECT_EQ(host.limits, 1);
    EXPECT_EQ(feed->served.load(), 3);
    EXPECT_EQ(host.listedFormulas(), (std::vector<std::string>{"12345", "13579", "01"}));
}

// With several workers the limit still counts exactly, and the rows are the first formulas that
// qualify, in their order.
TEST(FormulaSearch, ListLimitCountsRowsOfAllWorkers) {
    std::vector<std::string> script;
    for (int i = 0; i < 400; ++i)
        script.push_back(i % 3 == 0 ? "1" + std::to_string(i) : "2" + std::to_string(i));
    for (const int threads : {1, 2, 4}) {
        FakeHost host;
        // One code, the value's first digit: formulas beginning with 1 hit every draw ending in 1.
        host.current.codeCount = 1;
        host.current.periodLength = 1;
        host.current.threshold = 100;
        host.current.listLimit = 25;
        runScript(host, std::make_shared<ScriptFeed>(script), "1111", threads);
        ASSERT_EQ(host.rows.size(), 25u) << threads;
        EXPECT_EQ(host.limits, 1) << threads;
        for (std::size_t i = 0; i < host.rows.size(); ++i)
            EXPECT_EQ(host.rows[i].formula, "1" + std::to_string(3 * i)) << threads;
    }
}

// A worker that fails (here its host refuses the 10th row) stops every worker at its next
// formula; the search ends with the rows listed before and then throws the failure on.
TEST(FormulaSearch, AWorkersFailureEndsTheSearchWithTheRowsBeforeAndIsThrownOn) {
    // A hundred million formulas take minutes; a search that stops at the failure ends long before,
    // however busy the machine.
    constexpr std::uint64_t kFormulas = 100'000'000;
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        FakeHost host;
        host.current.codeCount = 1;
        host.current.periodLength = 1;
        host.current.threshold = 100;
        host.refuseRowsFrom = 10;
        auto feed = std::make_shared<CountingFeed>(kFormulas);
        EXPECT_THROW(runScript(host, feed, "1111", threads), std::length_error);
        ASSERT_EQ(host.rows.size(), 9u);
        for (std::size_t i = 0; i < host.rows.size(); ++i)
            EXPECT_EQ(host.rows[i].formula, "1" + std::to_string(i));
        EXPECT_LT(feed->served.load(), kFormulas);
        EXPECT_GT(host.endedWith, 0u);
    }
}

// The window's own cap ends a search that no row limit would: the host learns which of the two
// ended it, so it can say why. A row limit reached at the same row as the cap is the one named.
TEST(FormulaSearch, ListCapEndsTheSearchAndSaysSo) {
    struct Case {
        int threads;
        std::optional<double> listLimit;
        ListEnd named;
    };
    for (const Case& c : {Case{1, std::nullopt, ListEnd::Cap}, Case{3, std::nullopt, ListEnd::Cap},
                          Case{1, 7, ListEnd::RowLimit}}) {
        FakeHost host;
        host.current.periodLength = 1;
        host.current.threshold = 0;
        host.current.listLimit = c.listLimit;
        SearchRequest request;
        request.listCap = 7;
        runScript(host, std::make_shared<ScriptFeed>(std::vector<std::string>(50, "12345")), "1111",
                  c.threads, "个位计划", request);
        EXPECT_EQ(host.rows.size(), 7u) << c.threads;
        EXPECT_EQ(host.limits, 1) << c.threads;
        EXPECT_EQ(host.limitKind, c.named) << c.threads;
    }
}

// A new draw reaches a running search through the next settings snapshot: the rows found after it
// replay the new grid and carry the codes of its newest draw.
TEST(FormulaSearch, NewGridReachesTheNextFormula) {
    FakeHost host;
    host.current.periodLength = 1;
    host.current.threshold = 0;
    host.current.codeCount = 1;
    // Before the third formula the draw 00007 arrives on top of the grid.
    const auto before = history("1111");
    auto after = std::make_shared<std::vector<GridRow>>(*before);
    after->insert(after->begin(), makeGridRow("20240315-201", "00007"));
    host.current.rows = before;
    host.onSettings = [&](FakeHost& h) {
        if (h.settingsReads == 3)
            h.current.rows = after;
    };
    SearchRequest request;
    request.planType = "个位计划";
    request.threads = 1;
    // "E": the codes of the next period are the newest draw's 个位.
    request.feed = std::make_shared<ScriptFeed>(std::vector<std::string>{"E", "E", "E", "E"});
    host.current.startItem = startItemFor("1111");
    const std::atomic<bool> stop{false};
    runFormulaSearch(host, request, stop);
    ASSERT_EQ(host.rows.size(), 4u);
    EXPECT_EQ(host.rows[0].codes, "1");
    EXPECT_EQ(host.rows[1].codes, "1");
    EXPECT_EQ(host.rows[2].codes, "7");
    EXPECT_EQ(host.rows[3].codes, "7");
}

// Over given formulas the rows and their order depend neither on the number of workers (also
// beyond what the machine's threads run at once) nor on the path that computes them.
TEST(FormulaSearch, WorkersMergeRowsInTheOrderOfTheirFormulas) {
    std::vector<std::string> script;
    RandomFormulaSource source([] { return 7u; }, makeDefaultGenerator());
    for (int i = 0; i < 3000; ++i)
        script.push_back(source.randomFormula());
    std::vector<std::vector<FoundRow>> outcomes;
    for (const auto& [threads, path] : {std::pair{1, FormulaPath::Block},
                                        {2, FormulaPath::Block},
                                        {3, FormulaPath::Block},
                                        {100, FormulaPath::Block},
                                        {2, FormulaPath::Compiled}}) {
        SearchRequest request;
        request.path = path;
        FakeHost host;
        host.current.threshold = 60;
        EXPECT_EQ(runScript(host, std::make_shared<ScriptFeed>(script), "1357924680135792468", threads,
                            "后二计划", request),
                  3000u);
        EXPECT_EQ(host.tested.size(), 3000u);
        outcomes.push_back(host.rows);
    }
    EXPECT_FALSE(outcomes[0].empty());
    for (std::size_t i = 1; i < outcomes.size(); ++i)
        EXPECT_EQ(outcomes[i], outcomes[0]) << i;
}

// Outcomes arriving in any order go out in the order of their formulas, however many wait, one
// at a time or in runs as the workers hand them over.
TEST(FormulaSearch, MergeDeliversInTheOrderOfTheFormulas) {
    FakeHost host;
    FoundRowMerge merge(host);
    // Runs of 1 to 16 consecutive formulas, handed over in a shuffled order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
    for (std::uint64_t first = 0; first < 20000;) {
        const std::uint64_t length = std::min<std::uint64_t>(1 + first % 16, 20000 - first);
        runs.emplace_back(first, length);
        first += length;
    }
    std::mt19937 random(3);
    std::shuffle(runs.begin(), runs.end(), random);
    for (const auto& [first, length] : runs) {
        std::vector<FoundRowMerge::Outcome> outcomes;
        for (std::uint64_t sequence = first; sequence < first + length; ++sequence) {
            FoundRow row;
            row.formula = std::to_string(sequence);
            outcomes.push_back(
                {sequence, sequence % 3 == 0 ? std::optional<FoundRow>() : std::optional(row), std::nullopt});
        }
        if (length == 1)
            merge.finish(first, std::move(outcomes[0].row), std::nullopt);
        else
            merge.finish(outcomes);
    }
    ASSERT_EQ(host.rows.size(), 20000u - 6667u);
    std::uint64_t previous = 0;
    for (const FoundRow& row : host.rows) {
        const std::uint64_t sequence = std::stoull(row.formula);
        EXPECT_NE(sequence % 3, 0u);
        EXPECT_GT(sequence, previous);
        previous = sequence;
    }
}

// A worker far ahead of one that is held up waits for it before it takes more formulas, so the
// outcomes waiting for the held-up one stay bounded; it goes on once that one hands its outcome,
// and a stop or another worker's failure ends its wait instead.
TEST(FormulaSearch, MergeBoundsTheOutcomesWaitingForAWorkerHeldUp) {
    // Waits for a condition another thread brings about, with a generous deadline.
    const auto waitFor = [](const auto& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return condition();
    };
    constexpr std::uint64_t kRun = 16;
    constexpr std::uint64_t kRuns = 4 * FoundRowMerge::kMostWaiting / kRun;
    for (const int ending : {0, 1, 2}) { // 0: the outcome in front comes; 1: a stop; 2: a failure
        FakeHost host;
        FoundRowMerge merge(host);
        std::atomic<bool> stop{false};
        std::atomic<bool> failed{false};
        std::atomic<std::uint64_t> handed{0};
        bool lastWait = true;
        // A worker that runs ahead: formula 0, the held-up worker's, is missing.
        std::thread ahead([&] {
            for (std::uint64_t run = 0; run < kRuns; ++run) {
                std::vector<FoundRowMerge::Outcome> outcomes;
                for (std::uint64_t sequence = 1 + run * kRun; sequence <= (run + 1) * kRun; ++sequence)
                    outcomes.push_back({sequence, FoundRow{}, std::nullopt});
                merge.finish(outcomes);
                handed.fetch_add(1);
                lastWait = merge.waitForRoom(stop, failed);
                if (!lastWait)
                    return;
            }
        });
        ASSERT_TRUE(waitFor([&] { return merge.waitingForRoom() == 1; })) << ending;
        EXPECT_LE(merge.waiting(), FoundRowMerge::kMostWaiting + kRun);
        EXPECT_LT(handed.load(), kRuns);
        EXPECT_TRUE(host.rows.empty());
        if (ending == 0) {
            merge.finish(0, FoundRow{}, std::nullopt);
        } else {
            (ending == 1 ? stop : failed).store(true);
            merge.wake();
        }
        ahead.join();
        EXPECT_EQ(lastWait, ending == 0) << ending;
        EXPECT_EQ(handed.load(), ending == 0 ? kRuns : FoundRowMerge::kMostWaiting / kRun + 1) << ending;
        EXPECT_EQ(host.rows.size(), ending == 0 ? kRuns * kRun + 1 : 0) << ending;
    }
}

// With a hold-out the search lists the same rows in the same order, each with the accuracy of its
// formula replayed over the draws just before the window: the replay of the rows without the
// window's, from the start item that covers the hold-out.
TEST(FormulaSearch, HoldOutOfEachListedRowIsTheReplayBeforeTheWindow) {
    std::vector<std::string> script;
    RandomFormulaSource source([] { return 11u; }, makeDefaultGenerator());
    for (int i = 0; i < 300; ++i)
        script.push_back(source.randomFormula());
    auto rows = std::make_shared<std::vector<GridRow>>();
    std::mt19937 random(5);
    for (int serial = 120; serial > 0; --serial) {
        std::string result;
        for (int d = 0; d < 5; ++d)
            result += static_cast<char>('0' + random() % 10);
        rows->push_back(makeGridRow("20240315-" + std::to_string(serial), result));
    }
    const int startItem = 33;
    const int draws = 30;
    for (const std::string type : {"后二计划", "五星毒胆", "前三杀胆", "龙虎千个", "百位单双", "个位大小"})
        for (const FormulaPath path : {FormulaPath::Block, FormulaPath::Literal}) {
            const auto search = [&](int holdout) {
                FakeHost host;
                host.current.rows = rows;
                host.current.startItem = startItem;
                host.current.periodLength = 2;
                host.current.codeCount = 4;
                host.current.threshold = 0;
                host.current.pairText = type;
                host.current.holdoutDraws = holdout;
                SearchRequest request;
                request.planType = type;
                request.threads = 2;
                request.path = path;
                request.feed = std::make_shared<ScriptFeed>(script);
                const std::atomic<bool> stop{false};
                runFormulaSearch(host, request, stop);
                return host.rows;
            };
            const std::vector<FoundRow> plain = search(0);
            std::vector<FoundRow> withHoldout = search(draws);
            ASSERT_EQ(withHoldout.size(), plain.size()) << type;
            ASSERT_FALSE(plain.empty());
            const std::span<const GridRow> before = std::span<const GridRow>(*rows).subspan(startItem - 3);
            int replayed = 0;
            for (std::size_t i = 0; i < plain.size(); ++i) {
                EXPECT_FALSE(plain[i].holdout);
                const Verification verification =
                    verifyFormula(before, draws + 3, FamilyRule(type, type),
                                  PreparedFormula(plain[i].formula, FormulaPath::Literal), 4, 2);
                std::optional<float> expected;
                if (hasAccuracy(verification.counters))
                    expected = foundRow({}, verification).accuracy;
                EXPECT_EQ(withHoldout[i].holdout, expected) << type << " " << plain[i].formula;
                replayed += expected ? 1 : 0;
                withHoldout[i].holdout.reset();
                EXPECT_EQ(withHoldout[i], plain[i]);
            }
            EXPECT_GT(replayed, 0) << type;
        }
}

TEST(FormulaSearch, FormulasWithoutACompletedPeriodAreNotListed) {
    FakeHost host;
    host.current.periodLength = 5; // the one period stays open
    host.current.threshold = 0;
    runScript(host, std::make_shared<ScriptFeed>(std::vector<std::string>{"12345"}), "9999");
    EXPECT_TRUE(host.rows.empty());
}

TEST(FormulaSearch, StopFlagAndRunFlagAreReadBeforeEachFormula) {
    FakeHost host;
    host.current.rows = history("11");
    SearchRequest request;
    request.planType = "个位计划";
    request.threads = 1;
    auto feed = std::make_shared<ScriptFeed>(std::vector<std::string>{"12345", "12345"});
    request.feed = feed;
    const std::atomic<bool> stopped{true};
    EXPECT_EQ(runFormulaSearch(host, request, stopped), 0u);
    EXPECT_EQ(feed->served.load(), 0);
    EXPECT_EQ(host.starts, 1);

    // The run flag of the settings turns off after the first formula.
    FakeHost flagged;
    flagged.current.rows = host.current.rows;
    flagged.onSettings = [](FakeHost& h) { h.current.running = h.settingsReads <= 1; };
    const std::atomic<bool> running{false};
    EXPECT_EQ(runFormulaSearch(flagged, request, running), 1u);
}

// The settings are one snapshot per formula: an edit takes effect at the next formula.
TEST(FormulaSearch, SettingsAreReadOncePerFormula) {
    FakeHost host;
    host.current.threshold = 0;
    host.current.periodLength = 1;
    // From the third formula on the window asks for three codes instead of five.
    host.onSettings = [](FakeHost& h) { h.current.codeCount = h.settingsReads >= 3 ? 3 : 5; };
    runScript(host,
              std::make_shared<ScriptFeed>(std::vector<std::string>{"12345", "12345", "12345", "12345"}),
              "1111");
    EXPECT_EQ(host.settingsReads, 5); // four formulas and the read that finds the feed used up
    ASSERT_EQ(host.rows.size(), 4u);
    EXPECT_EQ(host.rows[1].codes, "12345");
    EXPECT_EQ(host.rows[2].codes, "123");
}

// Host calls of two searches logged into one shared log.
class LoggingHost final : public SearchHost {
  public:
    LoggingHost(std::string name, std::vector<std::string>& log, std::mutex& mutex)
        : m_name(std::move(name)), m_log(log), m_mutex(mutex) {}
    SearchSettings settings() override {
        SearchSettings settings;
        settings.startItem = 5;
        settings.periodLength = 1;
        settings.threshold = 0;
        settings.rows = history("11");
        return settings; // only the owner's stop ends these searches
    }
    void searchStarted() override { add("clear"); }
    void rowFound(FoundRow) override { add("row"); }

  private:
    void add(const std::string& event) {
        const std::lock_guard lock(m_mutex);
        m_log.push_back(m_name + " " + event);
    }
    std::string m_name;
    std::vector<std::string>& m_log;
    std::mutex& m_mutex;
};

// A feed that hands out 12345 for ever, waiting for the test before the first one.
class HeldFeed final : public FormulaFeed {
  public:
    std::promise<void> firstAsked;
    std::promise<void> release;
    std::optional<std::string> formula(std::uint64_t sequence, int) override {
        if (sequence == 0) {
            firstAsked.set_value();
            release.get_future().wait();
        }
        return "12345";
    }
};

class EndlessFeed final : public FormulaFeed {
  public:
    std::optional<std::string> formula(std::uint64_t, int) override { return "12345"; }
};

SearchRequest endlessRequest(std::shared_ptr<FormulaFeed> feed, int threads) {
    SearchRequest request;
    request.planType = "个位计划";
    request.threads = threads;
    request.feed = std::move(feed);
    return request;
}

TEST(FormulaSearch, StartingAgainNeverRunsTwoSearchesAndDoesNotWait) {
    std::vector<std::string> log;
    std::mutex logMutex;
    auto held = std::make_shared<HeldFeed>();
    std::future<void> asked = held->firstAsked.get_future();

    FormulaSearch search;
    search.start(std::make_shared<LoggingHost>("A", log, logMutex), endlessRequest(held, 1));
    asked.wait();

    // A still holds its formula: starting B must return at once and leave B waiting for A.
    search.start(std::make_shared<LoggingHost>("B", log, logMutex),
                 endlessRequest(std::make_shared<EndlessFeed>(), 2));
    EXPECT_TRUE(search.running());
    held->release.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    search.stop();
    search.wait();
    EXPECT_FALSE(search.running());

    const std::lock_guard lock(logMutex);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "A clear");
    EXPECT_EQ(log[1], "A row"); // A finishes the formula it held, listing included
    EXPECT_EQ(log[2], "B clear");
    for (std::size_t i = 3; i < log.size(); ++i)
        EXPECT_EQ(log[i], "B row");
}

TEST(FormulaSearch, DestructionStopsAnEndlessSearch) {
    std::vector<std::string> log;
    std::mutex logMutex;
    {
        FormulaSearch search;
        search.start(std::make_shared<LoggingHost>("A", log, logMutex),
                     endlessRequest(std::make_shared<EndlessFeed>(), 2));
    }
    const std::lock_guard lock(logMutex);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "A clear");
}

TEST(FormulaSearch, RandomFeedGivesEachWorkerItsOwnFormulas) {
    RandomFormulaFeed feed([] { return 1000u; });
    feed.prepare(2);
    // Both sources reseed from the same tick: their streams still differ.
    std::vector<std::string> first;
    std::vector<std::string> second;
    for (int i = 0; i < 50; ++i) {
        first.push_back(*feed.formula(0, 0));
        second.push_back(*feed.formula(0, 1));
    }
    EXPECT_NE(first, second);
    EXPECT_GE(searchWorkerCount(0), 1);
    EXPECT_EQ(searchWorkerCount(3), 3);
}

} // namespace
} // namespace ql
