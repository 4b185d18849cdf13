#pragma once
// Finding the chat windows of the QQ client among the desktop's top-level windows.

#include "chat/window_system.h"

#include <string>
#include <string_view>
#include <vector>

namespace ql {

// A chat window: of the chat class, with a title that is not empty, not a menu or floating
// helper's, and not the security tool's, and owned by no other window.
bool isChatWindow(const TopLevelWindow& window, std::string_view chatClass);

// The rows of the recipient list (`列表框`) for these windows: the chat windows' titles in order,
// joined with "|" after each and split again at "|", so a title holding "|" gives two rows.
std::vector<std::string> chatWindowRows(const std::vector<TopLevelWindow>& windows,
                                        std::string_view chatClass);

// `refreshChatWindows`: the rows for the chat windows open now.
std::vector<std::string> refreshChatWindows(WindowSystem& windows, std::string_view chatClass);

// The first window of the class whose title equals `title`; kNoWindow when none.
WindowId firstWindow(const std::vector<TopLevelWindow>& windows, std::string_view className,
                     std::string_view title);

} // namespace ql
