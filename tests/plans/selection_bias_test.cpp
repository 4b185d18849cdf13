#include "plans/chance_rate.h"
#include "plans/formula_search.h"
#include "plans/holdout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace ql {
namespace {

// Uniform random draws, as a fair lottery's are, newest first.
std::shared_ptr<const std::vector<GridRow>> uniformDraws(unsigned seed, int count) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> digit(0, 9);
    auto rows = std::make_shared<std::vector<GridRow>>();
    for (int i = 0; i < count; ++i) {
        std::string result;
        for (int d = 0; d < 5; ++d)
            result += static_cast<char>('0' + digit(random));
        rows->push_back(makeGridRow("20240315-" + std::to_string(count - i), result));
    }
    return rows;
}

class CollectingHost final : public SearchHost {
  public:
    explicit CollectingHost(SearchSettings settings) : m_settings(std::move(settings)) {}
    SearchSettings settings() override { return m_settings; }
    void rowFound(FoundRow row) override { rows.push_back(std::move(row)); }
    std::vector<FoundRow> rows;

  private:
    SearchSettings m_settings;
};

double meanOf(const std::vector<FoundRow>& rows, bool holdout) {
    double sum = 0;
    int count = 0;
    for (const FoundRow& row : rows) {
        if (holdout && !row.holdout)
            continue;
        sum += holdout ? *row.holdout : row.accuracy;
        ++count;
    }
    return count > 0 ? sum / count : NAN;
}

// At the page's defaults (最近20期, 期数 4, 码数 5) on uniform random draws: the formulas a search
// lists at its threshold do no better on the 20 draws before the window than every formula tried,
// though they reached the threshold in it. A small fixed sample, so a wide margin.
TEST(SelectionBias, ListedFormulasDoNoBetterBeforeTheWindowThanAnyOther) {
    const auto rows = uniformDraws(36, 100);
    struct Case {
        const char* type;
        double threshold;
        int formulas;
        std::size_t fewestListed;
        double margin;
    };
    const Case cases[] = {
        {"个位计划", 90, 3000, 1000, 3},
        {"个位计划", 99, 3000, 1000, 3},
        {"后三计划", 90, 40000, 20, 10},
    };
    for (const Case& c : cases) {
        std::vector<std::string> formulas;
        RandomFormulaSource source([] { return 36u; }, makeDefaultGenerator());
        for (int i = 0; i < c.formulas; ++i)
            formulas.push_back(source.randomFormula());
        const auto search = [&](double threshold) {
            SearchSettings settings;
            settings.rows = rows;
            settings.pairText = c.type;
            settings.threshold = threshold;
            settings.holdoutDraws = holdoutDraws(rows->size(), settings.startItem);
            EXPECT_EQ(settings.holdoutDraws, 20);
            CollectingHost host(settings);
            SearchRequest request;
            request.planType = c.type;
            request.threads = 2;
            request.feed = std::make_shared<FormulaListFeed>(formulas);
            const std::atomic<bool> stop{false};
            runFormulaSearch(host, request, stop);
            return host.rows;
        };
        const std::vector<FoundRow> tried = search(0); // every formula: 20 draws always end a period
        const std::vector<FoundRow> listed = search(c.threshold);
        ASSERT_EQ(tried.size(), formulas.size()) << c.type;
        // The threshold only picks among the rows: the same rows, hold-out included.
        std::vector<FoundRow> reaching;
        for (const FoundRow& row : tried)
            if (static_cast<double>(row.accuracy) - c.threshold >= -0.0000001)
                reaching.push_back(row);
        EXPECT_EQ(listed, reaching) << c.type;

        ASSERT_GE(listed.size(), c.fewestListed) << c.type << " " << c.threshold;
        const double chance = *chanceRate(c.type, 4, 5);
        EXPECT_GE(meanOf(listed, false), c.threshold) << c.type;
        EXPECT_NEAR(meanOf(listed, true), meanOf(tried, true), c.margin)
            << c.type << " at " << c.threshold << ": " << listed.size() << " listed, chance rate " << chance;
        // Picking them by it is what lifts their in-window figure.
        EXPECT_GT(meanOf(listed, false) - meanOf(listed, true), 4) << c.type;
        RecordProperty(std::string(c.type) + std::to_string(static_cast<int>(c.threshold)),
                       std::to_string(listed.size()) + " listed, hold-out " +
                           std::to_string(meanOf(listed, true)) + " against " +
                           std::to_string(meanOf(tried, true)));
    }
}

} // namespace
} // namespace ql
