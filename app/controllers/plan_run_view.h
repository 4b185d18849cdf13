#pragma once
// "开始计划号码": the plan in force replayed over the chosen window, its marks written into the
// record grid, its publication text into `编辑框` and its codes into the two code labels.

#include <QString>

#include <optional>

namespace ql::app {

class MainWindow;
class MessageSink;

inline const QString kNoWindowMessage = QStringLiteral("开奖记录不足，无法按所选开始期号计算计划");
inline const QString kBadPeriodsMessage = QStringLiteral("期数必须是不小于1的整数");

// The start item a run uses when the list has none selected: "最近20期" (grid row 20).
inline constexpr int kFallbackStartItem = 23;

// The text of `期数编辑框` as the period length: a whole number from 1 up, nullopt for any other text.
std::optional<int> wholePeriodCount(const QString& text);

// Runs the plan from the window's controls; false (with a message) when it cannot run.
bool runPlanInWindow(MainWindow& window, MessageSink& messages);

} // namespace ql::app
