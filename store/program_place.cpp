/*
 * Decides where the record file lives from facts probed on disk. probeProgramPlace tests access to
 * the executable's folder and looks for the desktop entry in the sibling share/applications.
 * recordFolder turns those facts and the two environment values into a path, and createFolderPath
 * builds that path folder by folder.
 */
#include "store/program_place.h"

#include "store/posix_file.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace ql {
namespace {

bool isAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::string withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    // Example: "/home/u//" becomes "/home/u"; "/" alone becomes empty, so a caller appending
    // "/..." never produces "//".
    return path == "/" ? std::string() : std::string(path);
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool isPortableCopy(const ProgramPlace& place) {
    return place.folderWritable && !place.installed;
}

std::optional<std::string> recordFolder(const ProgramPlace& place, std::string_view xdgDataHome,
                                        std::string_view home) {
    if (isPortableCopy(place))
        return place.folder;
    std::string base;
    if (isAbsolute(xdgDataHome))
        base = withoutTrailingSlashes(xdgDataHome);
    else if (isAbsolute(home))
        base = withoutTrailingSlashes(home) + "/.local/share";
    else
        return std::nullopt;
    return base + "/" + std::string(kRecordFolderName);
}

ProgramPlace probeProgramPlace(const std::string& folder) {
    ProgramPlace place;
    place.folder = folder;
    // Creating and removing entries in a folder needs both write and search permission on it.
    place.folderWritable = ::access(folder.c_str(), W_OK | X_OK) == 0;
    const std::string prefix = directoryOf(folder);
    // For folder "/opt/q/bin" the prefix is "/opt/q" and the entry
    // "/opt/q/share/applications/qingluan.desktop"; a root prefix is dropped to avoid a double
    // slash.
    const std::string entry =
        (prefix == "/" ? std::string() : prefix) + "/share/applications/" + std::string(kDesktopEntryName);
    place.installed = ::access(entry.c_str(), F_OK) == 0;
    return place;
}

std::string createFolderPath(const std::string& path) {
    if (!isAbsolute(path))
        return "无法建立文件夹“" + path + "”：不是绝对路径";
    // Each missing folder from the root down; an existing one is left as it is.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return "无法建立文件夹“" + part + "”：" + systemReason(errno);
        if (end == std::string::npos)
            break;
    }
    // EEXIST is also returned when a plain file holds the final name, so the whole path is checked
    // to be a folder.
    if (!isDirectory(path))
        return "无法建立文件夹“" + path + "”：同名的文件已经存在";
    return {};
}

} // namespace ql
