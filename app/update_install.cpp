/*
 * Installs a downloaded new version of the program and cleans up after the one it replaces.
 * installUpdate maps the download, checks its size and Ed25519 signature, makes it executable,
 * renames it over the program and spawns it with the replace option, the old path and the old pid.
 * The started program can then call removeReplacedExecutable, which polls until that pid has gone.
 * Each failure in installUpdate before the launch removes the download and returns an outcome
 * carrying status and message texts.
 */
#include "app/update_install.h"

#include "net/update_receiver.h"
#include "net/update_signature.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace ql {
namespace {

namespace fs = std::filesystem;

// Shared by the three signature failures; only the message depends on the reason.
UpdateOutcome unverified(UnverifiedReason reason) {
    UpdateOutcome outcome;
    outcome.unverified = true;
    outcome.status = std::string(kUpdateUnverifiedStatus);
    outcome.messageTitle = std::string(kUpdateUnverifiedTitle);
    outcome.message = unverifiedUpdateMessage(reason);
    return outcome;
}

// The download mapped for reading, so its check holds no copy of it; empty when it cannot be read
// or its size is outside the update's bounds.
class MappedDownload {
  public:
    // The descriptor is closed right after mapping; the mapping stays valid on its own.
    explicit MappedDownload(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat info {};
        // Anything but a regular file, or a size outside kMinimumUpdateBytes..kMaximumUpdateBytes,
        // leaves the object empty and so fails the install.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= kMinimumUpdateBytes &&
            info.st_size <= kMaximumUpdateBytes) {
            void* address =
                ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (address != MAP_FAILED) {
                m_address = address;
                m_size = static_cast<std::size_t>(info.st_size);
            }
        }
        ::close(fd);
    }
    ~MappedDownload() {
        if (m_address)
            ::munmap(m_address, m_size);
    }
    // A copy would unmap the same pages a second time.
    MappedDownload(const MappedDownload&) = delete;
    MappedDownload& operator=(const MappedDownload&) = delete;

    explicit operator bool() const { return m_address != nullptr; }
    std::string_view bytes() const { return {static_cast<const char*>(m_address), m_size}; }

  private:
    void* m_address = nullptr;
    std::size_t m_size = 0;
};

} // namespace

std::optional<std::string> updateDownloadPath(std::string_view runDirectory, std::string_view version) {
    // A slash or NUL could put the file outside runDirectory, so such versions get no path.
    // Example: version "2.1" gives runDirectory + "/青鸾数策2.1.part".
    if (version.empty() || version.find('/') != std::string_view::npos ||
        version.find('\0') != std::string_view::npos)
        return std::nullopt;
    return std::string(runDirectory) + "/青鸾数策" + std::string(version) + ".part";
}

std::string updatedProgramPath(std::string_view runDirectory, std::string_view runningProgram) {
    // Example: "/opt/ql" and "/home/u/qingluan" give "/opt/ql/qingluan"; an empty directory or a
    // path with no file name gives an empty string.
    const fs::path name = fs::path(runningProgram).filename();
    if (runDirectory.empty() || name.empty())
        return {};
    return (fs::path(runDirectory) / name).string();
}

std::string packagedUpdateMessage(std::string_view serverVersion, std::string_view ownVersion) {
    return "软件已有新版本 " + std::string(serverVersion) + "（当前版本 " + std::string(ownVersion) +
           "）。\n本机的青鸾数策由软件包管理器安装，程序不自行下载更新，请用软件包管理器安装新版本。"
           "\n现在继续使用当前版本。";
}

std::string unverifiedUpdateMessage(UnverifiedReason reason) {
    // The reasons are tested in the order installUpdate picks them: no key, then no signature,
    // then a signature that does not match.
    const char* why = reason == UnverifiedReason::NoKey ? "本程序构建时没有设置更新公钥，无法验证新版本的签名"
                      : reason == UnverifiedReason::NoSignature ? "服务器没有提供新版本的签名"
                                                                : "新版本的签名与本程序的更新公钥不符";
    return std::string("服务器上有新版本，但它未能通过验证：") + why +
           "。\n为安全起见没有运行新版本，下载的文件已删除。\n现在继续使用当前版本。";
}

UpdateOutcome failedUpdate() {
    UpdateOutcome outcome;
    outcome.status = std::string(kUpdateFailedStatus);
    outcome.messageTitle = std::string(kUpdateFailedTitle);
    outcome.message = std::string(kUpdateFailedMessage);
    return outcome;
}

bool SpawnLauncher::start(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // argv[0] is the first argument; the child inherits this process's environment, and its pid is
    // not kept.
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

std::vector<std::string> replacementArguments(const std::string& newProgram, const std::string& oldProgram,
                                              long long oldPid) {
    return {newProgram, std::string(kReplaceOption), oldProgram, std::to_string(oldPid)};
}

ReplacedCleanup removeReplacedExecutableIfEnded(const Replacement& replacement) {
    const fs::path old(replacement.oldProgram);
    // A relative path, or pid 0 or 1, is refused before anything is probed or removed.
    if (!old.is_absolute() || replacement.oldPid <= 1)
        return ReplacedCleanup::Refused;
    std::error_code error;
    // The running program's own file is never removed, even when the pid has ended.
    if (fs::equivalent(old, fs::path(runningExecutablePath()), error))
        return ReplacedCleanup::Refused;
    // Signal 0 only probes: success or EPERM means a process with that pid still exists, so the
    // file is left for a later try.
    if (::kill(static_cast<pid_t>(replacement.oldPid), 0) == 0 || errno == EPERM)
        return ReplacedCleanup::Waiting;
    return fs::remove(old, error) ? ReplacedCleanup::Removed : ReplacedCleanup::Refused;
}

bool removeReplacedExecutable(const Replacement& replacement, int waitMilliseconds) {
    // Polls every 100 ms; a wait of 3000 ms gives about 30 tries before it returns false with the
    // file still there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;) {
        const ReplacedCleanup step = removeReplacedExecutableIfEnded(replacement);
        if (step != ReplacedCleanup::Waiting)
            return step == ReplacedCleanup::Removed;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string runningExecutablePath() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

UpdateOutcome installUpdate(const std::string& download, std::string_view signature,
                            std::string_view publicKey, const std::string& program, long long runningPid,
                            ProcessLauncher& launcher) {
    std::error_code error;
    {
        const MappedDownload contents(download);
        // The program path must be absolute because it becomes both the rename target and the path
        // spawned.
        if (!contents || program.empty() || !fs::path(program).is_absolute()) {
            fs::remove(download, error);
            return failedUpdate();
        }
        if (publicKey.empty() || signature.empty() ||
            !verifyEd25519(contents.bytes(), signature, publicKey)) {
            fs::remove(download, error);
            return unverified(publicKey.empty()   ? UnverifiedReason::NoKey
                              : signature.empty() ? UnverifiedReason::NoSignature
                                                  : UnverifiedReason::WrongSignature);
        }
    }
    // owner_all plus read and execute for group and others gives mode 0755, so the renamed file
    // can run.
    fs::permissions(download,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    error);
    // The rename swaps the name in one step: whatever starts the program by that name finds either
    // the old version or the new one, never a half-written file.
    if (!error)
        fs::rename(download, program, error);
    // A failed permission change skips the rename and lands here too; the download is removed
    // either way.
    if (error) {
        fs::remove(download, error);
        return failedUpdate();
    }
    // The new version is in place; should it not start now, it starts the next time.
    if (!launcher.start(program, replacementArguments(program, program, runningPid)))
        return failedUpdate();
    // A successful start sets only started and the complete status.
    UpdateOutcome outcome;
    outcome.started = true;
    outcome.status = std::string(kUpdateCompleteStatus);
    return outcome;
}

} // namespace ql
