/*
 * Finds where the running program lives and where its record folder goes, then answers the command
 * line from that. locateProgram comes first, and its result feeds prepareRecordFolder, helpText
 * and answerCommandLine. The help text reports the actual record and settings paths of this copy,
 * not only the rules that choose them. answerCommandLine decides whether the program ends at once
 * or goes on to open its windows.
 */
#include "app/program_location.h"

#include "app/chat_settings.h"
#include "app/command_line.h"
#include "base/command_line.h"
#include "store/posix_file.h"

#include <ql_build_settings.h>

#include <cstdlib>
#include <ostream>

namespace ql::app {
namespace {

// An unset variable gives an empty view, the same as one set to the empty string, so the path
// helpers receive both alike.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

} // namespace

ProgramLocation locateProgram() {
    ProgramLocation location;
    // The place is probed from the folder of the running executable's path, which is read from
    // /proc/self/exe and is empty when that read fails.
    location.place = probeProgramPlace(directoryOf(runningExecutablePath()));
    location.recordFolder = recordFolder(location.place, environment("XDG_DATA_HOME"), environment("HOME"));
    return location;
}

std::string prepareRecordFolder(const ProgramLocation& location) {
    // Without a record folder no file can be made, so the caller gets a reason instead of the
    // empty success string.
    if (!location.recordFolder)
        return "找不到存放记录文件的文件夹：XDG_DATA_HOME 和 HOME 都不是绝对路径";
    return createFolderPath(*location.recordFolder);
}

std::string helpText(const ProgramLocation& location) {
    const std::string file(kRecordFileName);
    const std::string folder(kRecordFolderName);
    std::string text =
        "usage: qingluan [--help | --version] [--chat-class CLASS]...\n"
        "\n"
        "青鸾数策 " +
        std::string(build::kVersionText) +
        ", the window program: draw history, formula plans, formula search, omission\n"
        "statistics, trend charts and bet reduction for five-digit lotteries. It talks to the server at\n"
        "http://" +
        std::string(build::kServerHost) + ":" + std::to_string(build::kServerPort) +
        " (qingluan-server), an address fixed when the program is built.\n"
        "\n"
        "Record file: " +
        file +
        ", the saved settings of every plan kind, created on first start\n"
        "  - beside the program when its folder is writable and it is not installed (no\n"
        "    qingluan.desktop in ../share/applications): a portable copy, which also updates itself\n"
        "    when the server has another version;\n"
        "  - otherwise in $XDG_DATA_HOME/" +
        folder + "/, or ~/.local/share/" + folder +
        "/ when XDG_DATA_HOME is not\n"
        "    set; an installed copy is updated by the package manager.\n";
    // This line shows the folder locateProgram actually chose, not the rule described above it.
    text += location.recordFolder
                ? "  This copy: " + *location.recordFolder + "/" + file + "\n"
                : "  This copy: none, as neither XDG_DATA_HOME nor HOME is an absolute path\n";
    // An empty result from settingsFilePath is reported as no settings file for this copy, like
    // the record folder.
    const std::optional<std::string> settings =
        settingsFilePath(environment("XDG_CONFIG_HOME"), environment("HOME"));
    text += "\n"
            "Chat sending: the 设置 page pastes the plan into the chat windows open on the desktop,\n"
            "the top-level windows of the chat window classes (default " +
            std::string(build::kChatWindowClass) +
            ").\n"
            "To find a window's class, run `xprop WM_CLASS` and click the window: the class is the\n"
            "second name it prints. Set the classes in the settings file,\n"
            "$XDG_CONFIG_HOME/qingluan/" +
            std::string(kSettingsFileName) +
            " (~/.config/qingluan/ when XDG_CONFIG_HOME is not set):\n"
            "    [chat]\n"
            "    window-classes=" +
            std::string(build::kChatWindowClass) +
            ", AnotherClass\n"
            "or for one run with --chat-class.\n";
    text += settings ? "  This copy: " + *settings + "\n"
                     : "  This copy: none, as neither XDG_CONFIG_HOME nor HOME is an absolute path\n";
    text += "\n"
            "  --help              show this text and exit\n"
            "  --version           show the version and exit\n"
            "  --chat-class CLASS  send to the windows of this class instead of the settings file's\n"
            "                      classes; repeat it for several\n";
    return text;
}

std::optional<int> answerCommandLine(const std::vector<std::string>& arguments,
                                     const ProgramLocation& location, std::ostream& out, std::ostream& err) {
    const ProgramOptions options = readProgramOptions(arguments);
    // The checks run in this order, so a wrong call is reported even beside --help, and --help
    // wins over --version.
    if (!options.wrongCall.empty()) {
        err << wrongCallLine(options.wrongCall, "qingluan") << std::flush;
        return kWrongCallExit;
    }
    if (options.help) {
        out << helpText(location);
        return 0;
    }
    if (options.version) {
        out << "qingluan " << build::kVersionText << "\n";
        return 0;
    }
    // No option to answer: the caller goes on with a normal start.
    return std::nullopt;
}

} // namespace ql::app
