/*
 * Wraps POSIX reads, writes, syncs and descriptor ownership so callers get all-or-nothing results.
 * Each loop retries on EINTR and resumes after a short transfer. Each failure fills the caller's
 * error text with a fixed prefix plus strerror's reason. FileDescriptor owns one descriptor,
 * closing it on reset or destruction and handing it over on move.
 */
#include "store/posix_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ql {

std::string systemReason(int error) {
    return std::strerror(error);
}

bool readAt(int fd, std::string& bytes, std::size_t size, std::int64_t offset, std::string& error) {
    bytes.assign(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        // The offset advances with done, so a short read resumes exactly where the last one
        // stopped; bytes was presized so the data lands in place.
        const ssize_t got = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = "读取失败：" + systemReason(errno);
            return false;
        }
        // Zero means the file ended before size bytes arrived, so a truncated file fails instead
        // of returning the zero filling set up above.
        if (got == 0) {
            error = "读取失败：文件比预期的短";
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAt(int fd, std::string_view bytes, std::int64_t offset, std::string& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            error = "写入失败：" + systemReason(errno);
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool syncData(int fd, std::string& error) {
    while (::fdatasync(fd) != 0) {
        if (errno == EINTR)
            continue;
        error = "写入磁盘失败：" + systemReason(errno);
        return false;
    }
    return true;
}

bool syncAll(int fd, std::string& error) {
    while (::fsync(fd) != 0) {
        if (errno == EINTR)
            continue;
        error = "写入磁盘失败：" + systemReason(errno);
        return false;
    }
    return true;
}

// Opens the folder itself and fsyncs it so that a rename or a new link inside it survives a crash;
// EROFS is treated like EINVAL and reported as success.
bool syncDirectory(const std::string& directory, std::string& error) {
    int fd;
    do
        fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = "无法打开文件夹“" + directory + "”：" + systemReason(errno);
        return false;
    }
    // The holder closes the folder descriptor on every return below.
    FileDescriptor holder(fd);
    // Some file systems do not sync directories (EINVAL); the rename is then as durable as they allow.
    while (::fsync(fd) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EINVAL || errno == EROFS)
            return true;
        error = "写入磁盘失败：" + systemReason(errno);
        return false;
    }
    return true;
}

// Examples: "a/b/c" gives "a/b", "/c" gives "/", "c" gives "."; a trailing slash is cut at that
// slash, so "a/b/" gives "a/b".
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // reset closes any descriptor this object held before taking over the other's.
    if (this != &other)
        reset(other.release());
    return *this;
}

// Gives up ownership without closing; the object is left holding -1, which valid() reports as
// empty.
int FileDescriptor::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void FileDescriptor::reset(int fd) {
    if (m_fd >= 0)
        ::close(m_fd); // not retried on EINTR: on Linux the descriptor is gone either way
    m_fd = fd;
}

} // namespace ql
