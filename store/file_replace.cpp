/*
 * Writes files by way of a temporary sibling. TemporaryFile::create() makes it in the target's
 * folder and the caller writes it; then replace() renames it over the target, or publishNew()
 * links it under a name that must not exist yet, each after syncing the data and then the folder.
 * The destructor removes a temporary that was never published. removeLeftoverTemporaries() clears
 * such siblings left behind, and backUpBeside() copies an open file into a new timestamped name
 * through the same steps.
 */
#include "store/file_replace.h"

#include "base/ascii_digit.h"
#include "base/time_text.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace ql {

namespace {

constexpr std::string_view kTemporaryInfix = ".tmp-";
// Earlier builds named the temporary file of a purge this way.
constexpr std::string_view kPurgeInfix = ".purge-";
constexpr std::size_t kRandomPartLength = 6; // mkostemp's XXXXXX

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Matches the target's base name, then an infix, then exactly six letters or digits: for base
// data.db, data.db.tmp-a1B2c3 matches and data.db.tmp-a1B2c does not.
bool isTemporaryName(std::string_view name, std::string_view base) {
    if (name.size() <= base.size() || name.substr(0, base.size()) != base)
        return false;
    std::string_view rest = name.substr(base.size());
    for (const std::string_view infix : {kTemporaryInfix, kPurgeInfix}) {
        if (rest.size() != infix.size() + kRandomPartLength || rest.substr(0, infix.size()) != infix)
            continue;
        bool alphanumeric = true;
        for (const char c : rest.substr(infix.size()))
            alphanumeric = alphanumeric && isAsciiLetterOrDigit(static_cast<unsigned char>(c));
        if (alphanumeric)
            return true;
    }
    return false;
}

} // namespace

bool TemporaryFile::create(const std::string& target, mode_t mode, std::string& error) {
    std::string path = target + std::string(kTemporaryInfix) + "XXXXXX";
    FileDescriptor fd(::mkostemp(path.data(), O_CLOEXEC));
    if (!fd.valid()) {
        error = "无法在同一文件夹中建立临时文件：" + systemReason(errno);
        return false;
    }
    // mkostemp creates the file at 0600. Masking with 07777 keeps only permission bits, so passing
    // a full st_mode, as backUpBeside does, works too.
    if (::fchmod(fd.get(), mode & 07777) != 0) {
        error = "无法设置临时文件的权限：" + systemReason(errno);
        ::unlink(path.c_str());
        return false;
    }
    m_fd = std::move(fd);
    m_path = std::move(path);
    return true;
}

TemporaryFile::~TemporaryFile() {
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}

bool TemporaryFile::replace(const std::string& target, FileDescriptor& opened, std::string& error) {
    // The data reaches the disk before the rename, so after a crash the target name never holds a
    // partly written file.
    if (!syncAll(m_fd.get(), error))
        return false;
    if (::rename(m_path.c_str(), target.c_str()) != 0) {
        error = "无法替换旧文件：" + systemReason(errno);
        return false;
    }
    // The temporary name is gone after the rename; clearing it keeps the destructor from unlinking
    // that name.
    m_path.clear();
    opened = std::move(m_fd);
    return syncDirectory(directoryOf(target), error);
}

bool TemporaryFile::publishNew(const std::string& target, bool& exists, std::string& error) {
    exists = false;
    if (!syncAll(m_fd.get(), error))
        return false;
    // link refuses an existing name, so nothing already there is ever replaced.
    const bool linked = ::link(m_path.c_str(), target.c_str()) == 0;
    // Saved before the unlink, which may change errno.
    const int linkError = errno;
    ::unlink(m_path.c_str());
    m_path.clear();
    m_fd.reset();
    if (!linked) {
        // EEXIST tells the caller to try another name rather than give up.
        exists = linkError == EEXIST;
        error = systemReason(linkError);
        return false;
    }
    return syncDirectory(directoryOf(target), error);
}

void removeLeftoverTemporaries(const std::string& target) {
    const std::string folder = directoryOf(target);
    const std::string base = baseNameOf(target);
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return;
    while (const dirent* entry = ::readdir(directory)) {
        if (!isTemporaryName(entry->d_name, base))
            continue;
        struct stat status;
        // Only regular files are removed; a symbolic link with a matching name is not followed and
        // stays.
        if (::fstatat(::dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode))
            ::unlinkat(::dirfd(directory), entry->d_name, 0);
    }
    ::closedir(directory);
}

std::string backUpBeside(int fd, const std::string& target, std::string& error) {
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        error = "无法读取文件信息：" + systemReason(errno);
        return {};
    }
    // A backup is named target.bak- plus the compact local time, with -2 up to -100 appended when
    // that name is taken.
    const std::string stem = target + ".bak-" + compactDigits(localNow());
    for (int attempt = 1; attempt <= 100; ++attempt) {
        TemporaryFile copy;
        if (!copy.create(target, status.st_mode, error))
            return {};
        constexpr std::size_t kChunk = 1 << 16;
        std::string chunk;
        // Copies in 64 KiB pieces: a 150000-byte file goes as 65536, 65536 and 18928 bytes.
        for (std::int64_t at = 0; at < status.st_size; at += static_cast<std::int64_t>(kChunk)) {
            const auto size = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, status.st_size - at));
            if (!readAt(fd, chunk, size, at, error) || !writeAt(copy.fd(), chunk, at, error))
                return {};
        }
        const std::string name = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
        bool exists = false;
        if (copy.publishNew(name, exists, error)) {
            error.clear();
            return name;
        }
        // Any other error ends the backup; a taken name loops to a fresh copy under the next
        // suffix.
        if (!exists) {
            error = "无法建立“" + name + "”：" + error;
            return {};
        }
    }
    error = "无法为备份找到一个未被占用的文件名“" + stem + "”";
    return {};
}

} // namespace ql
