// qingluan-engine given input it must not take: each case ends with one error line, a non-zero
// exit and nothing on standard output, and the engine's peak memory (its resident high-water mark
// as the kernel reports it to wait4) stays under 100 MB however much the input offers.

#include "../store/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A sanitizer build's engine carries shadow memory and keeps freed blocks in quarantine: its
// high-water mark says nothing of the program's, so only the exit and the error line are checked.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakLimitKb = LONG_MAX;
#else
constexpr long kPeakLimitKb = 100 * 1024;
#endif

struct EngineRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    long peakKb = 0; // ru_maxrss of the engine process
};

std::string readAll(int fd) {
    std::string text;
    char piece[65536];
    for (ssize_t n; (n = ::read(fd, piece, sizeof piece)) > 0;)
        text.append(piece, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// Runs the engine with `arguments`; `feed` writes its standard input until it is done or the
// engine stops reading.
// `asNobody`: root's engine runs as the user nobody, for whom a file of root's with mode 0444 is
// read-only as for anyone but root.
// `inChild`: run in the child before the engine starts (a limit, an environment variable).
EngineRun runEngine(const std::vector<std::string>& arguments, const std::function<void(int fd)>& feed,
                    bool asNobody = false, const std::function<void()>& inChild = {}) {
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        if (asNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(126);
        if (inChild)
            inChild();
        std::vector<char*> argv{const_cast<char*>(QL_ENGINE_PROGRAM)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    std::thread feeder([&] {
        feed(in[1]);
        ::close(in[1]);
    });
    EngineRun run;
    std::thread errors([&] { run.err = readAll(err[0]); });
    run.out = readAll(out[0]);
    errors.join();
    feeder.join();
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakKb = usage.ru_maxrss;
    return run;
}

// Writes `bytes` bytes of `fill` (stopping when the reader has gone).
std::function<void(int)> repeated(char fill, std::size_t bytes) {
    return [fill, bytes](int fd) {
        const std::string piece(65536, fill);
        for (std::size_t sent = 0; sent < bytes;) {
            const ssize_t put = ::write(fd, piece.data(), std::min(piece.size(), bytes - sent));
            if (put <= 0)
                return;
            sent += static_cast<std::size_t>(put);
        }
    };
}

// A payload of `bytes` bytes of `fill` between the two "$".
std::function<void(int)> payloadOf(char fill, std::size_t bytes) {
    return [fill, bytes](int fd) {
        repeated('$', 1)(fd);
        repeated(fill, bytes)(fd);
        repeated('$', 1)(fd);
    };
}

std::function<void(int)> fileContent(const std::string& path) {
    return [path](int fd) {
        std::ifstream in(path, std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        [[maybe_unused]] const ssize_t put = ::write(fd, text.data(), text.size());
    };
}

// A file of `count` lines of `line`.
void writeLines(const std::string& path, const std::string& line, std::size_t count) {
    std::string text;
    text.reserve(count * (line.size() + 1));
    for (std::size_t i = 0; i < count; ++i)
        text.append(line).push_back('\n');
    std::ofstream(path, std::ios::binary) << text;
}

// A formula of 1,999 bytes.
const std::string& longFormula() {
    static const std::string formula = [] {
        std::string text = "A";
        while (text.size() < 1999)
            text += "+A";
        return text;
    }();
    return formula;
}

TEST(EngineInput, WhatItMustNotTakeEndsInOneErrorLineWithinBoundedMemory) {
    ::signal(SIGPIPE, SIG_IGN); // an engine that stops reading early is the point
    const std::string history = std::string(QL_FIXTURES) + "/history100.txt";
    const ql::testing::TempFolder scratch;
    const std::filesystem::path& folder = scratch.path();
    // A regular file of a gigabyte of zero bytes and no line break, without the disk space.
    const std::string endless = (folder / "one-line.txt").string();
    {
        std::ofstream{endless};
        std::filesystem::resize_file(endless, std::size_t{1} << 30);
    }
    // Ten million one-letter formulas (20 MB), and 17 MiB of long ones.
    const std::string tenMillion = (folder / "ten-million.txt").string();
    writeLines(tenMillion, "A", 10000000);
    const std::string seventeenMiB = (folder / "seventeen-mib.txt").string();
    writeLines(seventeenMiB, longFormula(), (17u << 20) / (longFormula().size() + 1));
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::function<void(int)> input;
        std::string error; // the start of the one error line
    };
    const std::vector<Case> cases = {
        {"formulas from /dev/zero",
         {"search", "--formulas", "/dev/zero"},
         fileContent(history),
         "error: the formula file /dev/zero is not a regular file"},
        {"formulas from a folder",
         {"search", "--formulas", folder.string()},
         fileContent(history),
         "error: the formula file "},
        {"formulas on one endless line",
         {"search", "--formulas", endless},
         fileContent(history),
         "error: the formula on line 1 of "},
        {"ten million formulas",
         {"search", "--formulas", tenMillion},
         fileContent(history),
         "error: the formula file " + tenMillion +
             " holds more than 1000000 lines (formula files are limited to 1000000 lines and 16 MiB)\n"},
        {"17 MiB of formulas",
         {"search", "--formulas", seventeenMiB},
         fileContent(history),
         "error: the formula file " + seventeenMiB +
             " holds more than 16777216 bytes (formula files are limited to 1000000 lines and 16 MiB)\n"},
        {"a threshold that is no number",
         {"search", "--threshold", "abc", "--seconds", "1"},
         fileContent(history),
         "error: --threshold must be a number, not 'abc'"},
        {"100 MB of \"#\" on standard input",
         {"plan"},
         repeated('#', 100u << 20),
         "error: standard input holds more than "},
        {"a payload of 2 MB of \"#\"",
         {"plan"},
         payloadOf('#', 2u << 20),
         "error: the history holds more than "},
        {"a record of 4 MB of \"|\"",
         {"plan"},
         payloadOf('|', 4u << 20),
         "error: record 0 of the history is longer than "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EngineRun run = runEngine(c.arguments, c.input);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_LT(run.peakKb, kPeakLimitKb);
    }
}

// A formula file at its bounds is taken whole: a million lines, and 16 MiB (no formula is
// tested, as --seconds 0 ends the search at once).
TEST(EngineInput, AFormulaFileAtItsBoundsIsTaken) {
    const std::string history = std::string(QL_FIXTURES) + "/history100.txt";
    const ql::testing::TempFolder scratch;
    const std::string million = (scratch.path() / "million.txt").string();
    writeLines(million, "A", 1000000);
    const std::string sixteenMiB = (scratch.path() / "sixteen-mib.txt").string();
    const std::size_t lines = (16u << 20) / (longFormula().size() + 1);
    writeLines(sixteenMiB, longFormula(), lines);
    {
        // Filled up to the byte with blank lines.
        std::ofstream(sixteenMiB, std::ios::app)
            << std::string((16u << 20) - lines * (longFormula().size() + 1), '\n');
    }
    ASSERT_EQ(std::filesystem::file_size(sixteenMiB), 16u << 20);
    for (const std::string& file : {million, sixteenMiB}) {
        SCOPED_TRACE(file);
        const EngineRun run =
            runEngine({"search", "--formulas", file, "--seconds", "0"}, fileContent(history));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_LT(run.peakKb, kPeakLimitKb);
    }
}

// The bounds leave room for far more than a data page ever sends: a history just within them is
// taken whole, in bounded memory too.
TEST(EngineInput, AHistoryJustWithinTheBoundsIsTaken) {
    const EngineRun run = runEngine({"plan", "--start-item", "99000"}, [](int fd) {
        std::string text = "$20240315-100|93023|2024-03-15 16:40:00";
        for (int i = 1; i < 100000; ++i)
            text += "#20240315-" + std::to_string(i % 1000) + "|" + std::to_string(10000 + i % 90000);
        text += "$";
        [[maybe_unused]] const ssize_t put = ::write(fd, text.data(), text.size());
    });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out, "");
    EXPECT_LT(run.peakKb, kPeakLimitKb);
}

// The address-space limit `prlimit --as` sets, for the engine about to start.
std::function<void()> addressSpaceLimit(rlim_t bytes, const char* tmpdir = nullptr) {
    return [bytes, tmpdir] {
        const rlimit limit{bytes, bytes};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(125);
        if (tmpdir)
            ::setenv("TMPDIR", tmpdir, 1);
    };
}

// Every line of a search's output: the eight columns of a found row.
bool allFoundRows(const std::string& out) {
    std::size_t begin = 0;
    while (begin < out.size()) {
        const std::size_t end = out.find('\n', begin);
        if (end == std::string::npos || std::count(out.begin() + static_cast<std::ptrdiff_t>(begin),
                                                   out.begin() + static_cast<std::ptrdiff_t>(end), '\t') != 7)
            return false;
        begin = end + 1;
    }
    return true;
}

constexpr rlim_t kAddressSpace = rlim_t{100} << 20;
const std::vector<std::string> kEveryFormulaSearch = {"search", "--threshold", "0",        "--threads",
                                                      "2",      "--type",      "五星计划", "--start-item",
                                                      "6",      "--periods",   "1"};

std::vector<std::string> withSeconds(std::vector<std::string> arguments, const char* seconds) {
    arguments.insert(arguments.end(), {"--seconds", seconds});
    return arguments;
}

// A search that lists every formula, under 100 MB of address space as `prlimit --as` gives it
// (which the engine needs 40 MB of before it lists a row), ends as asked with every row written:
// far more rows than it ever held, which went to a temporary file in between.
TEST(EngineInput, ASearchListingEveryFormulaRunsInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
    const std::string history = std::string(QL_FIXTURES) + "/history100.txt";
    // Ended by the list's size rather than a time, so a busy machine lists as many rows: 1.5 million
    // rows are about 65 MB of text, well beyond what the engine holds (about 25 MB).
    std::vector<std::string> arguments = withSeconds(kEveryFormulaSearch, "3600");
    arguments.insert(arguments.end(), {"--max-rows", "1500000"});
    const EngineRun run = runEngine(arguments, fileContent(history), false, addressSpaceLimit(kAddressSpace));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1500000);
    EXPECT_TRUE(allFoundRows(run.out));
    EXPECT_GT(run.out.size(), static_cast<std::size_t>(run.peakKb) * 1024) << "no more rows than memory held";
    EXPECT_LT(run.peakKb, kPeakLimitKb);
}

// A search whose rows can go neither into memory nor into a temporary file writes the rows it
// holds, then one error line that says why and how many rows it could not write.
TEST(EngineInput, ASearchThatCannotHoldItsRowsWritesThoseFoundBeforeItsErrorLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
    const std::string history = std::string(QL_FIXTURES) + "/history100.txt";
    const EngineRun run = runEngine(withSeconds(kEveryFormulaSearch, "60"), fileContent(history), false,
                                    addressSpaceLimit(kAddressSpace, "/nonexistent-folder-for-rows"));
    EXPECT_EQ(run.exitCode, 1);
    const std::string rows = std::to_string(std::count(run.out.begin(), run.out.end(), '\n'));
    EXPECT_EQ(
        run.err.rfind("error: cannot make a temporary file in /nonexistent-folder-for-rows: No such file or "
                      "directory; ",
                      0),
        0u)
        << run.err;
    EXPECT_NE(run.err.find(" found rows after the " + rows + " written were not written\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.out, "");
    EXPECT_TRUE(allFoundRows(run.out));
}

// A search over given formulas (no deadline) whose workers cannot all start, the address space
// being too small for their stacks, ends at once with one error line instead of waiting for a
// search that never ran.
TEST(EngineInput, ASearchWhoseWorkersCannotStartEndsWithOneErrorLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
    const ql::testing::TempFolder scratch;
    const std::string formulas = (scratch.path() / "formulas.txt").string();
    std::ofstream(formulas) << "A+B\n12*C\n";
    const std::string history = std::string(QL_FIXTURES) + "/history100.txt";
    const EngineRun run = runEngine({"search", "--formulas", formulas, "--threads", "64", "--threshold", "0"},
                                    fileContent(history), false, addressSpaceLimit(rlim_t{85} << 20));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// Commands that only read open the record file read-only: a file the user may not change lists
// and dumps; a change to it is refused with the reason.
TEST(EngineInput, ReadOnlyCommandsReadAFileTheUserMayNotChange) {
    const ql::testing::TempFolder scratch;
    const std::filesystem::path& folder = scratch.path();
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    const std::string file = (folder / "planbook.ini").string();
    const auto nothing = [](int) {};
    ASSERT_EQ(runEngine({"store", "seed", file}, nothing).exitCode, 0);
    ASSERT_EQ(
        runEngine({"favourite", "add", file, "--kind", "定位计划", "--formula", "A+B"}, nothing).exitCode, 0);
    std::filesystem::permissions(file, std::filesystem::perms(0444));

    const EngineRun listed = runEngine({"favourite", "list", file}, nothing, true);
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("\"formula\": \"A+B\""), std::string::npos) << listed.out;
    EXPECT_EQ(runEngine({"store", "dump", file}, nothing, true).exitCode, 0);
    const EngineRun added =
        runEngine({"favourite", "add", file, "--kind", "定位计划", "--formula", "C"}, nothing, true);
    EXPECT_EQ(added.exitCode, 2);
    EXPECT_NE(added.err.find("Permission denied"), std::string::npos) << added.err;
}

} // namespace
