#pragma once
// Saving and loading a plan kind's parameters and formula list in its store record, found by
// its record key; the window only moves the values between these calls and its controls.

#include "plans/formula_list_text.h"
#include "plans/plan_settings.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

class TableStore;

inline constexpr std::string_view kSaveNotFoundMessage = "保存当前计划参数程序没有找到记录";
inline constexpr std::string_view kLoadNotFoundMessage = "载入计划参数程序没有找到记录";
// Prefix of the message when the record was found but the file refused the new values.
inline constexpr std::string_view kSaveFailedMessage = "保存当前计划参数失败：";

// Writes `信息`, `备注` and `备1` of the record whose `识别` equals the key. Returns the text of
// the message box to show: empty on success.
std::string saveKindSettings(TableStore& store, std::string_view recordKey, const PlanSettings& settings,
                             std::span<const FoundRowTexts> rows);

struct KindSettingsLoad {
    std::string message; // not empty: show it and change no control
    PlanSettingsLoad settings;
    std::vector<FoundRowTexts> rows; // in the order the list shows them
};
KindSettingsLoad loadKindSettings(TableStore& store, std::string_view recordKey);

} // namespace ql
