#pragma once
// Self-update: the hand-written request for the new executable, the arrivals of its answer as a
// pure state machine, and the finish: size test, signature check, start of the new executable.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

inline constexpr std::string_view kUpdateAgent =
    "Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)";
inline constexpr std::string_view kUpdateProgressPrefix = "升级中   ";
inline constexpr std::string_view kUpdateCompleteStatus = "完成，将运行最新版本";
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
inline constexpr long long kMinimumUpdateBytes = 512000;
inline constexpr int kArrivalsPerWrite = 50;

struct UpdateRequest {
    std::string host; // as written in the address, port included when it has one (the Host line)
    std::string path;
    std::string connectHost; // host without its ":port"
    int connectPort = 80;    // the port of the address, else the one given
    std::string text;        // the request, byte for byte
};

// "http://" removed (any case); the host before the first "/", the path from it ("/" without one).
UpdateRequest updateRequest(std::string_view url, int port = 80);

// The new executable's file beside the old one: runDirectory + "/青鸾数策" + version + ".exe";
// nothing when the version text could leave the directory or name no file.
std::optional<std::string> updateTargetPath(std::string_view runDirectory, std::string_view version);

// The message of an installed copy when the server has another version: the two versions, and that
// the package manager updates the program while this version goes on.
std::string packagedUpdateMessage(std::string_view serverVersion, std::string_view ownVersion);

// What one arrival asks of the caller, in this order: create the target file (emptied), append
// `write` to it, show each status text, and when `complete` close the file and disconnect.
struct ArrivalStep {
    bool createFile = false;
    std::string write;
    std::vector<std::string> statuses;
    bool complete = false;
};

// The answer of the update request as it arrives. The header may come in several arrivals.
class UpdateReceiver {
  public:
    // Headers longer than this are not waited for: the answer is then taken as having no length.
    static constexpr std::size_t kMaxHeaderBytes = 65536;

    ArrivalStep receive(std::string_view bytes);

    bool complete() const { return m_complete; }
    long long contentLength() const { return m_contentLength; }
    long long bytesReceived() const { return m_received; }
    int chunkCount() const { return m_chunks; }

  private:
    ArrivalStep receiveBody(std::string_view body, bool first);

    std::string m_header; // collected until its empty line arrives
    bool m_headerDone = false;
    bool m_complete = false;
    int m_chunks = 0;
    long long m_received = 0;
    long long m_contentLength = 0;
    std::string m_buffer;
};

// The content length of a header: the first line holding "Content-Length: " (any case), split at
// blanks, its second part read as a whole number; 0 without one.
long long headerContentLength(std::string_view header);

// The status text of a write: "升级中   " + received ÷ length × 100 rounded to one decimal + "%".
std::string updateProgressText(long long received, long long contentLength);

// The detached signature of the update file lies at its address plus ".sig"; its reply is 64
// bytes, or 128 hexadecimal digits and a line break.
inline constexpr std::size_t kSignatureReplyLimit = 1024;
std::string updateSignatureUrl(std::string_view updateUrl);
// 64 raw bytes, or 128 hexadecimal digits (a final line break allowed); nothing otherwise.
std::optional<std::string> readSignature(std::string_view bytes);
// 64 hexadecimal digits into the raw 32-byte public key.
std::optional<std::string> readPublicKeyHex(std::string_view hex);
// True when `signature` is the Ed25519 signature of `message` under the raw 32-byte key.
bool verifyEd25519(std::string_view message, std::string_view signature, std::string_view publicKey);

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

// The arguments with which the new executable is told to remove the old one once it has ended.
inline constexpr std::string_view kReplaceOption = "--replace-old";
std::vector<std::string> replacementArguments(const std::string& newProgram, const std::string& oldProgram,
                                              long long oldPid);

struct Replacement {
    std::string oldProgram;
    long long oldPid = 0;
};
// Finds "--replace-old PATH PID" among the program's arguments.
std::optional<Replacement> readReplacementArguments(const std::vector<std::string>& arguments);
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

// After a complete download: the size test, the signature check (a file that fails it is deleted
// and the outcome is unverified; an empty key or signature fails it), then the new executable is
// started and told to remove `runningProgram` after this process ends.
UpdateOutcome finishUpdate(const std::string& target, std::string_view signature, std::string_view publicKey,
                           const std::string& runningProgram, long long runningPid,
                           ProcessLauncher& launcher);

} // namespace ql
