#pragma once
// Finding the chat windows of the QQ client among the desktop's top-level windows.

#include "chat/window_system.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

// A chat window: of one of the chat classes, with a title that is not empty, not a menu or
// floating helper's, and not the security tool's, and owned by no other window.
bool isChatWindow(const TopLevelWindow& window, const WindowClasses& chatClasses);

// The rows of the recipient list (`列表框`) for these windows: the chat windows' titles in order,
// joined with "|" after each and split again at "|", so a title holding "|" gives two rows.
std::vector<std::string> chatWindowRows(const std::vector<TopLevelWindow>& windows,
                                        const WindowClasses& chatClasses);

// What a refresh found: the rows, and how many top-level windows it looked at, so that an empty
// list can say why it is empty.
struct ChatWindowScan {
    std::vector<std::string> rows;
    std::size_t topLevelCount = 0;
};

// `refreshChatWindows`: the rows for the chat windows open now.
ChatWindowScan refreshChatWindows(WindowSystem& windows, const WindowClasses& chatClasses);

// The first window of one of the classes whose title equals `title`; kNoWindow when none.
WindowId firstWindow(const std::vector<TopLevelWindow>& windows, const WindowClasses& classes,
                     std::string_view title);

} // namespace ql
