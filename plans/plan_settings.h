#pragma once
// The saved parameters of a plan kind (field `信息` of its store record): six texts joined by
// "|", and the start-choice rule of the start-issue list.

#include <optional>
#include <string>
#include <string_view>

namespace ql {

struct PlanSettings {
    int startItem = 0;    // current item of the start-issue list
    std::string periods;  // 期数
    std::string formula;  // 使用公式
    std::string codes;    // 码数
    int positionItem = 0; // current item of the position list
    std::string accuracy; // 准确率
};

// "startItem|periods|formula|codes|positionItem|accuracy", no "|" at the end.
std::string buildPlanSettingsText(const PlanSettings& settings);

// What a loaded `信息` text does to the controls.
struct PlanSettingsLoad {
    // Six parts or more: every control takes its value (parts after the sixth are ignored).
    std::optional<PlanSettings> settings;
    // Five parts or fewer: only the start choice of this item ("最近40期") is applied, through
    // the start-choice rule; the other controls keep what they hold.
    static constexpr int kStartChoiceWithoutSettings = 1;
    bool usesFallback() const { return !settings; }
};

// The first and fifth parts are read as numbers and truncated; a part that is not a number gives 0.
PlanSettingsLoad parsePlanSettingsText(std::string_view text);

// The fixed choices at the top of the start-issue list, items 0 to 3.
inline constexpr std::string_view kStartChoices[] = {"最近20期", "最近40期", "最近60期", "最近90期"};

// The item selected after the user chose `chosenIndex` (whose text is `chosenText`) in a list
// of `itemCount` items: a fixed choice n moves to the grid row n + 3; an issue stays chosen.
// -1 when the item to select is beyond the list (then no item is selected).
int startChoiceItem(std::string_view chosenText, int chosenIndex, int itemCount);

} // namespace ql
