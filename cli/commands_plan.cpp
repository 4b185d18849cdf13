// plan, verify and search: a plan run with its publication text, one formula's verification and
// the formula search, all over the history on standard input; and chance, what chance alone gives
// a plan.

#include "base/number_text.h"
#include "cli/command.h"
#include "cli/formula_file.h"
#include "cli/found_lines.h"
#include "cli/held_output.h"
#include "cli/history_input.h"
#include "cli/json_writer.h"
#include "plans/chance_rate.h"
#include "plans/formula_search.h"
#include "plans/formula_verify.h"
#include "plans/holdout.h"
#include "plans/plan_kind.h"
#include "plans/plan_run.h"
#include "plans/plan_text.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include <malloc.h>
#include <new>
#include <stdexcept>
#include <sys/resource.h>

namespace ql::cli {

namespace {

const OptionSpec kTypeOption{"--type", true, "The plan type, as the plan-type label names it", "个位计划",
                             "T"};
// The default text is only for --help. readPlanOptions uses the --type value when --pair is
// absent.
const OptionSpec kPairOption{"--pair", true, "The position-list text that picks the 龙虎 pair",
                             "the plan type", "P"};
const OptionSpec kFormulaOption{"--formula", true, "The formula", "ABCDE", "F"};
// --codes is read through integer() with no fallback, so the default "5" is parsed with the range
// 0 to 1000.
const OptionSpec kCodesOption{"--codes", true, "The number of codes", "5", "N", false, ValueCheck::whole(0, 1000)};
const OptionSpec kPeriodsOption{
    "--periods", true, "The period length in draws", "4", "P", false, ValueCheck::whole(1, 1000000)};
const OptionSpec kStartItemOption{"--start-item",
                                  true,
                                  "The item index of the start-issue list (23 is 最近20期: grid row S - 3)",
                                  "23",
                                  "S",
                                  false,
                                  ValueCheck::whole(0, INT_MAX)};
const OptionSpec kHoldoutOption{"--holdout",
                                true,
                                "Add a ninth column: the accuracy over the H draws just before the window "
                                "(empty when no period completes there); the history must hold them and one "
                                "row below",
                                {},
                                "H",
                                false,
                                ValueCheck::whole(1, INT_MAX)};

// The options every plan subcommand shares, checked against the history.
struct PlanOptions {
    // Holds the raw --type text, already checked by knownPlanType.
    std::string type;
    std::string pair;
    std::string formula;
    int codes = 5;
    int periods = 4;
    int startItem = 23;
    // Set from lotteryOption in readPlanOptions; null until then.
    const LotteryKind* lottery = nullptr;
};

// The history is read before this is called because the window check needs its row count. The type
// is validated first, and --pair falls back to the type text.
PlanOptions readPlanOptions(const Invocation& call, const History& history) {
    PlanOptions options;
    options.type = call.value("--type", "个位计划");
    if (!knownPlanType(options.type))
        throw WrongCall("--type: unknown plan type '" + options.type + "'");
    options.pair = call.value("--pair", options.type);
    options.formula = call.value("--formula", "ABCDE");
    // The returned reference is discarded; only the UsageError for an over-long formula matters.
    acceptedFormula(options.formula, "--formula");
    // These three are read with their declared defaults, 5, 4 and 23, when absent.
    options.codes = static_cast<int>(call.integer("--codes"));
    options.periods = static_cast<int>(call.integer("--periods"));
    options.startItem = static_cast<int>(call.integer("--start-item"));
    options.lottery = &lotteryOption(call);
    // For start item 23 the window needs grid rows 20 and 21, and the message names those two rows
    // and the history's row count.
    if (!planWindowFits(history.rows.size(), options.startItem))
        throw UsageError("start item " + std::to_string(options.startItem) + " needs grid rows " +
                         std::to_string(options.startItem - 3) + " and " +
                         std::to_string(options.startItem - 2) + ", but the history holds " +
                         std::to_string(history.rows.size()) + " rows");
    return options;
}

// The draws of --holdout (nullopt when absent), which the history must hold below the window
// together with the row that gives their first codes.
std::optional<int> readHoldout(const Invocation& call, const History& history, int startItem) {
    if (!call.has("--holdout"))
        return std::nullopt;
    // The fallback 0 is never used, since the option was found present just above.
    const int draws = static_cast<int>(call.integer("--holdout", 0));
    // Computed in long long because draws may be as large as INT_MAX. For start item 23 and
    // --holdout 10, first is 21 and last is 31, so the history needs at least 31 rows.
    const long long first = static_cast<long long>(startItem) - 2;
    const long long last = first + draws;
    if (static_cast<long long>(history.rows.size()) < last)
        throw UsageError("--holdout " + std::to_string(draws) + " needs grid rows " + std::to_string(first) +
                         " to " + std::to_string(last) + ", but the history holds " +
                         std::to_string(history.rows.size()) + " rows");
    return draws;
}

// Writes the run's window, hit and miss counts, then the settled plans, the pending plan (its
// ordinal under "n"), the grid marks and the publication text.
void writeRunJson(JsonWriter& json, const PlanRun& run, std::string_view type, const std::string& text) {
    json.beginObject();
    json.key("type").string(type);
    json.key("window").number(static_cast<long long>(run.window));
    json.key("hits").number(static_cast<long long>(run.hits));
    json.key("misses").number(static_cast<long long>(run.misses));
    json.key("settled").beginArray();
    for (const SettledPlan& plan : run.settled) {
        json.beginObject();
        json.key("first").string(plan.firstSerial);
        json.key("last").string(plan.lastSerial);
        json.key("codes").string(plan.codes);
        json.key("serial").string(plan.serial);
        json.key("result").string(plan.result);
        json.key("ordinal").number(static_cast<long long>(plan.ordinal));
        json.key("verdict").string(plan.hit ? "hit" : "miss");
        json.key("class").string(plan.drawClass);
        json.endObject();
    }
    json.endArray();
    json.key("pending").beginObject();
    json.key("first").string(run.pending.firstSerial);
    json.key("last").string(run.pending.lastSerial);
    json.key("codes").string(run.pending.codes);
    json.key("n").number(static_cast<long long>(run.pending.ordinal));
    json.endObject();
    json.key("marks").beginArray();
    for (const GridMark& mark : run.marks) {
        json.beginObject();
        json.key("row").number(static_cast<long long>(mark.row));
        json.key("plan").string(mark.plan);
        json.key("check").string(mark.check);
        json.key("colour").number(static_cast<long long>(mark.colour));
        json.endObject();
    }
    json.endArray();
    json.key("text").string(text);
    json.endObject();
}

// Each option left absent keeps the PublishSettings default. The newest issue and result come from
// the first history row.
int runPlanCommand(const Invocation& call, Io& io) {
    call.expectAtMost(0);
    const History history = readHistoryInput(io.in);
    const PlanOptions options = readPlanOptions(call, history);

    PublishSettings settings;
    settings.prefix = call.value("--prefix", settings.prefix);
    settings.hitWord = call.value("--hit", settings.hitWord);
    settings.missWord = call.value("--miss", settings.missWord);
    settings.pendingWord = call.value("--pending", settings.pendingWord);
    settings.remark = call.value("--remark", settings.remark);
    settings.limitLines = call.has("--limit");
    // lineLimit is 10 when --limit is absent, but limitLines is then false, so the limit stays
    // unticked.
    settings.lineLimit = static_cast<double>(call.integer("--limit", 10));
    settings.showStatistics = call.has("--stats");
    settings.lotteryName = std::string(options.lottery->displayName);
    settings.newestIssue = history.rows.front().issue;
    settings.newestResult = history.rows.front().result;

    const std::optional<PlanRun> run =
        runPlan({history.rows, options.startItem, options.type, options.pair, options.formula, options.codes,
                 options.periods, options.lottery});
    // runPlan gives no run when the history cannot hold the window, and that becomes a UsageError.
    if (!run)
        throw UsageError("the history cannot hold the window");
    const std::string text = composePlanText(options.type, *run, settings);
    // With --json the object and a newline are printed instead of the text. Without it the text is
    // written as composePlanText made it, with no newline added.
    if (call.has("--json")) {
        JsonWriter json;
        writeRunJson(json, *run, options.type, text);
        io.out << json.text() << '\n';
    } else {
        io.out << text;
    }
    return 0;
}

int runVerifyCommand(const Invocation& call, Io& io) {
    call.expectAtMost(0);
    const History history = readHistoryInput(io.in);
    const PlanOptions options = readPlanOptions(call, history);
    // Checked before verifying, so a hold-out the history cannot hold fails before any work.
    const std::optional<int> holdout = readHoldout(call, history, options.startItem);
    const FamilyRule rule(options.type, options.pair);
    const PreparedFormula formula(options.formula);
    const Verification verification =
        verifyFormula(history.rows, options.startItem, rule, formula, options.codes, options.periods);
    // A verification without an accuracy prints nothing and still exits 0.
    if (!hasAccuracy(verification.counters))
        return 0;
    FoundRow row = foundRow(options.formula, verification);
    if (holdout)
        row.holdout = holdoutAccuracy(history.rows, options.startItem, *holdout, rule, formula, options.codes,
                                      options.periods);
    std::string line;
    // The boolean tells the line writer whether to add the hold-out column.
    appendRowLine(line, row, holdout.has_value());
    io.out << line;
    return 0;
}

// The search's host without a window: fixed settings and the found rows as text lines. The deadline
// of --seconds is the caller's: it stops the search, which every worker sees at its next formula,
// without a clock read per formula.
class EngineSearchHost final : public SearchHost {
  public:
    // FoundLines is told whether rows carry a hold-out column, and is given the byte limit
    // FoundLines reports for held rows.
    explicit EngineSearchHost(SearchSettings settings)
        : m_settings(std::move(settings)),
          m_lines(m_settings.holdoutDraws > 0, FoundLines::heldBytesWithinLimits()) {}

    SearchSettings settings() override {
        // A copy of the fixed settings with the current state of the run flag.
        SearchSettings settings = m_settings;
        settings.running = m_running.load(std::memory_order_relaxed);
        return settings;
    }
    // The settings never change; only the run flag is read again.
    void refreshSettings(SearchSettings& snapshot, std::uint64_t& seen) override {
        // The first call, marked by seen being 0, copies the whole settings and sets seen to 1.
        // Later calls refresh only the run flag.
        if (seen == 0) {
            snapshot = m_settings;
            seen = 1;
        }
        snapshot.running = m_running.load(std::memory_order_relaxed);
    }
    // The deadline has passed: no worker starts another formula.
    void expire() { m_running.store(false, std::memory_order_relaxed); }
    // Called in the order found, one at a time. A row that can be neither held nor written ends
    // the search; it and every row after it are counted as not written.
    void rowFound(FoundRow row) override {
        // The sums grow only after add has succeeded, so the means cover held rows only. A throw
        // from add is kept, and expire() stops the workers from starting further formulas.
        if (!m_failure) {
            try {
                m_lines.add(row);
                m_accuracySum += row.accuracy;
                if (row.holdout) {
                    m_holdoutSum += *row.holdout;
                    ++m_holdoutRows;
                }
                return;
            } catch (...) {
                m_failure = std::current_exception();
                expire();
            }
        }
        // Reached after the first failure, by the failing row and every row after it.
        ++m_unwritten;
    }
    void searchEnded(std::uint64_t formulas) override {
        {
            // m_ended and m_formulas change under the mutex that waitForEnd's predicate reads them
            // under, so the notification below cannot be missed.
            const std::lock_guard lock(m_mutex);
            m_formulas = formulas;
            m_ended = true;
        }
        m_endChanged.notify_all();
    }

    // The search failed: it has ended, whether or not it came to say so.
    void failed() {
        {
            const std::lock_guard lock(m_mutex);
            // Only the end flag is set; m_formulas keeps 0 because the search never reported its
            // count.
            m_ended = true;
        }
        m_endChanged.notify_all();
    }

    // Waits until the search has ended or, with a deadline, until the deadline; true when ended.
    bool waitForEnd(std::optional<std::chrono::steady_clock::time_point> deadline) {
        std::unique_lock lock(m_mutex);
        if (!deadline) {
            m_endChanged.wait(lock, [this] { return m_ended; });
            return true;
        }
        // wait_until returns the predicate's value, so false means the deadline passed before the
        // search ended.
        return m_endChanged.wait_until(lock, *deadline, [this] { return m_ended; });
    }

    // Read after the search has ended.
    const FoundLines& lines() const { return m_lines; }
    // Zero when the search ended by failing instead of through searchEnded.
    std::uint64_t formulas() const { return m_formulas; }
    // What --stats adds with a hold-out: the rows listed and their mean accuracies.
    std::string holdoutSummary() const {
        // Each mean is the sum over its rows rounded half away from zero to two places: four rows
        // with accuracies summing to 370 give 92.5. The hold-out mean divides only by the rows
        // that carry a hold-out value, which may be fewer than the rows listed.
        const std::uint64_t rows = m_lines.count();
        std::string text = "; listed " + std::to_string(rows) + " rows";
        if (rows == 0)
            return text;
        const auto mean = [](double sum, std::uint64_t count) {
            return writeNumber(roundHalfAway(sum / static_cast<double>(count), 2));
        };
        text += ": in-window mean " + mean(m_accuracySum, rows);
        const std::string draws = std::to_string(m_settings.holdoutDraws);
        if (m_holdoutRows == 0)
            return text + ", no hold-out period completed in " + draws + " draws";
        return text + ", hold-out mean " + mean(m_holdoutSum, m_holdoutRows) + " over " + draws + " draws (" +
               std::to_string(m_holdoutRows) + " rows)";
    }
    // Why rows went unwritten, and how many; none when every row found is held.
    std::exception_ptr failure() const { return m_failure; }
    std::uint64_t unwritten() const { return m_unwritten; }

  private:
    const SearchSettings m_settings;
    // Read by every worker before every formula, the rows written with each row found: each on
    // cache lines of its own.
    alignas(64) std::atomic<bool> m_running{true};
    alignas(64) FoundLines m_lines;
    // These three are written only from rowFound, which is called one row at a time.
    double m_accuracySum = 0;
    double m_holdoutSum = 0;
    std::uint64_t m_holdoutRows = 0;
    std::exception_ptr m_failure;
    std::uint64_t m_unwritten = 0;
    // Guards m_ended and m_formulas between the search thread and the waiting thread.
    std::mutex m_mutex;
    std::condition_variable m_endChanged;
    bool m_ended = false;
    std::uint64_t m_formulas = 0;
};

// Under a limit on the address space, the allocator's arena for each further thread reserves
// 64 MB of it, and where that fails tries again at every allocation, which makes a search crawl:
// every thread then allocates from the one arena.
void keepAllocationsInOneArenaUnderALimit() {
    rlimit limit{};
    // When getrlimit fails or the address space is unlimited, the allocator is left as it is.
    // M_ARENA_MAX is glibc's setting for the arena count.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        ::mallopt(M_ARENA_MAX, 1);
}

// The reason of a failure as the error line gives it.
std::string failureReason(const std::exception_ptr& failure) {
    try {
        // The exception is rethrown only to sort it. Memory exhaustion gets a fixed message, other
        // standard exceptions their what(), and anything else a generic line.
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return "not enough memory to go on searching";
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "the search failed unexpectedly";
    }
}

int runSearchCommand(const Invocation& call, Io& io) {
    call.expectAtMost(0);
    // With --formulas the search ends when the file's list is done, and --seconds can only end it
    // sooner. Without a file, --seconds is required.
    const bool fromFile = call.has("--formulas");
    if (!fromFile && !call.has("--seconds"))
        throw WrongCall("missing option --seconds");
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // The deadline is taken before standard input is read, so the time spent reading the history
    // counts against --seconds.
    if (call.has("--seconds"))
        deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(call.integer("--seconds", 0));
    const History history = readHistoryInput(io.in);
    const PlanOptions options = readPlanOptions(call, history);
    const std::optional<int> holdout = readHoldout(call, history, options.startItem);

    SearchSettings settings;
    settings.startItem = options.startItem;
    settings.periodLength = options.periods;
    settings.codeCount = options.codes;
    settings.pairText = options.pair;
    // Read with the declared default "90", parsed as a number when --threshold is absent.
    settings.threshold = call.number("--threshold");
    // The rows are copied into a shared, const vector that the settings carry.
    settings.rows = std::make_shared<const std::vector<GridRow>>(history.rows);
    // Without --max-rows, listLimit keeps its SearchSettings default.
    if (call.has("--max-rows"))
        settings.listLimit = static_cast<double>(call.integer("--max-rows", 0));
    settings.holdoutDraws = holdout.value_or(0);

    SearchRequest request;
    request.planType = options.type;
    // An absent --threads reads as 0; the "every core" default text is only for --help.
    request.threads = static_cast<int>(call.integer("--threads", 0));
    request.path = call.has("--literal") ? FormulaPath::Literal : FormulaPath::Block;
    if (fromFile)
        request.feed = std::make_shared<FormulaListFeed>(readFormulaFile(call.value("--formulas", "")));

    auto host = std::make_shared<EngineSearchHost>(std::move(settings));
    const auto began = std::chrono::steady_clock::now();
    if (deadline && *deadline <= began)
        host->expire(); // --seconds 0 tests no formula
    // Called before the search thread starts, so the arena setting is in place before any worker
    // allocates.
    keepAllocationsInOneArenaUnderALimit();
    std::atomic<bool> stop{false};
    std::exception_ptr searchFailure; // a worker's: the search ended with the rows listed before
    // The search runs on its own thread so this one can wait with a deadline. An exception is kept
    // for after the join, and failed() wakes the waiter.
    std::thread searching([&] {
        try {
            runFormulaSearch(*host, request, stop);
        } catch (...) {
            searchFailure = std::current_exception();
            host->failed();
        }
    });
    // At the deadline the run flag is cleared for the workers and the stop flag is set for
    // runFormulaSearch. The join then waits for the search to wind down.
    if (!host->waitForEnd(deadline)) {
        host->expire();
        stop.store(true);
    }
    searching.join();
    // Measured from before the search started until after the join, so it includes the winding
    // down.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - began;

    // The list shows the newest row on top. The rows are held as they go out already.
    io.held.writeLater([host](std::ostream& out) { host->lines().writeNewestFirst(out); });
    // After a failure the rows found before it are written, and the error line says what is missing.
    if (host->failure()) {
        io.held.keepOnFailure();
        throw std::runtime_error(failureReason(host->failure()) + "; " + std::to_string(host->unwritten()) +
                                 " found rows after the " + std::to_string(host->lines().count()) +
                                 " written were not written");
    }
    if (searchFailure) {
        io.held.keepOnFailure();
        throw std::runtime_error(failureReason(searchFailure) + "; the search stopped after the " +
                                 std::to_string(host->lines().count()) + " rows written");
    }
    if (call.has("--stats")) {
        const double seconds = elapsed.count();
        // The rate is 0 when no time was measured. For example, 1,000,000 formulas in 2.5 s give
        // 400000 formulas/s.
        const auto rate = seconds > 0 ? std::llround(static_cast<double>(host->formulas()) / seconds) : 0LL;
        char line[128];
        std::snprintf(line, sizeof line, "searched %llu formulas in %.3f s (%lld formulas/s)",
                      static_cast<unsigned long long>(host->formulas()), seconds, rate);
        std::string stats = line;
        // The chance rate is added only for plan types that have one.
        if (const std::optional<double> chance = chanceRate(options.type, options.periods, options.codes))
            stats += "; chance rate " + chanceRateText(*chance);
        if (holdout)
            stats += host->holdoutSummary();
        // The statistics line goes to standard error, apart from the rows on standard output.
        io.err << stats << '\n';
    }
    return 0;
}

// Needs only --type. --periods and --codes take their declared defaults of 4 and 5 when absent.
int runChanceCommand(const Invocation& call, Io& io) {
    call.expectAtMost(0);
    if (!call.has("--type"))
        throw WrongCall("missing option --type");
    const std::string type = call.value("--type", "");
    const auto periods = static_cast<int>(call.integer("--periods"));
    const auto codes = static_cast<int>(call.integer("--codes"));
    const std::optional<double> rate = chanceRate(type, periods, codes);
    // A type chanceRate has no rate for, including an unknown type, becomes a WrongCall.
    if (!rate)
        throw WrongCall("--type: plan type '" + type + "' has no chance rate");
    io.out << chanceRateText(*rate) << '\n';
    return 0;
}

// The options plan, verify and search share; each command's own options come before them in its
// list.
const std::vector<OptionSpec> kSharedOptions{kTypeOption,    kPairOption,      kFormulaOption, kCodesOption,
                                             kPeriodsOption, kStartItemOption, kLotteryOption};

std::vector<OptionSpec> withShared(std::vector<OptionSpec> own) {
    own.insert(own.end(), kSharedOptions.begin(), kSharedOptions.end());
    return own;
}

// The --remark default text is only for --help; an absent --remark keeps the PublishSettings
// remark.
const RegisterCommand planCommand{
    {"plan",
     "[history] Run a plan and print its publication text as the window shows it",
     {},
     withShared({{"--prefix", true, "The publication's prefix", "青鸾", "X"},
                 {"--hit", true, "The word of a hit", "对", "H"},
                 {"--miss", true, "The word of a miss", "错", "M"},
                 {"--pending", true, "The word of the pending plan", "准备...", "U"},
                 {"--remark", true, "The remark line", "the window's default remark", "R"},
                 {"--limit",
                  true,
                  "Tick the display limit with L lines (unticked when absent)",
                  {},
                  "L",
                  false,
                  ValueCheck::whole(0, INT_MAX)},
                 {"--stats", false, "Tick the statistics line"},
                 {"--json", false, "Print the run as one JSON object instead"}}),
     runPlanCommand}};
// Verify takes the shared options plus --holdout, which adds the ninth column.
const RegisterCommand verifyCommand{
    {"verify",
     "[history] Print the found-formula row the search would list for --formula",
     {},
     withShared({kHoldoutOption}),
     runVerifyCommand}};
// --seconds may be 0 to 86400, and 0 tests no formula. --threads is declared 1 to 1024.
const RegisterCommand searchCommand{
    {"search",
     "[history] Search formulas for S seconds and print the rows found, newest first",
     {},
     withShared({{"--seconds",
                  true,
                  "How long to search (needed without --formulas)",
                  {},
                  "S",
                  false,
                  ValueCheck::whole(0, 86400)},
                 {"--threshold", true, "The accuracy a row needs", "90", "A", false, ValueCheck::number()},
                 {"--max-rows",
                  true,
                  "The list-size limit (none when absent)",
                  {},
                  "N",
                  false,
                  ValueCheck::whole(1, INT_MAX)},
                 {"--threads", true, "Search workers", "every core", "N", false, ValueCheck::whole(1, 1024)},
                 {"--literal", false, "Evaluate with the text evaluator instead of the compiled one"},
                 {"--formulas", true, "Test exactly the formulas of FILE, one a line, then end", {}, "FILE"},
                 {"--stats", false,
                  "Print one line to standard error: formulas searched and their rate, the chance rate and, "
                  "with --holdout, the rows listed with their mean in-window and hold-out accuracy"},
                 kHoldoutOption}),
     runSearchCommand}};
// Chance takes only --type, --periods and --codes, not the shared options, and reads no history.
const RegisterCommand chanceCommand{
    {"chance",
     "Print the accuracy (percent) a plan of type T reaches by chance alone: its N codes picked without "
     "looking at uniform, independent draws, periods of P draws",
     {},
     {{"--type", true, "The plan type, as the plan-type label names it", {}, "T", true},
      kPeriodsOption,
      kCodesOption},
     runChanceCommand}};

} // namespace

} // namespace ql::cli
