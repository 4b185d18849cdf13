// plan, verify and search: a plan run with its publication text, one formula's verification and
// the formula search, all over the history on standard input.

#include "base/number_text.h"
#include "cli/command.h"
#include "cli/history_input.h"
#include "cli/json_writer.h"
#include "plans/formula_search.h"
#include "plans/plan_kind.h"
#include "plans/plan_run.h"
#include "plans/plan_text.h"

#include <chrono>
#include <climits>
#include <memory>

namespace ql::cli {

namespace {

const OptionSpec kTypeOption{"--type", true};
const OptionSpec kPairOption{"--pair", true};
const OptionSpec kFormulaOption{"--formula", true};
const OptionSpec kCodesOption{"--codes", true};
const OptionSpec kPeriodsOption{"--periods", true};
const OptionSpec kStartItemOption{"--start-item", true};

// The options every plan subcommand shares, checked against the history.
struct PlanOptions {
    std::string type;
    std::string pair;
    std::string formula;
    int codes = 5;
    int periods = 4;
    int startItem = 23;
    const LotteryKind* lottery = nullptr;
};

bool knownPlanType(std::string_view type) {
    for (const PlanKind& kind : planKinds())
        for (const std::string_view position : kind.positions)
            if (position == type)
                return true;
    return false;
}

PlanOptions readPlanOptions(const Invocation& call, const History& history) {
    PlanOptions options;
    options.type = call.value("--type", "个位计划");
    if (!knownPlanType(options.type))
        throw UsageError("unknown plan type '" + options.type + "'");
    options.pair = call.value("--pair", options.type);
    options.formula = call.value("--formula", "ABCDE");
    options.codes = static_cast<int>(call.integer("--codes", 5, 0, 1000));
    options.periods = static_cast<int>(call.integer("--periods", 4, 1, 1000000));
    options.startItem = static_cast<int>(call.integer("--start-item", 23, 0, INT_MAX));
    options.lottery = &lotteryOption(call);
    if (!planWindowFits(history.rows.size(), options.startItem))
        throw UsageError("start item " + std::to_string(options.startItem) + " needs grid rows " +
                         std::to_string(options.startItem - 3) + " and " +
                         std::to_string(options.startItem - 2) + ", but the history holds " +
                         std::to_string(history.rows.size()) + " rows");
    return options;
}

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
    settings.lineLimit = static_cast<double>(call.integer("--limit", 10, 0, INT_MAX));
    settings.showStatistics = call.has("--stats");
    settings.lotteryName = std::string(options.lottery->displayName);
    settings.newestIssue = history.rows.front().issue;
    settings.newestResult = history.rows.front().result;

    const std::optional<PlanRun> run =
        runPlan({history.rows, options.startItem, options.type, options.pair, options.formula, options.codes,
                 options.periods, options.lottery});
    if (!run)
        throw UsageError("the history cannot hold the window");
    const std::string text = composePlanText(options.type, *run, settings);
    if (call.has("--json")) {
        JsonWriter json;
        writeRunJson(json, *run, options.type, text);
        io.out << json.text() << '\n';
    } else {
        io.out << text;
    }
    return 0;
}

void writeRow(std::ostream& out, const FoundRow& row) {
    for (std::size_t i = 0; i < row.size(); ++i)
        out << (i ? "\t" : "") << row[i];
    out << '\n';
}

int runVerifyCommand(const Invocation& call, Io& io) {
    call.expectAtMost(0);
    const History history = readHistoryInput(io.in);
    const PlanOptions options = readPlanOptions(call, history);
    FixedPredictionInputs inputs(options.formula, options.codes, options.pair, options.periods);
    const Verification verification = verifyFormula(history.rows, options.startItem, options.type, inputs);
    if (hasAccuracy(verification.counters))
        writeRow(io.out, foundRow(options.formula, verification));
    return 0;
}

// The search's controls for a run without a window: fixed values, a deadline for the stop signal
// and the found rows kept in list order (newest first).
class EngineSearchControls final : public SearchControls {
  public:
    EngineSearchControls(const PlanOptions& options, SearchWindow window, double threshold,
                         std::optional<double> maxRows, std::chrono::steady_clock::time_point deadline)
        : m_options(options), m_window(std::move(window)), m_threshold(threshold), m_maxRows(maxRows),
          m_deadline(deadline) {}

    std::string formula() override { return m_formula; }
    int codeCount() override { return m_options.codes; }
    std::string pairText() override { return m_options.pair; }
    double periodLength() override { return m_options.periods; }
    bool stopRequested() override { return m_ended || std::chrono::steady_clock::now() >= m_deadline; }
    SearchWindow searchWindow() override { return m_window; }
    void setFormula(const std::string& formula) override { m_formula = formula; }
    double threshold() override { return m_threshold; }
    std::optional<double> listLimit() override { return m_maxRows; }
    int listRowCount() override { return static_cast<int>(m_rows.size()); }
    void clearRows() override { m_rows.clear(); }
    void insertRow(const FoundRow& row) override { m_rows.insert(m_rows.begin(), row); }
    void endSearch() override { m_ended = true; }

    const std::vector<FoundRow>& rows() const { return m_rows; }

  private:
    PlanOptions m_options;
    SearchWindow m_window;
    double m_threshold;
    std::optional<double> m_maxRows;
    std::chrono::steady_clock::time_point m_deadline;
    std::string m_formula;
    std::vector<FoundRow> m_rows;
    bool m_ended = false;
};

int runSearchCommand(const Invocation& call, Io& io) {
    call.expectAtMost(0);
    if (!call.has("--seconds"))
        throw UsageError("missing option --seconds");
    const long long seconds = call.integer("--seconds", 0, 0, 86400);
    const History history = readHistoryInput(io.in);
    const PlanOptions options = readPlanOptions(call, history);
    const double threshold = readNumber(call.value("--threshold", "90"));
    std::optional<double> maxRows;
    if (call.has("--max-rows"))
        maxRows = static_cast<double>(call.integer("--max-rows", 0, 1, INT_MAX));

    auto controls = std::make_shared<EngineSearchControls>(
        options, SearchWindow{history.rows, options.startItem}, threshold, maxRows,
        std::chrono::steady_clock::now() + std::chrono::seconds(seconds));
    FormulaSearch search;
    search.start(controls, options.type);
    search.wait();
    for (const FoundRow& row : controls->rows())
        writeRow(io.out, row);
    return 0;
}

const std::vector<OptionSpec> kSharedOptions{kTypeOption,    kPairOption,      kFormulaOption, kCodesOption,
                                             kPeriodsOption, kStartItemOption, kLotteryOption};

std::vector<OptionSpec> withShared(std::vector<OptionSpec> own) {
    own.insert(own.end(), kSharedOptions.begin(), kSharedOptions.end());
    return own;
}

const RegisterCommand planCommand{{"plan",
                                   withShared({{"--prefix", true},
                                               {"--hit", true},
                                               {"--miss", true},
                                               {"--pending", true},
                                               {"--remark", true},
                                               {"--limit", true},
                                               {"--stats", false},
                                               {"--json", false}}),
                                   runPlanCommand}};
const RegisterCommand verifyCommand{{"verify", withShared({}), runVerifyCommand}};
const RegisterCommand searchCommand{
    {"search", withShared({{"--seconds", true}, {"--threshold", true}, {"--max-rows", true}}),
     runSearchCommand}};

} // namespace

} // namespace ql::cli
