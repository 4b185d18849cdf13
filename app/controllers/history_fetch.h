#pragma once
// The draw history in the window: the data page read into the record grid, the draw panel, the
// start-issue list and the trend chart. Every control change goes through the hand-over, so the
// same code runs on a worker and on the user-interface thread.

#include "base/page_read.h"
#include "ui/ui_handover.h"

#include <QString>

#include <string_view>

namespace ql::app {

class MainWindow;
class StartWindow;

inline const QString kRefreshCaption = QStringLiteral("手动刷新记录");
inline const QString kLoadingCaption = QStringLiteral("载入中。。。");
inline const QString kLoadingCount = QStringLiteral("载入中...");
inline const QString kLoadingText = QStringLiteral("青鸾数策正在读入开奖记录中  [ --- ]");

// The draws a full load asks for; a poll asks for one.
inline constexpr int kFullHistoryCount = 100;

// Reads `count` records (0 meaning 100) of the lottery of the current tab. With a start window
// given, a load that leaves more than 50 rows can enable its enter button. False when cancelled.
bool fetchHistoryInWindow(const ui::UiHandover& ui, MainWindow& window, StartWindow* startWindow,
                          const PageRead& read, std::string_view endpoint, int count);

} // namespace ql::app
