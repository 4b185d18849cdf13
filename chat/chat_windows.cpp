#include "chat/chat_windows.h"

#include "base/text_split.h"

namespace ql {

bool isChatWindow(const TopLevelWindow& window, std::string_view chatClass) {
    return window.className == chatClass && !window.title.empty() && window.title != "TXMenuWindow" &&
           window.title != "TXFloatingWnd" && window.owner == kNoWindow &&
           window.title.find("电脑管家") == std::string::npos;
}

std::vector<std::string> chatWindowRows(const std::vector<TopLevelWindow>& windows,
                                        std::string_view chatClass) {
    std::string joined;
    for (const TopLevelWindow& window : windows) {
        if (isChatWindow(window, chatClass))
            joined += window.title + "|";
    }
    return splitText(joined, "|");
}

std::vector<std::string> refreshChatWindows(WindowSystem& windows, std::string_view chatClass) {
    return chatWindowRows(windows.topLevelWindows(), chatClass);
}

WindowId firstWindow(const std::vector<TopLevelWindow>& windows, std::string_view className,
                     std::string_view title) {
    for (const TopLevelWindow& window : windows) {
        if (window.className == className && window.title == title)
            return window.id;
    }
    return kNoWindow;
}

} // namespace ql
