#pragma once
// The end of a self-update, after the download: the size test, the signature check, and the
// verified new version put in the running program's place under its name and started. Plain C++,
// no network and no windows: the start window's download calls it on a worker.
//
// A portable copy's folder therefore holds the program under the same name before and after an
// update; the download's own file (青鸾数策<version>.part) exists only while it runs, and goes
// whenever a test fails.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

inline constexpr std::string_view kUpdateFailedStatus = "升级失败，请退出重试";
inline constexpr std::string_view kUpdateFailedTitle = "请手动下载升级程序";
inline constexpr std::string_view kUpdateFailedMessage =
    "自动更新失败，请重新启动软件自动升级 "
    "，或请到官网直接下载最新版本或者联系客服QQ获取最新版本，客服QQ号码：55501234";
// A new version that cannot be verified is not run; the program goes on with the current one.
inline constexpr std::string_view kUpdateUnverifiedStatus = "新版本未能验证，继续使用当前版本";
inline constexpr std::string_view kUpdateUnverifiedTitle = "新版本未能验证";
// An installed copy belongs to the package manager: it only says that a newer version exists.
inline constexpr std::string_view kPackagedUpdateStatus = "软件已有新版本，请用软件包管理器更新";
inline constexpr std::string_view kPackagedUpdateTitle = "软件已有新版本";

// The download's file beside the program: runDirectory + "/青鸾数策" + version + ".part"; nothing
// when the version text could leave the directory or name no file.
std::optional<std::string> updateDownloadPath(std::string_view runDirectory, std::string_view version);

// The program a portable copy runs as, in its run directory: that directory and the running
// program's file name. Empty when the running program is not known.
std::string updatedProgramPath(std::string_view runDirectory, std::string_view runningProgram);

// The message of an installed copy when the server has another version: the two versions, and that
// the package manager updates the program while this version goes on.
std::string packagedUpdateMessage(std::string_view serverVersion, std::string_view ownVersion);

// Starts programs; the window gives the real one, tests a recorder.
class ProcessLauncher {
  public:
    virtual ~ProcessLauncher() = default;
    // Starts `program` with the argument vector (argv[0] included) without a shell or waiting.
    virtual bool start(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

class SpawnLauncher : public ProcessLauncher {
  public:
    bool start(const std::string& program, const std::vector<std::string>& arguments) override;
};

// "--replace-old PATH PID": the program this one replaces, and its process. The new program waits
// for that process to end before it claims the record folder, then removes PATH unless PATH is
// the new program itself (as it is when the update took the old program's place under its name;
// versions that kept the old file beside the new one name that file).
inline constexpr std::string_view kReplaceOption = "--replace-old";
std::vector<std::string> replacementArguments(const std::string& newProgram, const std::string& oldProgram,
                                              long long oldPid);

struct Replacement {
    std::string oldProgram;
    long long oldPid = 0;
};
// One look at the old process: once it has ended its file is deleted. Refused for a relative path
// and the running program's own file.
enum class ReplacedCleanup { Waiting, Removed, Refused };
ReplacedCleanup removeReplacedExecutableIfEnded(const Replacement& replacement);
// Waits (at most `waitMilliseconds`) for the old process to end, then deletes its file.
bool removeReplacedExecutable(const Replacement& replacement, int waitMilliseconds = 30000);

// The file of the running program.
std::string runningExecutablePath();

// Why a downloaded version could not be verified.
enum class UnverifiedReason { NoKey, NoSignature, WrongSignature };

// The message when a downloaded version could not be verified: why, that it was deleted and not
// run, and that the current version goes on.
std::string unverifiedUpdateMessage(UnverifiedReason reason);

struct UpdateOutcome {
    bool started = false;     // the new executable runs: the caller ends the process
    bool unverified = false;  // it could not be verified: deleted, and the current version goes on
    std::string status;       // for the status line
    std::string messageTitle; // a message box to show when not empty (information icon)
    std::string message;
};

// The failed update: its status, and the message box that asks for a manual download.
UpdateOutcome failedUpdate();

// After a complete download into `download`: the size test, the signature check (an empty key or
// signature fails it; the outcome is then unverified), the file made executable and renamed over
// `program` (the running program's file; the running process keeps its own copy open), and the
// program started, told to wait for `runningPid` to end. Any test that fails removes `download`.
UpdateOutcome installUpdate(const std::string& download, std::string_view signature,
                            std::string_view publicKey, const std::string& program, long long runningPid,
                            ProcessLauncher& launcher);

} // namespace ql
