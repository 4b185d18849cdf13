#pragma once
// The window classes of the chat windows, a user setting: `qingluan --chat-class CLASS`
// (repeatable) for one run, else the list in the settings file
// ($XDG_CONFIG_HOME/qingluan/qingluan.conf, [chat] window-classes=A, B), else the build's default.

#include "chat/window_system.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql::app {

inline constexpr std::string_view kChatClassOption = "--chat-class";
inline constexpr std::string_view kSettingsFileName = "qingluan.conf";
// The key of the list in the settings file: group [chat], key window-classes.
inline constexpr std::string_view kChatClassesKey = "chat/window-classes";

struct ChatClassSetting {
    WindowClasses classes;
    std::string origin;       // where they came from, as the settings page names it
    std::string settingsFile; // where a user sets them; empty when there is no config folder
};

// $XDG_CONFIG_HOME/qingluan/qingluan.conf, else $HOME/.config/qingluan/qingluan.conf; relative or
// empty folders do not count. Nothing when neither gives an absolute path.
std::optional<std::string> settingsFilePath(std::string_view xdgConfigHome, std::string_view home);

// The classes listed in the settings file, in order, blanks dropped; none when the file or the
// key is missing.
WindowClasses readChatClasses(const std::string& settingsFile);

// Every `--chat-class CLASS` and `--chat-class=CLASS`, in order. `error` is set for one without a
// class.
WindowClasses chatClassOptions(const std::vector<std::string>& arguments, std::string& error);

// The classes in force: the command line's when it gives any, else the settings file's, else the
// build's default.
ChatClassSetting chatClassSetting(const WindowClasses& commandLine,
                                  const std::optional<std::string>& settingsFile);

// The same for this process: the settings file from XDG_CONFIG_HOME and HOME.
ChatClassSetting chatClassSetting(const WindowClasses& commandLine);

// The build's default alone, as tests and a program without settings see it.
ChatClassSetting defaultChatClassSetting();

} // namespace ql::app
