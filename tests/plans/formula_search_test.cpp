#include "plans/formula_search.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace ql {
namespace {

// History whose newest `periods` draws end in the given 个位 digits (newest first), over 00000.
SearchWindow window(const std::string& lastDigitsNewestFirst) {
    SearchWindow w;
    int serial = 200;
    for (const char digit : lastDigitsNewestFirst)
        w.rows.push_back(makeGridRow("20240315-" + std::to_string(serial--), std::string("0000") + digit));
    w.rows.push_back(makeGridRow("20240315-" + std::to_string(serial), "00000"));
    w.startItem = static_cast<int>(lastDigitsNewestFirst.size()) + 3;
    return w;
}

// The window's side of a search, with a scripted run of formulas: stop is asked for once the
// script is used up.
class FakeControls final : public SearchControls {
  public:
    SearchWindow searchWindowValue;
    std::vector<std::string> script;
    double thresholdValue = 90;
    std::optional<double> limit;
    double periods = 1;
    std::vector<FoundRow> rows;
    int clears = 0;
    bool ended = false;
    std::size_t served = 0;

    FormulaSource source() {
        return [this] { return script.at(served++); };
    }

    std::string formula() override { return m_formula; }
    int codeCount() override { return 5; }
    std::string pairText() override { return {}; }
    double periodLength() override { return periods; }
    bool stopRequested() override { return ended || served >= script.size(); }
    SearchWindow searchWindow() override { return searchWindowValue; }
    void setFormula(const std::string& formula) override { m_formula = formula; }
    double threshold() override { return thresholdValue; }
    std::optional<double> listLimit() override { return limit; }
    int listRowCount() override { return static_cast<int>(rows.size()); }
    void clearRows() override {
        ++clears;
        rows.clear();
    }
    void insertRow(const FoundRow& row) override { rows.insert(rows.begin(), row); }
    void endSearch() override { ended = true; }

  private:
    std::string m_formula;
};

std::vector<std::string> listedFormulas(const FakeControls& controls) {
    std::vector<std::string> formulas;
    for (const FoundRow& row : controls.rows)
        formulas.push_back(row[0]);
    return formulas;
}

TEST(SearchWorker, ListsFormulasReachingTheThresholdNewestOnTop) {
    FakeControls controls;
    controls.searchWindowValue = window("1111111111"); // 10 draws ending in 1
    // 12345 hits all ten periods, 6789 none, 1678 hits all, 23456 none.
    controls.script = {"12345", "6789", "1678", "23456"};
    controls.rows.push_back({"old"});
    const std::atomic<bool> stop{false};
    searchWorker(controls, "个位计划", controls.source(), stop);
    EXPECT_EQ(controls.clears, 1);
    EXPECT_EQ(listedFormulas(controls), (std::vector<std::string>{"1678", "12345"}));
    EXPECT_EQ(controls.rows[0][1], "100");
    EXPECT_FALSE(controls.ended);
}

TEST(SearchWorker, ThresholdComparesTheSinglePrecisionAccuracy) {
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
        FakeControls controls;
        controls.searchWindowValue = window(c.lastDigits);
        controls.script = {"12345"};
        controls.thresholdValue = c.threshold;
        const std::atomic<bool> stop{false};
        searchWorker(controls, "个位计划", controls.source(), stop);
        EXPECT_EQ(controls.rows.size(), c.listed ? 1u : 0u) << c.lastDigits << " against " << c.threshold;
    }
}

TEST(SearchWorker, ListLimitEndsTheSearchRightAfterTheLastRow) {
    FakeControls controls;
    controls.searchWindowValue = window("1111");
    controls.script = {"12345", "13579", "01", "15", "19"};
    controls.thresholdValue = 0;
    controls.limit = 3;
    const std::atomic<bool> stop{false};
    searchWorker(controls, "个位计划", controls.source(), stop);
    EXPECT_TRUE(controls.ended);
    EXPECT_EQ(controls.served, 3u);
    EXPECT_EQ(listedFormulas(controls), (std::vector<std::string>{"01", "13579", "12345"}));
}

TEST(SearchWorker, FormulasWithoutACompletedPeriodAreNotListed) {
    FakeControls controls;
    controls.searchWindowValue = window("9999");
    controls.periods = 5; // the one period stays open
    controls.script = {"12345"};
    controls.thresholdValue = 0;
    const std::atomic<bool> stop{false};
    searchWorker(controls, "个位计划", controls.source(), stop);
    EXPECT_TRUE(controls.rows.empty());
}

TEST(SearchWorker, StopFlagIsReadBeforeEachFormula) {
    FakeControls controls;
    controls.searchWindowValue = window("11");
    controls.script = {"12345", "12345"};
    const std::atomic<bool> stop{true};
    searchWorker(controls, "个位计划", controls.source(), stop);
    EXPECT_EQ(controls.served, 0u);
    EXPECT_EQ(controls.clears, 1);
}

// Controls that log every list change of two searches into one shared log.
class LoggingControls final : public SearchControls {
  public:
    LoggingControls(std::string name, std::vector<std::string>& log, std::mutex& mutex)
        : m_name(std::move(name)), m_log(log), m_mutex(mutex) {}
    std::string formula() override { return "12345"; }
    int codeCount() override { return 5; }
    std::string pairText() override { return {}; }
    double periodLength() override { return 1; }
    bool stopRequested() override { return false; } // only the owner's stop ends these searches
    SearchWindow searchWindow() override { return window("11"); }
    void setFormula(const std::string&) override {}
    double threshold() override { return 0; }
    std::optional<double> listLimit() override { return std::nullopt; }
    int listRowCount() override { return 0; }
    void clearRows() override { add("clear"); }
    void insertRow(const FoundRow&) override { add("row"); }
    void endSearch() override {}

  private:
    void add(const std::string& event) {
        const std::lock_guard lock(m_mutex);
        m_log.push_back(m_name + " " + event);
    }
    std::string m_name;
    std::vector<std::string>& m_log;
    std::mutex& m_mutex;
};

TEST(FormulaSearch, StartingAgainNeverRunsTwoWorkersAndDoesNotWait) {
    std::vector<std::string> log;
    std::mutex logMutex;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> firstFormulaAsked;

    FormulaSearch search;
    bool asked = false;
    search.start(std::make_shared<LoggingControls>("A", log, logMutex), "个位计划", [&] {
        if (!asked) {
            asked = true;
            firstFormulaAsked.set_value();
            released.wait(); // A is busy with its formula until the test lets it go
        }
        return std::string("12345");
    });
    firstFormulaAsked.get_future().wait();

    // A still holds its formula: starting B must return at once and leave B waiting for A.
    search.start(std::make_shared<LoggingControls>("B", log, logMutex), "个位计划",
                 [] { return std::string("12345"); });
    EXPECT_TRUE(search.running());
    release.set_value();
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
        search.start(std::make_shared<LoggingControls>("A", log, logMutex), "个位计划",
                     [] { return std::string("12345"); });
    }
    const std::lock_guard lock(logMutex);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "A clear");
}

} // namespace
} // namespace ql
