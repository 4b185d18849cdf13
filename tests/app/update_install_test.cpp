// The end of a self-update: the download's file, the size and signature tests, the new version
// put in the program's place under its name and started, and the old program's clean-up.
#include "app/command_line.h"
#include "app/update_install.h"

#include "net/update_receiver.h"
#include "support/test_signing_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace ql {
namespace {

using test::TestKey;

// Builds deterministic test bytes in which byte i is i × 31 mod 251, so the content varies and
// repeats every 251 bytes; for example, i = 10 gives 310 mod 251 = 59. Any added byte therefore
// changes what a signature covers.
std::string bodyOf(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>(i * 31 % 251);
    return body;
}

// The download goes in the run directory as the program name, the version and ".part". A version
// that is empty, holds path parts such as "/../", or carries an embedded NUL gives no path at all,
// so no file can be written outside the directory.
TEST(UpdateDownloadPath, KeepsTheFileInTheRunDirectoryWithoutAWindowsSuffix) {
    EXPECT_EQ(updateDownloadPath("/opt/ql", "2.1"), "/opt/ql/青鸾数策2.1.part");
    EXPECT_FALSE(updateDownloadPath("/opt/ql", "").has_value());
    EXPECT_FALSE(updateDownloadPath("/opt/ql", "/../../bin/x").has_value());
    // A two-byte string whose second byte is NUL, built with an explicit length because a plain
    // literal would stop at the NUL.
    EXPECT_FALSE(updateDownloadPath("/opt/ql", std::string("1\0", 2)).has_value());
}

// The result takes only the file name of the running program and puts it in the run directory,
// wherever that program was started from. An empty directory or an empty program path gives an
// empty string.
TEST(UpdatedProgramPath, TheRunningProgramsNameInTheRunDirectory) {
    EXPECT_EQ(updatedProgramPath("/home/u/ql", "/home/u/ql/qingluan"), "/home/u/ql/qingluan");
    EXPECT_EQ(updatedProgramPath("/home/u/ql", "/elsewhere/qingluan"), "/home/u/ql/qingluan");
    EXPECT_EQ(updatedProgramPath("/home/u/ql", ""), "");
    EXPECT_EQ(updatedProgramPath("", "/home/u/ql/qingluan"), "");
}

TEST(PackagedUpdateMessage, NamesBothVersionsAndThePackageManager) {
    const std::string message = packagedUpdateMessage("3.0.0", "2.9.5");
    // rfind with position 0 returns 0 only when the message begins with the text, so this checks
    // the opening of the message rather than just its presence.
    EXPECT_EQ(message.rfind("软件已有新版本 3.0.0（当前版本 2.9.5）。", 0), 0u) << message;
    EXPECT_NE(message.find("软件包管理器"), std::string::npos) << message;
}

// Records every start request instead of starting a process, and answers with succeed. This lets
// tests read the exact program and arguments, and simulate a launch that fails.
class RecordingLauncher : public ProcessLauncher {
  public:
    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    bool succeed = true;
    bool start(const std::string& program, const std::vector<std::string>& arguments) override {
        started.emplace_back(program, arguments);
        return succeed;
    }
};

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder holding the running program "qingluan" (the old build) and a finished download.
class InstallUpdate : public ::testing::Test {
  protected:
    // Each test gets its own folder, named by process id and test name, so tests and parallel runs
    // never share files. The folder holds "qingluan" with the text "old build" as the current
    // program.
    void SetUp() override {
        m_directory = std::filesystem::temp_directory_path() /
                      ("ql-update-" + std::to_string(::getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_directory);
        m_program = (m_directory / "qingluan").string();
        // The temporary stream is flushed and closed at the end of this statement, before any test
        // reads the file.
        std::ofstream(m_program, std::ios::binary) << "old build";
    }
    void TearDown() override { std::filesystem::remove_all(m_directory); }

    // Writes the bytes to the path for version "2.0" and returns it. Every call in a test writes
    // the same path, so a loop rewrites the download it removed in the previous round.
    std::string write(const std::string& bytes) {
        const std::string path = *updateDownloadPath(m_directory.string(), "2.0");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The folder's file names, sorted.
    std::vector<std::string> folder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_directory))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path m_directory;
    std::string m_program;
    TestKey m_key;
    RecordingLauncher m_launcher;
};

// 512000 bytes is accepted while the next test shows 511999 failing, so this size sits exactly on
// the lower bound.
TEST_F(InstallUpdate, TheVerifiedVersionTakesTheProgramsPlaceUnderItsNameAndStarts) {
    const std::string bytes = bodyOf(512000);
    const std::string download = write(bytes);
    const UpdateOutcome outcome =
        installUpdate(download, m_key.sign(bytes), m_key.publicKey, m_program, 4242, m_launcher);
    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.message.empty());
    EXPECT_EQ(fileText(m_program), bytes);
    // After success the folder must hold the program alone, with the download's bytes under the
    // program's own name.
    EXPECT_EQ(folder(), std::vector<std::string>{"qingluan"}); // no download file, no second program
    ASSERT_EQ(m_launcher.started.size(), 1u);
    EXPECT_EQ(m_launcher.started[0].first, m_program);
    // Told to wait for this process; the file it names is itself, so nothing is removed.
    EXPECT_EQ(m_launcher.started[0].second,
              (std::vector<std::string>{m_program, "--replace-old", m_program, "4242"}));
    // The installed file must carry the owner's execute bit, or the started program could not run.
    EXPECT_TRUE((std::filesystem::status(m_program).permissions() & std::filesystem::perms::owner_exec) !=
                std::filesystem::perms::none);
}

// Both sizes fall below the 512000-byte lower bound. Each must be reported as a failed download,
// with the download removed and the old program untouched.
TEST_F(InstallUpdate, AFileOutsideTheSizeBoundsFailsAndGoes) {
    for (const std::size_t size : {std::size_t{1000}, std::size_t{511999}}) {
        SCOPED_TRACE(size);
        const std::string bytes = bodyOf(size);
        const std::string download = write(bytes);
        const UpdateOutcome outcome =
            installUpdate(download, m_key.sign(bytes), m_key.publicKey, m_program, 1, m_launcher);
        EXPECT_FALSE(outcome.started);
        EXPECT_EQ(outcome.status, "升级失败，请退出重试");
        EXPECT_EQ(outcome.messageTitle, "请手动下载升级程序");
        EXPECT_EQ(outcome.message, kUpdateFailedMessage);
        EXPECT_FALSE(outcome.unverified); // a file too small is a failed download, not an unverified one
        EXPECT_EQ(folder(), std::vector<std::string>{"qingluan"});
        EXPECT_EQ(fileText(m_program), "old build");
    }
    // One byte over the bound, without writing 64 MiB: a sparse file.
    const std::string download = write("x");
    // Extends the one-byte file to the maximum plus one. The signature is 64 filler bytes, so the
    // refusal is checked without signing 64 MiB.
    std::filesystem::resize_file(download, static_cast<std::uintmax_t>(kMaximumUpdateBytes) + 1);
    EXPECT_FALSE(
        installUpdate(download, std::string(64, 's'), m_key.publicKey, m_program, 1, m_launcher).started);
    EXPECT_EQ(folder(), std::vector<std::string>{"qingluan"});
    EXPECT_TRUE(m_launcher.started.empty());
}

// Covers four ways a signature check can fail: signed bytes that differ, another key, no
// signature, and no key in the build. Each must map to its own reason, delete the download and
// leave "old build" in place.
TEST_F(InstallUpdate, AFileThatCannotBeVerifiedIsDeletedAndTheCurrentVersionGoesOn) {
    const std::string bytes = bodyOf(600000);
    const struct {
        const char* name;
        std::string signature;
        std::string key;
        UnverifiedReason reason;
    } cases[] = {
        {"signed over other bytes", m_key.sign(bytes + "x"), m_key.publicKey,
         UnverifiedReason::WrongSignature},
        {"signed with another key", TestKey().sign(bytes), m_key.publicKey, UnverifiedReason::WrongSignature},
        {"no signature from the server", std::string(), m_key.publicKey, UnverifiedReason::NoSignature},
        {"a build without a key", m_key.sign(bytes), std::string(), UnverifiedReason::NoKey},
    };
    // SCOPED_TRACE labels any failure with the case name, since all four cases share the same
    // expectations.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string download = write(bytes);
        const UpdateOutcome outcome = installUpdate(download, c.signature, c.key, m_program, 1, m_launcher);
        EXPECT_FALSE(outcome.started);
        EXPECT_TRUE(outcome.unverified);
        EXPECT_EQ(outcome.status, kUpdateUnverifiedStatus);
        EXPECT_EQ(outcome.messageTitle, kUpdateUnverifiedTitle);
        EXPECT_EQ(outcome.message, unverifiedUpdateMessage(c.reason));
        EXPECT_EQ(folder(), std::vector<std::string>{"qingluan"});
        EXPECT_EQ(fileText(m_program), "old build");
    }
    EXPECT_TRUE(m_launcher.started.empty());
    // Each reason says what went wrong, and every message that the current version goes on.
    EXPECT_NE(unverifiedUpdateMessage(UnverifiedReason::NoKey).find("没有设置更新公钥"), std::string::npos);
    EXPECT_NE(unverifiedUpdateMessage(UnverifiedReason::NoSignature).find("没有提供新版本的签名"),
              std::string::npos);
    EXPECT_NE(unverifiedUpdateMessage(UnverifiedReason::WrongSignature).find("签名与本程序的更新公钥不符"),
              std::string::npos);
    for (const UnverifiedReason reason :
         {UnverifiedReason::NoKey, UnverifiedReason::NoSignature, UnverifiedReason::WrongSignature})
        EXPECT_NE(unverifiedUpdateMessage(reason).find("继续使用当前版本"), std::string::npos);
}

// Three program paths are tried: empty, relative, and one inside a folder that does not exist.
// Each must count as a failure and remove the download, and none may reach the launcher.
TEST_F(InstallUpdate, AProgramPlaceThatCannotBeReplacedIsAFailureAndTheDownloadGoes) {
    const std::string bytes = bodyOf(512000);
    for (const std::string& program : {std::string(), std::string("relative/qingluan"),
                                       (m_directory / "missing-folder" / "qingluan").string()}) {
        SCOPED_TRACE(program);
        const std::string download = write(bytes);
        const UpdateOutcome outcome =
            installUpdate(download, m_key.sign(bytes), m_key.publicKey, program, 1, m_launcher);
        EXPECT_FALSE(outcome.started);
        EXPECT_EQ(outcome.message, kUpdateFailedMessage);
        EXPECT_EQ(folder(), std::vector<std::string>{"qingluan"});
    }
    EXPECT_TRUE(m_launcher.started.empty());
}

// The replacement has already happened when the launch fails, so the outcome is a failure but the
// new bytes stay as the program.
TEST_F(InstallUpdate, ALauncherThatFailsIsAFailureWithTheNewVersionInPlace) {
    const std::string bytes = bodyOf(512000);
    const std::string download = write(bytes);
    m_launcher.succeed = false;
    const UpdateOutcome outcome =
        installUpdate(download, m_key.sign(bytes), m_key.publicKey, m_program, 1, m_launcher);
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.message, kUpdateFailedMessage);
    EXPECT_EQ(fileText(m_program), bytes); // the next start runs it
}

// The arguments given to the new program must parse back through the program's own option reader.
// The path with a space survives because arguments travel as separate strings. A pid of "7x" or a
// missing pid gives no replacement and a non-empty wrongCall.
TEST(Replacement, ArgumentsRoundTripThroughTheProgramsCommandLine) {
    const auto arguments = replacementArguments("/a/new", "/a/old file", 77);
    const app::ProgramOptions read = app::readProgramOptions(arguments);
    EXPECT_EQ(read.wrongCall, "");
    ASSERT_TRUE(read.replacement.has_value());
    EXPECT_EQ(read.replacement->oldProgram, "/a/old file");
    EXPECT_EQ(read.replacement->oldPid, 77);
    EXPECT_FALSE(app::readProgramOptions({"/a/new"}).replacement.has_value());
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"/a/new", "--replace-old", "/a/old", "7x"}, {"/a/new", "--replace-old", "/a/old"}}) {
        const app::ProgramOptions options = app::readProgramOptions(wrong);
        EXPECT_FALSE(options.replacement.has_value()) << wrong.back();
        EXPECT_NE(options.wrongCall, "") << wrong.back();
    }
}

// The child exits at once and waitpid reaps it, so its pid names no running process. Removal then
// succeeds within the 5000 wait and the old file is gone.
TEST_F(InstallUpdate, TheOldFileOfAnEarlierVersionGoesOnceTheOldProcessHasEnded) {
    const std::string old = m_program;
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(removeReplacedExecutable({old, child}, 5000));
    EXPECT_FALSE(std::filesystem::exists(old));

    // A relative path or the running program itself is never removed.
    EXPECT_FALSE(removeReplacedExecutable({"relative/old", child}, 0));
    EXPECT_FALSE(removeReplacedExecutable({runningExecutablePath(), child}, 0));
    EXPECT_TRUE(std::filesystem::exists(runningExecutablePath()));
}

// The test's own pid is alive for the whole 200 wait, so removal gives up and reports false, and
// the file stays.
TEST_F(InstallUpdate, AStillRunningOldProcessKeepsItsFileUntilTheWaitEnds) {
    const std::string old = m_program;
    // This test's own process stands for the old program that has not ended yet.
    EXPECT_FALSE(removeReplacedExecutable({old, ::getpid()}, 200));
    EXPECT_TRUE(std::filesystem::exists(old));
}

} // namespace
} // namespace ql
