#pragma once
// Runs a change of the record file in a child process where the disk refuses it: its folder
// read-only for the child, or the disk under it full. The disk is a small tmpfs of the child's
// own, filled up, when the child may mount one (its own mount namespace); elsewhere a file-size
// limit of a few kilobytes stands in for it. A read-only folder is a folder the child may
// not write: root's child drops to the user nobody, anyone else's child finds it chmod 0555.

#include "temp_folder.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ql::testing {

enum class DiskTrouble { ReadOnlyFolder, FullDisk };

// Exit codes of the child besides the change's own (which should be 0).
inline constexpr int kTroubleSetupFailed = 90;
inline constexpr int kTroubleFileChanged = 91;
inline constexpr int kTroubleLeftovers = 92;

inline constexpr rlim_t kTroubleFileSizeLimit = 4096;

namespace detail {

// A mount namespace of the child's own; as another user than root, inside a user namespace.
inline bool ownMountNamespace() {
    if (::geteuid() == 0)
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    const auto put = [](const char* file, const std::string& text) {
        std::ofstream out(file);
        out << text;
        return static_cast<bool>(out.flush());
    };
    put("/proc/self/setgroups", "deny");
    return put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") &&
           put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n") &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Fills the file system of `folder` until it takes no more bytes.
inline void fillUp(const std::string& folder) {
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

// The record file copied onto a full tmpfs of the child's own; empty when none can be mounted.
inline std::string onFullTmpfs(const std::string& recordFile) {
    if (!ownMountNamespace())
        return {};
    const std::filesystem::path mountPoint = std::filesystem::path(recordFile).parent_path() / "full-disk";
    std::error_code ignored;
    std::filesystem::create_directory(mountPoint, ignored);
    const std::string bytes = fileBytes(recordFile);
    const std::string size = "size=" + std::to_string(bytes.size() + 65536);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, size.c_str()) != 0)
        return {};
    const std::string copy = (mountPoint / std::filesystem::path(recordFile).filename()).string();
    writeFileBytes(copy, bytes);
    if (fileBytes(copy) != bytes)
        return {};
    fillUp(mountPoint.string());
    return copy;
}

} // namespace detail

// Runs `change(path)` in a child under `trouble` and returns the child's exit code: the change's
// own code when it left the file byte for byte as it was and nothing beside it, else one of the
// codes above. `how`, when given, tells which stand-in was used.
inline int changeWithDiskTrouble(DiskTrouble trouble, const std::string& recordFile,
                                 const std::function<int(const std::string& path)>& change,
                                 std::string* how = nullptr) {
    const std::filesystem::path folder = std::filesystem::path(recordFile).parent_path();
    const auto folderMode = std::filesystem::status(folder).permissions();
    const auto fileMode = std::filesystem::status(recordFile).permissions();
    const bool root = ::geteuid() == 0;
    if (trouble == DiskTrouble::ReadOnlyFolder) {
        // Root's child is nobody: the folder is root's and closed to others for writing, the
        // file open to everyone so that only the folder refuses.
        std::filesystem::permissions(folder,
                                     root ? std::filesystem::perms(0755) : std::filesystem::perms(0555));
        if (root)
            std::filesystem::permissions(recordFile, std::filesystem::perms(0666));
        if (how)
            *how = root ? "folder of root, child as nobody" : "folder chmod 0555";
    }
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return kTroubleSetupFailed;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string path = recordFile;
        std::string used;
        if (trouble == DiskTrouble::ReadOnlyFolder) {
            if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(kTroubleSetupFailed);
        } else if (std::string copy = detail::onFullTmpfs(recordFile); !copy.empty()) {
            path = std::move(copy);
            used = "full tmpfs";
        } else {
            // No write reaches past the first few kilobytes: neither a new file nor an append.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit size{kTroubleFileSizeLimit, kTroubleFileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
                ::_exit(kTroubleSetupFailed);
            used = "file-size limit";
        }
        if (!used.empty() && ::write(pipeEnds[1], used.data(), used.size()) < 0)
            ::_exit(kTroubleSetupFailed);
        ::close(pipeEnds[1]);
        const std::string before = fileBytes(path);
        const auto namesBefore =
            std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()), {});
        const int code = change(path);
        if (fileBytes(path) != before)
            ::_exit(kTroubleFileChanged);
        if (std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                          {}) != namesBefore)
            ::_exit(kTroubleLeftovers);
        ::_exit(code);
    }
    ::close(pipeEnds[1]);
    char used[64] = {};
    const ssize_t got = ::read(pipeEnds[0], used, sizeof used - 1);
    ::close(pipeEnds[0]);
    if (how && got > 0)
        *how = std::string(used, static_cast<std::size_t>(got));
    int status = 0;
    ::waitpid(child, &status, 0);
    std::filesystem::permissions(folder, folderMode);
    std::filesystem::permissions(recordFile, fileMode);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

} // namespace ql::testing
