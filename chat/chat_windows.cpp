#include "chat/chat_windows.h"

#include "base/text_split.h"

#include <algorithm>

namespace ql {
namespace {

bool hasClass(const TopLevelWindow& window, const WindowClasses& classes) {
    return std::find(classes.begin(), classes.end(), window.className) != classes.end();
}

} // namespace

bool isChatWindow(const TopLevelWindow& window, const WindowClasses& chatClasses) {
    return hasClass(window, chatClasses) && !window.title.empty() && window.title != "TXMenuWindow" &&
           window.title != "TXFloatingWnd" && window.owner == kNoWindow &&
           window.title.find("电脑管家") == std::string::npos;
}

std::vector<std::string> chatWindowRows(const std::vector<TopLevelWindow>& windows,
                                        const WindowClasses& chatClasses) {
    std::string joined;
    for (const TopLevelWindow& window : windows) {
        if (isChatWindow(window, chatClasses))
            joined += window.title + "|";
    }
    return splitText(joined, "|");
}

ChatWindowScan refreshChatWindows(WindowSystem& windows, const WindowClasses& chatClasses) {
    const std::vector<TopLevelWindow> topLevel = windows.topLevelWindows();
    return {chatWindowRows(topLevel, chatClasses), topLevel.size()};
}

WindowId firstWindow(const std::vector<TopLevelWindow>& windows, const WindowClasses& classes,
                     std::string_view title) {
    for (const TopLevelWindow& window : windows) {
        if (hasClass(window, classes) && window.title == title)
            return window.id;
    }
    return kNoWindow;
}

} // namespace ql
