// The chat window classes as a user setting: the settings file, the command line and the order
// in which they count.

#include "app/chat_settings.h"

#include <ql_build_settings.h>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ql::app {
namespace {

// An absolute XDG_CONFIG_HOME wins. An empty or relative one falls back to home/.config. A
// relative or empty home gives no path at all.
TEST(SettingsFilePath, InTheXdgConfigFolderElseUnderHome) {
    const struct {
        const char* xdgConfigHome;
        const char* home;
        std::optional<std::string> path;
    } cases[] = {
        {"/cfg", "/home/u", "/cfg/qingluan/qingluan.conf"},
        {"/cfg/", "/home/u", "/cfg/qingluan/qingluan.conf"},
        {"", "/home/u", "/home/u/.config/qingluan/qingluan.conf"},
        {"relative/cfg", "/home/u/",
         "/home/u/.config/qingluan/qingluan.conf"}, // relative folders do not count
        {"", "", std::nullopt},
        {"cfg", "home", std::nullopt},
    };
    // A trailing slash on either folder must not give a doubled "/" in the path.
    for (const auto& c : cases)
        EXPECT_EQ(settingsFilePath(c.xdgConfigHome, c.home), c.path) << c.xdgConfigHome << " | " << c.home;
}

class SettingsFile : public ::testing::Test {
  protected:
    // Truncates and rewrites qingluan.conf for each case. The QFile closes when write returns, so
    // the content is on disk before readChatClasses reads it.
    std::string write(const QByteArray& content) {
        const QString path = m_folder.filePath("qingluan.conf");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path.toStdString();
    }
    QTemporaryDir m_folder;
};

TEST_F(SettingsFile, ReadsTheListOfClassesInOrder) {
    const struct {
        const char* content;
        WindowClasses classes;
    } cases[] = {
        {"[chat]\nwindow-classes=WeChat\n", {"WeChat"}},
        {"[chat]\nwindow-classes=WeChat, TXGuiFoundation\n", {"WeChat", "TXGuiFoundation"}},
        {"[chat]\nwindow-classes = QQ ,  微信 \n", {"QQ", "微信"}},
        {"[chat]\nwindow-classes=A, , B\n", {"A", "B"}}, // blanks are dropped
        {"[chat]\nwindow-classes=\n", {}},
        {"[chat]\nother=1\n", {}},
        {"window-classes=WeChat\n", {}}, // outside [chat]
        {"", {}},
    };
    // Classes are split on commas and trimmed, blank entries are dropped, and the key counts only
    // inside [chat].
    for (const auto& c : cases)
        EXPECT_EQ(readChatClasses(write(c.content)), c.classes) << c.content;
    // A file that does not exist reads as no classes, not an error.
    EXPECT_EQ(readChatClasses(m_folder.filePath("missing.conf").toStdString()), WindowClasses{});
}

// Each --chat-class counts, in either form, and options this function does not know are passed
// over.
TEST(ChatClassOptions, EveryOccurrenceInOrder) {
    const struct {
        std::vector<std::string> arguments;
        WindowClasses classes;
        bool error;
    } cases[] = {
        {{"qingluan"}, {}, false},
        {{"qingluan", "--chat-class", "WeChat"}, {"WeChat"}, false},
        {{"qingluan", "--chat-class", "A", "--other", "--chat-class=B"}, {"A", "B"}, false},
        {{"qingluan", "--chat-class", "带 空格"}, {"带 空格"}, false},
        {{"qingluan", "--chat-class"}, {}, true},
        {{"qingluan", "--chat-class="}, {}, true},
        {{"qingluan", "--chat-class", ""}, {}, true},
        {{"--chat-class", "A"}, {}, false}, // the first argument is the program
    };
    for (const auto& c : cases) {
        std::string error;
        // A missing or empty value sets error and yields no classes.
        EXPECT_EQ(chatClassOptions(c.arguments, error), c.classes) << testing::PrintToString(c.arguments);
        EXPECT_EQ(!error.empty(), c.error) << testing::PrintToString(c.arguments) << ": " << error;
    }
}

TEST_F(SettingsFile, TheCommandLineCountsBeforeTheFileAndTheFileBeforeTheDefault) {
    const std::string withClasses = write("[chat]\nwindow-classes=WeChat\n");
    // The command line classes win even when the file names its own, and the file path is recorded
    // anyway.
    ChatClassSetting setting = chatClassSetting({"QQ", "Other"}, withClasses);
    EXPECT_EQ(setting.classes, (WindowClasses{"QQ", "Other"}));
    EXPECT_EQ(setting.origin, "命令行 --chat-class");
    EXPECT_EQ(setting.settingsFile, withClasses);

    setting = chatClassSetting({}, withClasses);
    EXPECT_EQ(setting.classes, WindowClasses{"WeChat"});
    EXPECT_EQ(setting.origin, "设置文件");

    const std::string without = write("[chat]\n");
    setting = chatClassSetting({}, without);
    // A [chat] group without the key falls back to the built-in default class.
    EXPECT_EQ(setting.classes, WindowClasses{std::string(build::kChatWindowClass)});
    EXPECT_EQ(setting.origin, "默认值");
    EXPECT_EQ(setting.settingsFile, without);

    setting = chatClassSetting({}, std::nullopt);
    // Without a settings file path, nothing is recorded as the file.
    EXPECT_EQ(setting.classes, WindowClasses{std::string(build::kChatWindowClass)});
    EXPECT_TRUE(setting.settingsFile.empty());
}

} // namespace
} // namespace ql::app
