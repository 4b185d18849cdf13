// Formula search throughput over a 200-draw history, at 最近20期 and 最近90期 (期数 4, 码数 5) for
// three plan types: the block path and the one-draw compiled path, each on one and on two workers,
// against the text evaluator's path on one, all in the same run, and two block searches of one
// worker each at once (what two workers cost each other through the machine alone, beside what
// they cost each other within one search). Then the cost of a draw's codes:
// the block path (blocks of consecutive draws), the one-draw compiled path (as the search asks for
// them, and as digit texts) and the text evaluator, beside a plain stack-machine evaluation of the
// same formulas (no rounding, no digits). Two more stack machines price what exactness adds: one
// rounds every step to 13 significant digits as the evaluator's text does, one also writes the
// codes from the rounded value. After the runs a table prints the ratios (the machine's core count
// heads it), then one counts the rows the block path works out against those replays read, and a
// last one gives each step's share of a formula's time.

#include "generated_draws.h"

#include "base/ascii_digit.h"
#include "cli/found_lines.h"
#include "formula/block_formula.h"
#include "formula/formula_codes.h"
#include "formula/formula_digits.h"
#include "formula/formula_rounding.h"
#include "formula/prepared_formula.h"
#include "formula/random_formula.h"
#include "plans/formula_search.h"
#include "plans/formula_verify.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::shared_ptr<const std::vector<ql::GridRow>> twoHundredDraws() {
    return std::make_shared<const std::vector<ql::GridRow>>(generatedDraws(200));
}

// Random formulas as the search draws them, one reproducible source per worker, `count` in all.
class CountedRandomFeed final : public ql::FormulaFeed {
  public:
    explicit CountedRandomFeed(std::uint64_t count) : m_count(count) {}
    void prepare(int workers) override {
        m_sources.clear();
        m_ticks.assign(static_cast<std::size_t>(workers), Tick{});
        for (int worker = 0; worker < workers; ++worker) {
            std::uint32_t* tick = &m_ticks[static_cast<std::size_t>(worker)].value;
            m_sources.push_back(
                {ql::RandomFormulaSource([tick] { return *tick += 3; },
                                         ql::makeDefaultGenerator(static_cast<std::uint32_t>(worker)))});
        }
    }
    std::optional<std::string> formula(std::uint64_t sequence, int worker) override {
        if (sequence >= m_count)
            return std::nullopt;
        return m_sources[static_cast<std::size_t>(worker)].source.randomFormula();
    }
    // As the search's own random feed draws them: with their shapes.
    bool draw(std::uint64_t sequence, int worker, ql::DrawnFormula& into) override {
        if (sequence >= m_count)
            return false;
        m_sources[static_cast<std::size_t>(worker)].source.randomFormula(into);
        return true;
    }

  private:
    // Each worker's tick and source on cache lines of their own, as the search's own feed keeps its
    // sources: a worker moves both a dozen times a formula.
    struct alignas(64) Tick {
        std::uint32_t value = 0;
    };
    struct alignas(64) WorkerSource {
        ql::RandomFormulaSource source;
    };
    std::uint64_t m_count;
    std::vector<Tick> m_ticks;
    std::vector<WorkerSource> m_sources;
};

class BenchHost final : public ql::SearchHost {
  public:
    BenchHost(int startItem, std::shared_ptr<const std::vector<ql::GridRow>> rows) {
        m_settings.startItem = startItem;
        m_settings.rows = std::move(rows);
    }
    ql::SearchSettings settings() override { return m_settings; }
    // The settings never change: a worker's first snapshot stays current, as in the engine.
    void refreshSettings(ql::SearchSettings& snapshot, std::uint64_t& seen) override {
        if (seen == 0)
            snapshot = m_settings;
        seen = 1;
    }
    void rowFound(ql::FoundRow) override { ++rows; }
    std::uint64_t rows = 0;

  private:
    ql::SearchSettings m_settings;
};

// Formulas per second of each search benchmark, for the tables at the end: per second of wall time,
// and per second of the processor time of all its workers, which does not depend on what else
// the machine runs meanwhile.
struct SearchRate {
    double wall = 0;
    double processor = 0;
};

std::map<std::string, SearchRate>& searchRates() {
    static std::map<std::string, SearchRate> rates;
    return rates;
}

// The processor time of the whole process, every thread's.
double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One search of `threads` workers, or with `apart` as many searches of one worker each at once,
// which share nothing but the machine: beside the search of as many workers, they tell what
// the workers of one search cost each other from what the machine's cores do.
void searchThroughput(benchmark::State& state, std::string name, std::string planType, int startItem,
                      ql::FormulaPath path, int threads, bool apart) {
    const auto rows = twoHundredDraws();
    // Enough formulas that starting the workers does not count.
    const std::uint64_t formulas = path == ql::FormulaPath::Literal ? 1500
                                   : path == ql::FormulaPath::Block ? 80000
                                                                    : 20000;
    std::uint64_t tested = 0;
    Clock::duration elapsed{};
    double processor = 0;
    const int searches = apart ? threads : 1;
    for (auto _ : state) {
        std::vector<std::uint64_t> counts(static_cast<std::size_t>(searches));
        const auto search = [&](int n) {
            BenchHost host(startItem, rows);
            ql::SearchRequest request{planType,
                                      apart ? 1 : threads,
                                      path,
                                      std::make_shared<CountedRandomFeed>(formulas / searches),
                                      {}};
            const std::atomic<bool> stop{false};
            counts[static_cast<std::size_t>(n)] = ql::runFormulaSearch(host, request, stop);
            benchmark::DoNotOptimize(host.rows);
        };
        const auto began = Clock::now();
        const double processorBegan = processorSeconds();
        {
            std::vector<std::jthread> others;
            for (int n = 1; n < searches; ++n)
                others.emplace_back(search, n);
            search(0);
        }
        processor += processorSeconds() - processorBegan;
        elapsed += Clock::now() - began;
        for (const std::uint64_t count : counts)
            tested += count;
    }
    const double seconds = std::chrono::duration<double>(elapsed).count();
    state.counters["formulas/s"] =
        benchmark::Counter(static_cast<double>(tested), benchmark::Counter::kIsRate);
    searchRates()[name] = {static_cast<double>(tested) / seconds, static_cast<double>(tested) / processor};
}

constexpr const char* kKinds[] = {"个位计划", "后三计划", "五星计划"};
constexpr int kWindows[] = {23, 93}; // 最近20期, 最近90期

void registerSearchBenchmarks() {
    for (const char* kind : kKinds)
        for (const int window : kWindows) {
            const std::string prefix = std::string("search/") + kind + "/" + std::to_string(window - 3) + "/";
            const auto add = [&](const std::string& name, ql::FormulaPath path, int threads,
                                 bool apart = false) {
                benchmark::RegisterBenchmark((prefix + name).c_str(), searchThroughput, prefix + name, kind,
                                             window, path, threads, apart)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->MinTime(0.5);
            };
            add("literal1", ql::FormulaPath::Literal, 1);
            add("compiled1", ql::FormulaPath::Compiled, 1);
            add("compiled2", ql::FormulaPath::Compiled, 2);
            add("block1", ql::FormulaPath::Block, 1);
            add("block2", ql::FormulaPath::Block, 2);
            add("block1x2", ql::FormulaPath::Block, 2, true);
        }
}

// --- formula digits ---

std::vector<std::string> benchFormulas() {
    std::uint32_t tick = 0;
    ql::RandomFormulaSource source([&tick] { return tick += 3; }, ql::makeDefaultGenerator());
    std::vector<std::string> formulas;
    for (int i = 0; i < 300; ++i)
        formulas.push_back(source.randomFormula());
    return formulas;
}

std::vector<std::string> benchDraws() {
    std::vector<std::string> draws;
    for (const ql::GridRow& row : *twoHundredDraws())
        draws.push_back(row.result);
    draws.resize(100);
    return draws;
}

// The baseline: the formula as postfix code over doubles, evaluated with a stack, no rounding and
// no digits. Only the random generator's formulas (symbols and + - * /) are understood.
class StackMachine {
  public:
    explicit StackMachine(const std::string& formula) {
        std::vector<char> operators;
        const auto precedence = [](char op) { return op == '*' || op == '/' ? 2 : 1; };
        for (std::size_t i = 0; i < formula.size();) {
            const char c = formula[i];
            if (c == '+' || c == '-' || c == '*' || c == '/') {
                while (!operators.empty() && precedence(operators.back()) >= precedence(c)) {
                    m_code.push_back({operators.back(), 0, {}});
                    operators.pop_back();
                }
                operators.push_back(c);
                ++i;
                continue;
            }
            Step literal{'n', 0, {}};
            std::size_t end = i;
            while (end < formula.size() && formula[end] != '+' && formula[end] != '-' &&
                   formula[end] != '*' && formula[end] != '/')
                ++end;
            double weight = 1;
            for (std::size_t k = end; k-- > i; weight *= 10) {
                if (ql::isDigit(formula[k]))
                    literal.constant += weight * (formula[k] - '0');
                else
                    literal.weights[static_cast<std::size_t>(formula[k] - 'A')] += weight;
            }
            m_code.push_back(literal);
            i = end;
        }
        for (auto op = operators.rbegin(); op != operators.rend(); ++op)
            m_code.push_back({*op, 0, {}});
    }

    // With `rounded`, every step's result is rounded as its %.13g text reads back, whole ones too;
    // only the cost is meant to match the evaluator's (a division by about zero is not made "").
    template <bool rounded = false> double evaluate(const double* digits) const {
        const auto round = [](double x) { return rounded ? ql::roundTripped(x) : x; };
        double stack[64];
        int top = 0;
        for (const Step& step : m_code) {
            switch (step.op) {
            case 'n':
                stack[top++] = step.constant + step.weights[0] * digits[0] + step.weights[1] * digits[1] +
                               step.weights[2] * digits[2] + step.weights[3] * digits[3] +
                               step.weights[4] * digits[4];
                break;
            case '+':
                --top;
                stack[top - 1] = round(stack[top - 1] + stack[top]);
                break;
            case '-':
                --top;
                stack[top - 1] = round(stack[top - 1] - stack[top]);
                break;
            case '*':
                --top;
                stack[top - 1] = round(stack[top - 1] * stack[top]);
                break;
            default:
                --top;
                stack[top - 1] = round(stack[top - 1] / stack[top]);
                break;
            }
        }
        return stack[0];
    }

  private:
    struct Step {
        char op;
        double constant;
        double weights[5];
    };
    std::vector<Step> m_code;
};

std::map<std::string, double>& callTimes() {
    static std::map<std::string, double> times;
    return times;
}

void countCalls(benchmark::State& state, std::size_t callsPerIteration) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * callsPerIteration));
}

// What a stack machine does with each formula and draw in the digits benchmarks.
enum class StackWork {
    Plain,        // the value, no rounding, no digits
    Rounded,      // the value with every step rounded to 13 significant digits
    RoundedCodes, // that, and the codes written from it as formulaDigits writes them
};

void stackMachineBaseline(benchmark::State& state, StackWork work) {
    const auto formulas = benchFormulas();
    const auto draws = benchDraws();
    std::vector<StackMachine> machines(formulas.begin(), formulas.end());
    const auto began = Clock::now();
    for (auto _ : state)
        for (const StackMachine& machine : machines)
            for (const std::string& draw : draws) {
                double digits[5];
                for (int i = 0; i < 5; ++i)
                    digits[i] = draw[static_cast<std::size_t>(i)] - '0';
                if (work == StackWork::Plain) {
                    benchmark::DoNotOptimize(machine.evaluate(digits));
                    continue;
                }
                const double value = machine.evaluate<true>(digits);
                if (work == StackWork::Rounded) {
                    benchmark::DoNotOptimize(value);
                    continue;
                }
                ql::ValueDigitsBuffer buffer;
                // Rounding leaves no infinity or not-a-number: the value always has digits.
                benchmark::DoNotOptimize(
                    ql::pickCodes(ql::formulaValueDigits(value, buffer), draw, 5, false));
            }
    const double calls =
        static_cast<double>(state.iterations()) * static_cast<double>(formulas.size() * draws.size());
    static const std::map<StackWork, std::string> names = {{StackWork::Plain, "stack machine"},
                                                           {StackWork::Rounded, "rounded"},
                                                           {StackWork::RoundedCodes, "rounded codes"}};
    callTimes()[names.at(work)] =
        std::chrono::duration<double, std::nano>(Clock::now() - began).count() / calls;
    countCalls(state, formulas.size() * draws.size());
}

// What the digits benchmarks ask of a formula and a draw one at a time.
enum class DigitsAsked {
    Texts, // the codes as formulaDigits writes them
    Bits,  // the search's question: which digits the codes hold
};

void formulaDigits(benchmark::State& state, ql::FormulaPath path, DigitsAsked asked) {
    const auto formulas = benchFormulas();
    const auto draws = benchDraws();
    std::vector<ql::PreparedFormula> prepared;
    for (const std::string& formula : formulas)
        prepared.emplace_back(formula, path);
    const auto began = Clock::now();
    for (auto _ : state)
        for (const ql::PreparedFormula& formula : prepared)
            for (const std::string& draw : draws) {
                if (asked == DigitsAsked::Bits)
                    benchmark::DoNotOptimize(formula.codeDigits(draw, 5));
                else
                    benchmark::DoNotOptimize(formula.digits(draw, 5));
            }
    const double calls =
        static_cast<double>(state.iterations()) * static_cast<double>(formulas.size() * draws.size());
    const char* name = asked == DigitsAsked::Bits          ? "compiled codes"
                       : path == ql::FormulaPath::Compiled ? "compiled"
                                                           : "literal";
    callTimes()[name] = std::chrono::duration<double, std::nano>(Clock::now() - began).count() / calls;
    countCalls(state, formulas.size() * draws.size());
}

// The same in blocks of consecutive draws, with one instruction set's kernel; `name` keys its time.
void blockCodes(benchmark::State& state, ql::block_kernel::Kernel kernel, const std::string& name) {
    const auto formulas = benchFormulas();
    const ql::DrawTable table(benchDraws());
    std::vector<ql::BlockFormula> blocks(formulas.size(), ql::BlockFormula(kernel));
    for (std::size_t i = 0; i < formulas.size(); ++i)
        blocks[i].assign(formulas[i]);
    std::vector<int> draws(table.size());
    for (std::size_t i = 0; i < draws.size(); ++i)
        draws[i] = static_cast<int>(i);
    constexpr std::size_t kBlock = ql::BlockFormula::kBlockDraws;
    unsigned masks[kBlock];
    const auto began = Clock::now();
    for (auto _ : state)
        for (const ql::BlockFormula& formula : blocks)
            for (std::size_t first = 0; first < draws.size(); first += kBlock) {
                const std::size_t lanes = std::min(kBlock, draws.size() - first);
                formula.codeDigits(table, std::span<const int>(draws.data() + first, lanes), 5, masks);
                benchmark::DoNotOptimize(masks);
            }
    const double calls =
        static_cast<double>(state.iterations()) * static_cast<double>(formulas.size() * draws.size());
    callTimes()[name] = std::chrono::duration<double, std::nano>(Clock::now() - began).count() / calls;
    countCalls(state, formulas.size() * draws.size());
}

void registerDigitBenchmarks() {
    benchmark::RegisterBenchmark("digits/stack-machine", stackMachineBaseline, StackWork::Plain)
        ->MinTime(0.5);
    benchmark::RegisterBenchmark("digits/stack-machine-rounded", stackMachineBaseline, StackWork::Rounded)
        ->MinTime(0.5);
    benchmark::RegisterBenchmark("digits/stack-machine-rounded-codes", stackMachineBaseline,
                                 StackWork::RoundedCodes)
        ->MinTime(0.5);
    // The search's kernel, then each instruction set's that the processor runs.
    benchmark::RegisterBenchmark("digits/block-codes", blockCodes, ql::block_kernel::fastestKernel(),
                                 "block codes")
        ->MinTime(0.5);
    for (const auto& [set, setName] : ql::block_kernel::kInstructionSets)
        if (const ql::block_kernel::Kernel kernel = ql::block_kernel::kernel(set))
            benchmark::RegisterBenchmark(("digits/block-codes-" + std::string(setName)).c_str(), blockCodes,
                                         kernel, "block codes " + std::string(setName))
                ->MinTime(0.5);
    benchmark::RegisterBenchmark("digits/compiled-codes", formulaDigits, ql::FormulaPath::Compiled,
                                 DigitsAsked::Bits)
        ->MinTime(0.5);
    benchmark::RegisterBenchmark("digits/compiled", formulaDigits, ql::FormulaPath::Compiled,
                                 DigitsAsked::Texts)
        ->MinTime(0.5);
    benchmark::RegisterBenchmark("digits/literal", formulaDigits, ql::FormulaPath::Literal,
                                 DigitsAsked::Texts)
        ->MinTime(0.5);
}

// One table of the search rates, by wall time or by processor time.
void printSearchTable(const char* title, double SearchRate::*of) {
    const auto& rates = searchRates();
    std::printf("\n%s\n", title);
    // b1x2: two searches of one worker at once, which share only the machine.
    std::printf("%-12s %6s %11s %11s %11s %11s %11s %11s %8s %8s %8s %8s %9s\n", "search", "window",
                "literal 1/s", "compiled1/s", "compiled2/s", "block 1/s", "block 2/s", "b1x2/s", "c1 / l1",
                "b1 / c1", "b2 / c2", "b2 / b1", "b1x2 / b1");
    for (const char* kind : kKinds)
        for (const int window : kWindows) {
            const std::string prefix = std::string("search/") + kind + "/" + std::to_string(window - 3) + "/";
            const auto rate = [&](const char* name) {
                const auto it = rates.find(prefix + name);
                return it == rates.end() ? 0.0 : it->second.*of;
            };
            const double literal = rate("literal1");
            const double one = rate("compiled1");
            const double two = rate("compiled2");
            const double blockOne = rate("block1");
            const double blockTwo = rate("block2");
            const double apart = rate("block1x2");
            if (literal == 0 || one == 0 || two == 0 || blockOne == 0 || blockTwo == 0 || apart == 0)
                continue;
            std::printf(
                "%-12s %6d %11.0f %11.0f %11.0f %11.0f %11.0f %11.0f %7.1fx %7.2fx %7.2fx %7.2fx %8.2fx\n",
                kind, window - 3, literal, one, two, blockOne, blockTwo, apart, one / literal, blockOne / one,
                blockTwo / two, blockTwo / blockOne, apart / blockOne);
        }
}

void printRatios() {
    std::printf("\nratios from this run, %u cores\n", std::thread::hardware_concurrency());
    printSearchTable("formulas per second of wall time", &SearchRate::wall);
    printSearchTable("formulas per second of processor time (all workers)", &SearchRate::processor);
    const auto& times = callTimes();
    const auto time = [&](const char* name) {
        const auto it = times.find(name);
        return it == times.end() ? 0.0 : it->second;
    };
    if (time("block codes") > 0 && time("compiled codes") > 0 && time("literal") > 0)
        std::printf(
            "codes of one draw: block path %.1f ns, one-draw compiled path %.1f ns (%.1fx the block path), "
            "as digit texts %.1f ns, text evaluator %.1f ns\n",
            time("block codes"), time("compiled codes"), time("compiled codes") / time("block codes"),
            time("compiled"), time("literal"));
    // Each kernel against AVX2's, the one the search takes where the processor has it.
    const double avx2 = time("block codes avx2");
    for (const auto& [set, setName] : ql::block_kernel::kInstructionSets)
        if (const double perDraw = time(("block codes " + std::string(setName)).c_str()); perDraw > 0)
            std::printf("codes of one draw, %s kernel: %.1f ns (%.2fx the avx2 kernel's time)\n", setName,
                        perDraw, avx2 > 0 ? perDraw / avx2 : 0.0);
    if (time("stack machine") > 0 && time("rounded") > 0 && time("rounded codes") > 0)
        std::printf(
            "stack machine: %.1f ns plain, rounding every step %.1f ns (%.2fx), with the codes %.1f ns "
            "(%.2fx; the block path %.2fx of it)\n",
            time("stack machine"), time("rounded"), time("rounded") / time("stack machine"),
            time("rounded codes"), time("rounded codes") / time("stack machine"),
            time("block codes") / time("rounded codes"));
}

// What the block path works out against what the replays read, per formula, at the search's
// settings (期数 4, 码数 5, threshold 90): a block works out its rows whether or not the replay
// comes to them, so the share it reads bounds what the kernel's time buys. Counts, not times.
void printRowUse() {
    const auto rows = twoHundredDraws();
    constexpr int kFormulas = 20000;
    const ql::SearchSettings settings;
    std::printf("\nrows a formula on the block path (%d formulas, 期数 %g, 码数 %d, threshold %g)\n",
                kFormulas, settings.periodLength, settings.codeCount, settings.threshold);
    std::printf("%-12s %6s %8s %12s %10s %8s\n", "search", "window", "blocks", "worked out", "read",
                "read %");
    for (const char* kind : kKinds)
        for (const int window : kWindows) {
            const ql::FamilyRule rule(kind, {});
            const auto tests = ql::digitHitTests(*rows, rule);
            ql::BlockReplay replay(*rows);
            // The formulas one search worker of the throughput benchmarks draws.
            CountedRandomFeed feed(kFormulas);
            feed.prepare(1);
            for (std::uint64_t n = 0; const std::optional<std::string> formula = feed.formula(n, 0); ++n) {
                replay.formula().assign(*formula);
                ql::verifyFormula(replay, window, rule, settings.codeCount, settings.periodLength,
                                  settings.threshold, tests);
            }
            const ql::BlockReplay::Usage use = replay.usage();
            const auto perFormula = [](std::uint64_t count) {
                return static_cast<double>(count) / kFormulas;
            };
            std::printf("%-12s %6d %8.2f %12.1f %10.1f %7.0f%%\n", kind, window - 3, perFormula(use.blocks),
                        perFormula(use.rowsWorkedOut), perFormula(use.rowsRead),
                        100.0 * static_cast<double>(use.rowsRead) / static_cast<double>(use.rowsWorkedOut));
        }
}

// Processor time of this thread alone: a step timed by it does not count the time the machine
// gives to others meanwhile.
double threadNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// The least processor time of three runs of `work`, in ns.
template <typename Work> double leastOfThree(Work&& work) {
    double least = 0;
    for (int round = 0; round < 3; ++round) {
        const double began = threadNanoseconds();
        work();
        const double spent = threadNanoseconds() - began;
        least = round == 0 ? spent : std::min(least, spent);
    }
    return least;
}

// Where a formula's time goes on the block path, step by step, over the formulas one worker of
// the throughput benchmarks draws (期数 4, 码数 5, threshold 90), in processor time: drawing it,
// compiling it, the kernel (the replay's blocks at the cost of a block of consecutive draws, the
// glue that lays a block out included), the rest of the replay (its books, the codes read back,
// the hit tests) and the row of a formula that is listed (made and written as the engine writes
// it). "search" is the block1 benchmark's processor time a formula and "other" what it spends
// beyond the steps (the search loop, the merge, the host), when the run had the benchmark.
void printStepShares() {
    const auto rows = twoHundredDraws();
    constexpr int kFormulas = 20000;
    const ql::SearchSettings settings;
    std::printf(
        "\nsteps of a formula on the block path, processor ns a formula and share (%d formulas, 期数 %g, "
        "码数 %d, threshold %g)\n",
        kFormulas, settings.periodLength, settings.codeCount, settings.threshold);
    std::printf("%-12s %6s %13s %13s %13s %13s %13s %13s %8s %9s\n", "search", "window", "drawing",
                "compiling", "kernel", "replay", "row", "other", "search", "block ns");
    for (const char* kind : kKinds)
        for (const int window : kWindows) {
            const ql::FamilyRule rule(kind, {});
            const auto tests = ql::digitHitTests(*rows, rule);
            ql::BlockReplay replay(*rows);
            // Drawn as the search draws them, each into the storage of the last; kept for the steps
            // after (their copies are not timed).
            std::vector<ql::DrawnFormula> formulas(kFormulas);
            const double drawing = leastOfThree([&] {
                CountedRandomFeed feed(kFormulas);
                feed.prepare(1);
                ql::DrawnFormula formula;
                for (std::uint64_t n = 0; feed.draw(n, 0, formula); ++n)
                    benchmark::DoNotOptimize(formula.text.data());
            });
            {
                CountedRandomFeed feed(kFormulas);
                feed.prepare(1);
                for (std::uint64_t n = 0; n < kFormulas; ++n)
                    feed.draw(n, 0, formulas[n]);
            }
            const double compiling = leastOfThree([&] {
                for (const ql::DrawnFormula& formula : formulas) {
                    replay.formula().assign(formula);
                    benchmark::DoNotOptimize(replay.formula().blockRuns());
                }
            });
            // A block's cost: the formulas over blocks of consecutive draws of the window.
            const ql::DrawTable table([&] {
                std::vector<std::string> draws;
                for (const ql::GridRow& row : *rows)
                    draws.push_back(row.result);
                return draws;
            }());
            std::vector<int> draws(static_cast<std::size_t>(window));
            for (std::size_t i = 0; i < draws.size(); ++i)
                draws[i] = static_cast<int>(i);
            constexpr int kBlock = ql::BlockFormula::kBlockDraws;
            std::uint64_t blocksTimed = 0;
            const double blockTime = leastOfThree([&] {
                blocksTimed = 0;
                unsigned masks[kBlock];
                for (std::size_t i = 0; i < formulas.size(); i += 10) {
                    replay.formula().assign(formulas[i]);
                    for (std::size_t first = 0; first + kBlock <= draws.size();
                         first += kBlock, ++blocksTimed) {
                        replay.formula().codeDigits(table, std::span<const int>(draws.data() + first, kBlock),
                                                    5, masks);
                        benchmark::DoNotOptimize(masks);
                    }
                }
            });
            const double compilingTimed = compiling / 10; // the assigns of the block timing
            const double blockNs = (blockTime - compilingTimed) / static_cast<double>(blocksTimed);
            std::uint64_t blocks = 0;
            std::vector<std::pair<std::size_t, ql::Verification>> listed;
            const double verifying = leastOfThree([&] {
                                         const std::uint64_t before = replay.usage().blocks;
                                         listed.clear();
                                         for (std::size_t i = 0; i < formulas.size(); ++i) {
                                             replay.formula().assign(formulas[i]);
                                             const ql::Verification verification = ql::verifyFormula(
                                                 replay, window, rule, settings.codeCount,
                                                 settings.periodLength, settings.threshold, tests);
                                             if (ql::reachesThreshold(verification, settings.threshold))
                                                 listed.emplace_back(i, verification);
                                         }
                                         blocks = replay.usage().blocks - before;
                                     }) -
                                     compiling;
            const double kernel = static_cast<double>(blocks) * blockNs;
            const double row = leastOfThree([&] {
                ql::cli::FoundLines lines;
                for (const auto& [i, verification] : listed)
                    lines.add(ql::foundRow(formulas[i].text, verification));
                benchmark::DoNotOptimize(lines.count());
            });

            const auto rate = searchRates().find(std::string("search/") + kind + "/" +
                                                 std::to_string(window - 3) + "/block1");
            const double search = rate == searchRates().end() ? 0 : 1e9 / rate->second.processor;
            const double steps[] = {drawing / kFormulas, compiling / kFormulas, kernel / kFormulas,
                                    (verifying - kernel) / kFormulas, row / kFormulas};
            double sum = 0;
            for (const double step : steps)
                sum += step;
            const double total = std::max(search, sum);
            std::printf("%-12s %6d", kind, window - 3);
            for (const double step : steps)
                std::printf(" %7.0f %4.0f%%", step, 100 * step / total);
            std::printf(" %7.0f %4.0f%% %8.0f %9.0f\n", total - sum, 100 * (total - sum) / total, search,
                        blockNs);
        }
}

} // namespace

int main(int argc, char** argv) {
    registerSearchBenchmarks();
    registerDigitBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    printRowUse();
    printStepShares();
    return 0;
}
