/*
 * Converts a plan kind's settings to and from the "|"-joined text, and picks the start-list item
 * after a choice.
 */
#include "plans/plan_settings.h"

#include "base/number_text.h"
#include "base/text_split.h"

#include <algorithm>
#include <climits>

namespace ql {
namespace {

// Clamping makes an out-of-range stored number INT_MAX or INT_MIN instead of overflowing the cast.
int itemNumber(std::string_view text) {
    const long long value = truncateToInteger(readNumber(text));
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

std::string buildPlanSettingsText(const PlanSettings& settings) {
    return std::to_string(settings.startItem) + "|" + settings.periods + "|" + settings.formula + "|" +
           settings.codes + "|" + std::to_string(settings.positionItem) + "|" + settings.accuracy;
}

PlanSettingsLoad parsePlanSettingsText(std::string_view text) {
    const std::vector<std::string> parts = splitText(text, "|");
    PlanSettingsLoad load;
    if (parts.size() < 6)
        return load;
    load.settings =
        PlanSettings{itemNumber(parts[0]), parts[1], parts[2], parts[3], itemNumber(parts[4]), parts[5]};
    return load;
}

// With 50 items: "最近40期" gives 43; "最近60期" gives −1, since 63 is past the end; "最近90期" falls back
// to the last item, 49.
int startChoiceItem(std::string_view chosenText, int chosenIndex, int itemCount) {
    auto selectable = [itemCount](int item) { return item >= 0 && item < itemCount ? item : -1; };
    if (chosenText == kStartChoices[0])
        return selectable(23);
    if (chosenText == kStartChoices[1])
        return selectable(43);
    if (chosenText == kStartChoices[2])
        return selectable(63);
    if (chosenText == kStartChoices[3])
        return itemCount > 93 ? 93 : selectable(itemCount - 1);
    return selectable(chosenIndex);
}

} // namespace ql
