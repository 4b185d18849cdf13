/*
 * Builds the publication text from a finished plan run and the user's wording. Each settled plan,
 * and then the pending plan, becomes one line that starts with its serial range, the prefix, the
 * plan type and the codes in 【】. composePlanText drops the oldest lines when a limit applies, then
 * appends the optional statistics, the newest draw and the remark.
 */
#include "plans/plan_text.h"

#include "base/number_text.h"
#include "plans/plan_accuracy.h"
#include "plans/plan_family.h"

#include <ql_build_settings.h>

#include <algorithm>
#include <vector>

namespace ql {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string rangeAndTitle(const std::string& first, const std::string& last, std::string_view planType,
                          const PublishSettings& settings, const std::string& codes) {
    std::string line = first;
    line += '-';
    line += last;
    line += '|';
    line += settings.prefix;
    line += planType;
    line += "【";
    line += codes;
    line += "】";
    return line;
}

// With the default words, a hit by draw 013 (result 12345) as the third draw of plan 011-014 of
// 后二计划 with codes 1234 gives "011-014|青鸾后二计划【1234】013期开〖12345〗 第3期对". A miss in a family other
// than 龙虎 ends " 连4期错" when P is 4.
std::string settledLine(const SettledPlan& plan, std::string_view planType, bool dragonTiger,
                        const PublishSettings& settings) {
    std::string line = rangeAndTitle(plan.firstSerial, plan.lastSerial, planType, settings, plan.codes);
    line += plan.serial;
    line += "期开〖";
    line += plan.result;
    line += "〗";
    if (dragonTiger) {
        // 龙虎 lines name the draw's class and keep " 第" for misses too.
        line += plan.drawClass;
        line += " 第";
    } else {
        line += plan.hit ? " 第" : " 连";
    }
    line += std::to_string(plan.ordinal);
    line += "期";
    line += plan.hit ? settings.hitWord : settings.missWord;
    return line;
}

std::string pendingLine(const PendingPlan& plan, std::string_view planType, const PublishSettings& settings) {
    std::string line = rangeAndTitle(plan.firstSerial, plan.lastSerial, planType, settings, plan.codes);
    line += "第 ";
    line += std::to_string(plan.ordinal);
    line += " 期";
    line += settings.pendingWord;
    return line;
}

} // namespace

std::string defaultRemark() {
    return std::string("青鸾数策提供，计划供参考。\r\n软件网站：") + std::string(build::kMakerWebAddress);
}

std::string composePlanText(std::string_view planType, const PlanRun& run, const PublishSettings& settings) {
    const bool dragonTiger = planFamily(planType) == PlanFamily::DragonTiger;
    std::vector<std::string> lines;
    lines.reserve(run.settled.size() + 1);
    for (const SettledPlan& plan : run.settled)
        lines.push_back(settledLine(plan, planType, dragonTiger, settings));
    lines.push_back(pendingLine(run.pending, planType, settings));

    // total includes the pending line, so the 次数 figure is the number of settled plans plus one.
    const auto total = static_cast<long long>(lines.size());
    std::size_t firstShown = 0;
    if (settings.limitLines && atLeast(static_cast<double>(total), settings.lineLimit + 1)) {
        // Keep the latest L settled lines and the pending one.
        const long long kept = std::clamp(truncateToInteger(settings.lineLimit) + 1, 0LL, total);
        firstShown = static_cast<std::size_t>(total - kept);
    }

    std::string text;
    for (std::size_t i = firstShown; i < lines.size(); ++i) {
        text += lines[i];
        text += kLineEnd;
    }
    text += kLineEnd;

    if (settings.showStatistics) {
        text += "计划期数：";
        text += std::to_string(run.window);
        text += " 次数：";
        text += std::to_string(total);
        text += " 准确率：";
        text += accuracyText(accuracyPercent(run.hits, run.misses));
        text += "%";
        text += kLineEnd;
    }

    text += settings.lotteryName;
    text += "第[";
    text += settings.newestIssue;
    text += "]开奖号码【";
    text += settings.newestResult;
    text += "】";
    text += kLineEnd;
    text += kLineEnd;
    // The remark closes the text without a line end of its own.
    text += settings.remark;
    return text;
}

} // namespace ql
