#include "server/static_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ql {

namespace {

// Pictures and pages of a few kilobytes; anything far larger is not served.
constexpr long long kMaxFileBytes = 16LL << 20;

HttpReply notFound() {
    return HttpReply::make(404, "error: no such page\n", "text/plain; charset=utf-8");
}

// The path the kernel holds for an open descriptor; empty when it cannot be read.
std::string openPath(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char path[4096];
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path);
    return n > 0 && static_cast<std::size_t>(n) < sizeof path ? std::string(path, static_cast<std::size_t>(n))
                                                              : std::string();
}

// Opens `relative` under the folder `root` in one step of the kernel: links are followed only
// while they stay inside the folder, so a link swapped in meanwhile cannot lead out of it.
int openBeneath(int root, const std::string& relative) {
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != EXDEV && errno != ENOSYS))
        return static_cast<int>(fd);
    // A link written as an absolute path (which may still lead inside), or a kernel without
    // openat2: the file is taken hold of without opening it, the place the kernel resolved is
    // checked, and then that same file is opened, never the path again.
    const int held = ::openat(root, relative.c_str(), O_PATH | O_CLOEXEC);
    if (held < 0)
        return -1;
    struct stat info {};
    const std::string rootPath = openPath(root);
    const std::string filePath = openPath(held);
    int opened = -1;
    if (::fstat(held, &info) == 0 && S_ISREG(info.st_mode) && !rootPath.empty() &&
        filePath.size() > rootPath.size() + 1 && filePath.compare(0, rootPath.size(), rootPath) == 0 &&
        filePath[rootPath.size()] == '/')
        opened = ::open(("/proc/self/fd/" + std::to_string(held)).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    ::close(held);
    return opened;
}

} // namespace

StaticFolder::StaticFolder(std::string prefix, std::string folder)
    : m_prefix(std::move(prefix)), m_folder(std::move(folder)) {}

HttpReply StaticFolder::serve(std::string_view path) const {
    const std::string_view relative = path.substr(m_prefix.size());
    for (std::size_t at = 0; at <= relative.size();) {
        const std::size_t slash = relative.find('/', at);
        const std::string_view segment =
            relative.substr(at, slash == std::string_view::npos ? slash : slash - at);
        if (segment.empty() || segment == "." || segment == "..")
            return notFound();
        if (slash == std::string_view::npos)
            break;
        at = slash + 1;
    }
    // The folder is opened at each request, so it may be filled or replaced while serving.
    const int root = ::open(m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return notFound();
    const int fd = openBeneath(root, std::string(relative));
    ::close(root);
    if (fd < 0)
        return notFound();
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileBytes) {
        ::close(fd);
        return notFound();
    }
    HttpReply reply;
    reply.contentType = std::string(contentTypeOf(relative));
    reply.file = std::make_shared<ReplyFile>(fd, static_cast<std::uint64_t>(info.st_size));
    return reply;
}
std::string_view contentTypeOf(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
    if (extension == "png")
        return "image/png";
    if (extension == "jpg" || extension == "jpeg")
        return "image/jpeg";
    if (extension == "gif")
        return "image/gif";
    if (extension == "html" || extension == "htm")
        return "text/html; charset=utf-8";
    if (extension == "css")
        return "text/css; charset=utf-8";
    if (extension == "js")
        return "text/javascript; charset=utf-8";
    if (extension == "txt")
        return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

} // namespace ql
