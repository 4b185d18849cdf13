#include "chat/chat_windows.h"
#include "chat/memory_window_system.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

constexpr std::string_view kClass = "TXGuiFoundation";
const WindowClasses kClasses = {std::string(kClass)};

TEST(IsChatWindow, KeepsTitledUnownedWindowsOfTheChatClass) {
    const struct {
        const char* title;
        const char* className;
        WindowId owner;
        bool chat;
    } cases[] = {
        {"青鸾交流群", "TXGuiFoundation", kNoWindow, true},
        {"A", "TXGuiFoundation", kNoWindow, true},
        {"", "TXGuiFoundation", kNoWindow, false},
        {"TXMenuWindow", "TXGuiFoundation", kNoWindow, false},
        {"TXFloatingWnd", "TXGuiFoundation", kNoWindow, false},
        {"TXMenuWindow2", "TXGuiFoundation", kNoWindow, true}, // only the exact helper titles are dropped
        {"电脑管家", "TXGuiFoundation", kNoWindow, false},
        {"腾讯电脑管家 - 安全", "TXGuiFoundation", kNoWindow, false},
        {"电脑", "TXGuiFoundation", kNoWindow, true},
        {"青鸾交流群", "TXGuiFoundation", 7, false},         // a dialog or popup of another window
        {"青鸾交流群", "txguifoundation", kNoWindow, false}, // the class compares exactly
        {"青鸾交流群", "TXGuiFoundation2", kNoWindow, false},
        {"青鸾交流群", "", kNoWindow, false},
    };
    for (const auto& c : cases) {
        const TopLevelWindow window{1, c.title, c.className, c.owner};
        EXPECT_EQ(isChatWindow(window, kClasses), c.chat)
            << c.title << " / " << c.className << " / " << c.owner;
    }
}

TEST(IsChatWindow, TheChatClassesAreASetting) {
    const TopLevelWindow window{1, "群", "qq.exe", kNoWindow};
    EXPECT_FALSE(isChatWindow(window, kClasses));
    EXPECT_TRUE(isChatWindow(window, {"qq.exe"}));
    EXPECT_TRUE(isChatWindow(window, {"TXGuiFoundation", "qq.exe"}));
    EXPECT_FALSE(isChatWindow(window, {}));
}

TEST(ChatWindowRows, TitlesInOrderSplitAtBars) {
    const struct {
        std::vector<const char*> titles;
        std::vector<std::string> rows;
    } cases[] = {
        {{}, {}},
        {{"A", "B"}, {"A", "B"}},
        {{"B", "A"}, {"B", "A"}},              // the window system's order, not sorted
        {{"甲|乙", "丙"}, {"甲", "乙", "丙"}}, // a title holding "|" gives two rows
        {{"甲||乙"}, {"甲", "", "乙"}},        // two bars give an empty row between
        {{"甲|"}, {"甲", ""}},                 // the bar at the end gives no empty last row of its own
        {{"|"}, {"", ""}},                     // a bare bar: the empty texts before and after it
        {{"A", "A"}, {"A", "A"}},              // two windows with one title give two rows
    };
    for (const auto& c : cases) {
        std::vector<TopLevelWindow> windows;
        for (const char* title : c.titles)
            windows.push_back({windows.size() + 1, title, std::string(kClass), kNoWindow});
        EXPECT_EQ(chatWindowRows(windows, kClasses), c.rows) << testing::PrintToString(c.titles);
    }
}

TEST(RefreshChatWindows, ListsOnlyTheChatWindowsInOrder) {
    MemoryClipboard clipboard;
    MemoryWindowSystem desktop(clipboard);
    desktop.open("A");
    desktop.open("腾讯电脑管家");
    const WindowId menuOwner = desktop.open("TXMenuWindow");
    desktop.open("B");
    desktop.open("设置", std::string(kClass), menuOwner);
    desktop.open("C", "OtherProgram");
    desktop.open("");
    desktop.open("TXFloatingWnd");
    const WindowId closed = desktop.open("D");
    desktop.open("E");
    desktop.close(closed);
    const ChatWindowScan scan = refreshChatWindows(desktop, kClasses);
    EXPECT_EQ(scan.rows, (std::vector<std::string>{"A", "B", "E"}));
    EXPECT_EQ(scan.topLevelCount, 9u); // every open window, chat window or not
}

TEST(RefreshChatWindows, WindowsOfEveryListedClassInTheWindowSystemsOrder) {
    MemoryClipboard clipboard;
    MemoryWindowSystem desktop(clipboard);
    desktop.open("A", "WeChat");
    desktop.open("B");
    desktop.open("C", "Other");
    desktop.open("D", "WeChat");
    EXPECT_EQ(refreshChatWindows(desktop, {"TXGuiFoundation", "WeChat"}).rows,
              (std::vector<std::string>{"A", "B", "D"}));
    const ChatWindowScan none = refreshChatWindows(desktop, {"Absent"});
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(none.topLevelCount, 4u);
}

TEST(FirstWindow, MatchesClassAndWholeTitle) {
    const std::vector<TopLevelWindow> windows = {
        {1, "A", "Other", kNoWindow},
        {2, "AB", std::string(kClass), kNoWindow},
        {3, "A", std::string(kClass), 9}, // owned windows are found too, as the window system finds them
        {4, "A", std::string(kClass), kNoWindow},
    };
    EXPECT_EQ(firstWindow(windows, kClasses, "A"), 3u);
    EXPECT_EQ(firstWindow(windows, kClasses, "AB"), 2u);
    EXPECT_EQ(firstWindow(windows, {"Other"}, "A"), 1u);
    EXPECT_EQ(firstWindow(windows, {std::string(kClass), "Other"}, "A"), 1u); // the first in window order
    EXPECT_EQ(firstWindow(windows, kClasses, "B"), kNoWindow);
    EXPECT_EQ(firstWindow(windows, kClasses, ""), kNoWindow);
    EXPECT_EQ(firstWindow({}, kClasses, "A"), kNoWindow);
}

} // namespace
} // namespace ql
