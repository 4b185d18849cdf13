// selection_bias: what listing formulas by their accuracy buys on draws that are uniform random,
// as a fair lottery's are. For 个位计划, 后三计划 and 五星计划 at the 公式 page's defaults (最近20期,
// 期数 4, 码数 5, 准确率 90) and at 准确率 99 it runs the search until 10,000 formulas are listed
// (or a budget of formulas is tried), over 20 histories of their own, and replays every formula
// tried over the 20 draws just before the window. It prints, side by side, the listed formulas' in-window and
// hold-out means, the hold-out mean of every formula tried and the chance rate, and draws the in-window and
// hold-out accuracies of one configuration's listed formulas as two histograms in a PNG.
//
//   selection_bias [--png FILE] [--seed N] [--budget FORMULAS] [--listed ROWS] [--threads N]

#include "analysis/canvas.h"
#include "plans/chance_rate.h"
#include "plans/formula_search.h"
#include "plans/holdout.h"
#include "plans/plan_accuracy.h"
#include "ui/image_canvas.h"

#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace ql;

struct Options {
    std::string png = "selection-bias.png";
    unsigned seed = 36;
    std::uint64_t budget = 20'000'000; // formulas tried at most per configuration
    std::uint64_t listed = 10'000;     // rows listed before a configuration ends
    int threads = 0;
};

// The page's defaults: 最近20期 (start item 23), 期数 4, 码数 5; the hold-out is the window's length.
constexpr int kStartItem = 23;
constexpr int kPeriods = 4;
constexpr int kCodes = 5;
constexpr int kHistoryRows = 100;
constexpr int kHistories = 20;

std::shared_ptr<const std::vector<GridRow>> uniformDraws(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> digit(0, 9);
    auto rows = std::make_shared<std::vector<GridRow>>();
    for (int i = 0; i < kHistoryRows; ++i) {
        std::string result;
        for (int d = 0; d < 5; ++d)
            result += static_cast<char>('0' + digit(random));
        rows->push_back(makeGridRow("20240315-" + std::to_string(kHistoryRows - i), result));
    }
    return rows;
}

// The mean accuracy of blind plans: each period's codes a fresh random set of 码数 digits, replayed
// with the period rule over `draws` (oldest first), averaged over many plans.
double blindMean(const std::string& type, const std::vector<std::string>& draws, std::mt19937& random) {
    const FamilyRule rule(type, type);
    constexpr int kPlans = 5000;
    double sum = 0;
    int counted = 0;
    std::string digits = "0123456789";
    for (int plan = 0; plan < kPlans; ++plan) {
        int hits = 0, misses = 0, drawn = 0;
        std::string codes;
        for (const std::string& draw : draws) {
            if (drawn == 0) {
                std::shuffle(digits.begin(), digits.end(), random);
                codes = digits.substr(0, kCodes);
            }
            ++drawn;
            if (rule.hits(draw, codes)) {
                ++hits;
                drawn = 0;
            } else if (drawn == kPeriods) {
                ++misses;
                drawn = 0;
            }
        }
        if (hits + misses > 0) {
            sum += accuracyPercent(hits, misses);
            ++counted;
        }
    }
    return counted > 0 ? sum / counted : 0;
}

// The draws of the hold-out, oldest first.
std::vector<std::string> holdoutResults(const std::vector<GridRow>& rows) {
    std::vector<std::string> draws;
    const int first = kStartItem - 2;
    for (int row = first + holdoutDraws(rows.size(), kStartItem) - 1; row >= first; --row)
        draws.push_back(rows[static_cast<std::size_t>(row - 1)].result);
    return draws;
}

struct Outcome {
    std::string type;
    double threshold = 0;
    std::uint64_t tried = 0;
    std::vector<float> inWindow; // of the listed rows
    std::vector<float> holdout;  // of the listed rows that have one
    double allHoldoutSum = 0;    // of every formula tried that has one
    std::uint64_t allHoldoutCount = 0;
    std::uint64_t fewerDigits = 0; // formulas tried whose first codes hold fewer than 码数 distinct digits
    double chance = 0;
    double blind = 0; // blind plans over the same hold-out draws
    // Over several histories: the means of their means.
    double allHoldoutMean = 0;
    double listedInWindowMean = 0;
    double listedHoldoutMean = 0;
};

// The search's host: fixed settings, every formula tried replayed over the hold-out as well, and
// the search ended once the budget of formulas is spent.
class BiasHost final : public SearchHost {
  public:
    BiasHost(SearchSettings settings, std::string type, std::uint64_t budget)
        : m_settings(std::move(settings)), m_rule(type, type), m_budget(budget) {}

    SearchSettings settings() override {
        SearchSettings settings = m_settings;
        settings.running = m_tried.load() < m_budget;
        return settings;
    }
    void formulaTested(std::string_view formula) override {
        m_tried.fetch_add(1);
        const PreparedFormula prepared{std::string(formula)};
        const std::optional<float> holdout =
            holdoutAccuracy(*m_settings.rows, m_settings.startItem, m_settings.holdoutDraws, m_rule, prepared,
                            m_settings.codeCount, m_settings.periodLength);
        // The codes of the window's first period: a value text such as "inf" adds characters
        // that count as 0, so fewer distinct digits than a blind set of 码数 digits.
        const std::string& before =
            (*m_settings.rows)[static_cast<std::size_t>(m_settings.startItem - 3)].result;
        const bool fewer =
            std::popcount(prepared.codeDigits(before, m_settings.codeCount)) < m_settings.codeCount;
        const std::lock_guard lock(m_mutex);
        m_outcome.fewerDigits += fewer ? 1 : 0;
        if (holdout) {
            m_outcome.allHoldoutSum += *holdout;
            ++m_outcome.allHoldoutCount;
        }
    }
    void rowFound(FoundRow row) override {
        const std::lock_guard lock(m_mutex);
        m_outcome.inWindow.push_back(row.accuracy);
        if (row.holdout)
            m_outcome.holdout.push_back(*row.holdout);
    }

    Outcome outcome(std::uint64_t tried) {
        const std::lock_guard lock(m_mutex);
        m_outcome.tried = tried;
        return m_outcome;
    }

  private:
    const SearchSettings m_settings;
    const FamilyRule m_rule;
    const std::uint64_t m_budget;
    std::atomic<std::uint64_t> m_tried{0};
    std::mutex m_mutex;
    Outcome m_outcome;
};

// One search over one history, with at most `listed` rows and `budget` formulas.
Outcome runOne(const std::string& type, double threshold, const Options& options,
               const std::shared_ptr<const std::vector<GridRow>>& rows, std::uint64_t listed,
               std::uint64_t budget) {
    SearchSettings settings;
    settings.startItem = kStartItem;
    settings.periodLength = kPeriods;
    settings.codeCount = kCodes;
    settings.pairText = type;
    settings.threshold = threshold;
    settings.listLimit = static_cast<double>(listed);
    settings.rows = rows;
    settings.holdoutDraws = holdoutDraws(rows->size(), kStartItem);
    BiasHost host(settings, type, budget);
    SearchRequest request;
    request.planType = type;
    request.threads = options.threads;
    // Reproducible formulas: every worker's generator reads the same tick.
    request.feed = std::make_shared<RandomFormulaFeed>([seed = options.seed] { return seed; });
    const std::atomic<bool> stop{false};
    const std::uint64_t tried = runFormulaSearch(host, request, stop);
    return host.outcome(tried);
}

double mean(const std::vector<float>& values);

// The search over kHistories histories (or more) of their own, each listing its share of the rows: a single
// history's 20 hold-out draws lean one way or another for every formula at once, which only more
// histories average out. The means are those of the histories' means.
Outcome run(const std::string& type, double threshold, const Options& options) {
    Outcome total;
    total.type = type;
    total.threshold = threshold;
    total.chance = chanceRate(type, kPeriods, kCodes).value_or(0);
    std::mt19937 random(options.seed);
    double listedInWindow = 0, listedHoldout = 0, allHoldout = 0;
    int listing = 0;
    int histories = 0;
    // More histories than kHistories while rows are still wanted and the budget lasts: a history's
    // share of the budget may run out before it lists its share of the rows.
    for (; histories < kHistories || (total.inWindow.size() < options.listed && total.tried < options.budget);
         ++histories) {
        const auto rows = uniformDraws(options.seed + static_cast<unsigned>(histories));
        const std::uint64_t left = options.budget - std::min(options.budget, total.tried);
        const Outcome one =
            runOne(type, threshold, options, rows, (options.listed + kHistories - 1) / kHistories,
                   std::max<std::uint64_t>(std::min(options.budget / kHistories, left), 1));
        total.tried += one.tried;
        total.fewerDigits += one.fewerDigits;
        total.inWindow.insert(total.inWindow.end(), one.inWindow.begin(), one.inWindow.end());
        total.holdout.insert(total.holdout.end(), one.holdout.begin(), one.holdout.end());
        total.allHoldoutCount += one.allHoldoutCount;
        allHoldout +=
            one.allHoldoutSum / static_cast<double>(std::max<std::uint64_t>(one.allHoldoutCount, 1));
        if (!one.holdout.empty()) {
            listedInWindow += mean(one.inWindow);
            listedHoldout += mean(one.holdout);
            ++listing;
        }
        total.blind += blindMean(type, holdoutResults(*rows), random);
    }
    total.blind /= histories;
    total.allHoldoutMean = allHoldout / histories;
    total.listedInWindowMean = listing > 0 ? listedInWindow / listing : 0;
    total.listedHoldoutMean = listing > 0 ? listedHoldout / listing : 0;
    return total;
}

double mean(const std::vector<float>& values) {
    double sum = 0;
    for (const float value : values)
        sum += value;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

std::string figure(double value, bool present = true) {
    if (!present)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

void printTable(const std::vector<Outcome>& outcomes) {
    const char* const format = "%s %9s %9s %7s %10s %10s %10s %10s %8s\n";
    std::printf(format, "plan      ", "threshold", "tried", "listed", "in-window", "hold-out", "hold-out",
                "blind", "chance");
    std::printf(format, "          ", "", "", "", "(listed)", "(listed)", "(all)", "hold-out", "rate");
    for (const Outcome& o : outcomes) {
        // Chinese type names take two columns a character: pad by display width.
        std::string type = o.type;
        type.append(static_cast<std::size_t>(std::max(0, 10 - static_cast<int>(o.type.size() / 3 * 2))), ' ');
        const bool listed = !o.holdout.empty();
        std::printf(format, type.c_str(), std::to_string(static_cast<int>(o.threshold)).c_str(),
                    std::to_string(o.tried).c_str(), std::to_string(o.inWindow.size()).c_str(),
                    figure(o.listedInWindowMean, listed).c_str(), figure(o.listedHoldoutMean, listed).c_str(),
                    figure(o.allHoldoutMean, o.allHoldoutCount > 0).c_str(), figure(o.blind).c_str(),
                    chanceRateText(o.chance).c_str());
    }
}

// One histogram of accuracies in bins of 5 points (the last holds 100 alone), as shares of the
// values, with the chance rate marked.
void drawHistogram(Canvas& canvas, int top, const std::string& title, const std::vector<float>& values,
                   double chance) {
    constexpr int kLeft = 50, kWidth = 520, kHeight = 150, kBins = 21;
    constexpr unsigned kText = 0x000000, kAxis = 0x808080, kBar = 0xB06020, kChance = 0x0000D0;
    std::vector<double> share(kBins, 0);
    for (const float value : values)
        share[static_cast<std::size_t>(std::clamp(static_cast<int>(value / 5), 0, kBins - 1))] += 1;
    for (double& s : share)
        s = values.empty() ? 0 : s / static_cast<double>(values.size());
    const int base = top + 24 + kHeight;
    canvas.setTextColour(kText);
    canvas.text(kLeft, top, title);
    canvas.setPenColour(kAxis);
    canvas.line(kLeft, base, kLeft + kWidth, base);
    canvas.line(kLeft, base, kLeft, base - kHeight);
    for (int tick = 0; tick <= 100; tick += 10) {
        const int x = kLeft + tick * kWidth / 105;
        canvas.line(x, base, x, base + 4);
        canvas.text(x - 8, base + 6, std::to_string(tick));
    }
    for (const int percent : {25, 50, 75, 100}) {
        const int y = base - percent * kHeight / 100;
        canvas.line(kLeft - 4, y, kLeft, y);
        canvas.text(kLeft - 40, y - 7, std::to_string(percent) + "%");
    }
    canvas.setPenColour(kBar);
    const int binWidth = kWidth * 5 / 105;
    for (int bin = 0; bin < kBins; ++bin) {
        const int height = static_cast<int>(share[static_cast<std::size_t>(bin)] * kHeight + 0.5);
        const int x0 = kLeft + bin * binWidth + 2;
        for (int x = x0; x < x0 + binWidth - 3 && height > 0; ++x)
            canvas.line(x, base - 1, x, base - height);
    }
    canvas.setPenColour(kChance);
    canvas.setTextColour(kChance);
    const int x = kLeft + static_cast<int>(chance * kWidth / 105 + 0.5);
    for (int y = base - kHeight; y < base; y += 6)
        canvas.line(x, y, x, y + 3);
    canvas.text(x + 4, base - kHeight, "随机基准 " + chanceRateText(chance) + "%");
    canvas.setTextColour(kText);
    canvas.text(kLeft + kWidth - 120, top, "均值 " + figure(mean(values)) + "%");
    canvas.text(kLeft + kWidth + 4, base - 7, "准确率%");
    canvas.text(4, top + 4, "占比");
}

bool writePng(const Outcome& outcome, const std::string& path) {
    ui::ImageCanvas canvas(620, 460);
    canvas.setBackgroundColour(0xFFFFFF);
    canvas.clear();
    canvas.setTextColour(0x000000);
    char heading[256];
    std::snprintf(heading, sizeof heading,
                  "%s  最近20期 期数%d 码数%d 准确率≥%.0f：%d 段均匀随机开奖上列出的 %zu 个公式",
                  outcome.type.c_str(), kPeriods, kCodes, outcome.threshold, kHistories,
                  outcome.inWindow.size());
    canvas.text(10, 8, heading);
    drawHistogram(canvas, 36, "窗口内准确率（选中它们的那20期）", outcome.inWindow, outcome.chance);
    drawHistogram(canvas, 236, "留出准确率（窗口之前的20期，搜索没看过）", outcome.holdout, outcome.chance);
    canvas.text(10, 436,
                "全部试过的 " + std::to_string(outcome.tried) + " 个公式的留出均值 " +
                    figure(outcome.allHoldoutMean) + "%：挑出来的并不比随便一个好");
    return canvas.image().save(QString::fromStdString(path), "PNG");
}

Options readOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--png")
            options.png = value;
        else if (name == "--seed")
            options.seed = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
        else if (name == "--budget")
            options.budget = std::strtoull(value, nullptr, 10);
        else if (name == "--listed")
            options.listed = std::strtoull(value, nullptr, 10);
        else if (name == "--threads")
            options.threads = std::atoi(value);
        else {
            std::fprintf(stderr, "unknown option %s\n", name.c_str());
            std::exit(2);
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = readOptions(argc, argv);
    // Drawing into an image needs fonts but no display.
    static int qtArgc = 3;
    static char name[] = "selection_bias";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* qtArgv[] = {name, platformOption, platform, nullptr};
    const QGuiApplication application(qtArgc, qtArgv);

    std::vector<Outcome> outcomes;
    for (const char* type : {"个位计划", "后三计划", "五星计划"})
        for (const double threshold : {90.0, 99.0}) {
            const auto began = std::chrono::steady_clock::now();
            outcomes.push_back(run(type, threshold, options));
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
            std::fprintf(stderr, "%s %.0f: %zu listed of %llu tried in %.1f s\n", type, threshold,
                         outcomes.back().inWindow.size(),
                         static_cast<unsigned long long>(outcomes.back().tried), took.count());
        }
    printTable(outcomes);
    for (const Outcome& o : outcomes)
        if (o.threshold == 90.0)
            std::printf("%s: %.2f%% of the formulas tried give codes of fewer than %d distinct digits\n",
                        o.type.c_str(),
                        100.0 * static_cast<double>(o.fewerDigits) / static_cast<double>(o.tried), kCodes);
    for (const Outcome& o : outcomes)
        if (o.inWindow.size() < options.listed)
            std::printf(
                "%s at %.0f: %zu listed of %llu tried, short of %llu when the budget ran out: by chance "
                "alone almost no formula reaches the threshold there.\n",
                o.type.c_str(), o.threshold, o.inWindow.size(), static_cast<unsigned long long>(o.tried),
                static_cast<unsigned long long>(options.listed));
    // The picture: 后三计划 at the page's defaults, where the gap is widest.
    if (!writePng(outcomes[2], options.png)) {
        std::fprintf(stderr, "cannot write %s\n", options.png.c_str());
        return 1;
    }
    std::printf("histograms of 后三计划 at 准确率 90 written to %s\n", options.png.c_str());
    return 0;
}
