#pragma once
// The publication text of a plan run: one line per settled plan, the pending line, an optional
// statistics line, the newest draw and the remark. Lines end in "\r\n".

#include "plans/plan_run.h"

#include <string>
#include <string_view>

namespace ql {

// The remark the form starts with; its second line names the maker's web site.
std::string defaultRemark();

// The wording the user sets in the group "发布个性化设置" and the display options.
struct PublishSettings {
    std::string prefix = "青鸾";
    std::string hitWord = "对";
    std::string missWord = "错";
    std::string pendingWord = "准备...";
    std::string remark = defaultRemark();
    bool limitLines = false; // `限显示条数选择框`
    double lineLimit = 10;   // L, the number of `显示条数编辑框`
    bool showStatistics = false;
    std::string lotteryName;  // caption of `选择的彩种标签`
    std::string newestIssue;  // grid row 1
    std::string newestResult; // grid row 1
};

// The text of `编辑框` after a run of `planType`. With no plan settled the statistics line shows
// the accuracy 0.
std::string composePlanText(std::string_view planType, const PlanRun& run, const PublishSettings& settings);

} // namespace ql
