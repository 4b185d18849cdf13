#pragma once
// Where a copy of the program keeps its record file. A portable copy (its folder writable, no
// installed desktop entry beside it) keeps everything in its own folder and updates itself; an
// installed copy keeps the record file in the user's data folder and leaves updates to the package
// manager, which owns its files.

#include <optional>
#include <string>
#include <string_view>

namespace ql {

inline constexpr std::string_view kRecordFileName = "planbook.ini";
inline constexpr std::string_view kRecordFolderName = "qingluan";
// The desktop entry an installed copy has in <prefix>/share/applications beside <prefix>/bin.
inline constexpr std::string_view kDesktopEntryName = "qingluan.desktop";

struct ProgramPlace {
    std::string folder;          // the executable's folder, no trailing slash
    bool folderWritable = false; // this user may create and remove files there
    bool installed = false;      // <folder>/../share/applications holds the desktop entry
};

// A portable copy keeps its record file beside itself and replaces itself on update. An installed
// copy never does, even for a user who could write its folder (root): the package manager and the
// desktop entry rely on its files staying as installed.
bool isPortableCopy(const ProgramPlace& place);

// The folder of the record file: the program's own folder for a portable copy, else
// XDG_DATA_HOME/qingluan, else HOME/.local/share/qingluan. Relative or empty values do not count
// (the XDG rules ignore relative paths); nothing when neither gives an absolute folder.
std::optional<std::string> recordFolder(const ProgramPlace& place, std::string_view xdgDataHome,
                                        std::string_view home);

// The facts about `folder` for this process: whether it may write there, whether it is installed.
ProgramPlace probeProgramPlace(const std::string& folder);

// Creates the folder and its missing parents with mode 0700, as the XDG rules ask of data folders.
// Empty on success, else the reason naming the folder.
std::string createFolderPath(const std::string& path);

} // namespace ql
