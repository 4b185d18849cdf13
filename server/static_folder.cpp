#include "server/static_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace ql {

namespace {

// Pictures and pages of a few kilobytes; anything far larger is not served from memory.
constexpr long long kMaxFileBytes = 16LL << 20;

HttpReply notFound() {
    return HttpReply::make(404, "error: no such page\n", "text/plain; charset=utf-8");
}

// The real path, every link resolved; empty when it does not exist.
std::string realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string text(resolved);
    std::free(resolved);
    return text;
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
    // Resolved at each request, so the folder may be filled or replaced while serving.
    const std::string root = realPath(m_folder);
    const std::string file = realPath(m_folder + "/" + std::string(relative));
    struct stat info {};
    if (root.empty() || file.size() <= root.size() || file.compare(0, root.size(), root) != 0 ||
        file[root.size()] != '/' || ::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > kMaxFileBytes)
        return notFound();
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof())
        return notFound();
    return HttpReply::make(200, bytes.str(), std::string(contentTypeOf(file)));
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
