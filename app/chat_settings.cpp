/*
 * Works out which window classes count as chat windows. The command line's classes come first,
 * else the list in an INI settings file under the XDG config folder, else the build's default. It
 * also records where the choice came from and which settings file a user would edit.
 */
#include "app/chat_settings.h"

#include "app/command_line.h"

#include <ql_build_settings.h>

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <cstdlib>

namespace ql::app {
namespace {

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable reads as empty, which settingsFilePath treats as not absolute.
    return value ? std::string_view(value) : std::string_view();
}

std::string withoutTrailingSlashes(std::string_view path) {
    // Keeps at least one character, so "/" stays "/" while "/h//" becomes "/h".
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return std::string(path);
}

} // namespace

std::optional<std::string> settingsFilePath(std::string_view xdgConfigHome, std::string_view home) {
    std::string base;
    // Example: an empty XDG_CONFIG_HOME and a HOME of "/h/" give
    // "/h/.config/qingluan/qingluan.conf".
    if (xdgConfigHome.starts_with('/'))
        base = withoutTrailingSlashes(xdgConfigHome);
    else if (home.starts_with('/'))
        base = withoutTrailingSlashes(home) + "/.config";
    else
        return std::nullopt;
    return base + "/qingluan/" + std::string(kSettingsFileName);
}

WindowClasses readChatClasses(const std::string& settingsFile) {
    if (!QFileInfo::exists(QString::fromStdString(settingsFile)))
        return {};
    const QSettings settings(QString::fromStdString(settingsFile), QSettings::IniFormat);
    // "A, B" reads as a list, a single class as a text: both come back as a list here.
    WindowClasses classes;
    for (const QString& name :
         settings.value(QString::fromUtf8(kChatClassesKey.data(), kChatClassesKey.size())).toStringList()) {
        const QString trimmed = name.trimmed();
        // Each name is trimmed, and names left empty are dropped, so "A, , B" gives A and B.
        if (!trimmed.isEmpty())
            classes.push_back(trimmed.toStdString());
    }
    return classes;
}

WindowClasses chatClassOptions(const std::vector<std::string>& arguments, std::string& error) {
    ProgramOptions options = readProgramOptions(arguments);
    error = options.chatClassError;
    return std::move(options.chatClasses);
}

ChatClassSetting defaultChatClassSetting() {
    return {{std::string(build::kChatWindowClass)}, "默认值", {}};
}

ChatClassSetting chatClassSetting(const WindowClasses& commandLine,
                                  const std::optional<std::string>& settingsFile) {
    ChatClassSetting setting = defaultChatClassSetting();
    // The file path is kept even when the classes come from the command line or the default, so
    // the settings page can still name it.
    setting.settingsFile = settingsFile.value_or(std::string());
    if (!commandLine.empty()) {
        setting.classes = commandLine;
        setting.origin = "命令行 --chat-class";
    } else if (settingsFile) {
        // A file with no usable names leaves the build's default in place.
        if (WindowClasses fromFile = readChatClasses(*settingsFile); !fromFile.empty()) {
            setting.classes = std::move(fromFile);
            setting.origin = "设置文件";
        }
    }
    return setting;
}

ChatClassSetting chatClassSetting(const WindowClasses& commandLine) {
    return chatClassSetting(commandLine,
                            settingsFilePath(environment("XDG_CONFIG_HOME"), environment("HOME")));
}

} // namespace ql::app
