/*
 * Holds the table of the fourteen plan kinds and the lookups over it. Each kind pairs a page, a
 * radio-button name and caption, a record key and a position list whose first item is also the
 * kind's initial plan type. The lists and the table have static storage, so the spans and pointers
 * handed out stay valid for the whole program. planProcedure classifies a type by its characters
 * alone and does not consult the table.
 */
#include "plans/plan_kind.h"

#include <array>

namespace ql {
namespace {

using namespace std::string_view_literals;

// From kSingle to kFour each list runs from the 个位 side towards the 万位 side, so item 0, the
// default, is the lowest place or the rear group.
constexpr std::array kSingle{"个位计划"sv, "十位计划"sv, "百位计划"sv, "千位计划"sv, "万位计划"sv};
constexpr std::array kTwo{"后二计划"sv, "百十位计划"sv, "千百位计划"sv, "前二计划"sv};
constexpr std::array kThree{"后三计划"sv, "中三计划"sv, "前三计划"sv};
constexpr std::array kFour{"后四计划"sv, "前四计划"sv};
constexpr std::array kFive{"五星计划"sv};
constexpr std::array kPoison{"五星毒胆"sv, "后四毒胆"sv, "后三毒胆"sv, "后二毒胆"sv};
constexpr std::array kKillSingle{"个位杀胆"sv, "十位杀胆"sv, "百位杀胆"sv, "千位杀胆"sv, "万位杀胆"sv};
constexpr std::array kKillTwo{"后二杀胆"sv, "百十位杀胆"sv, "千百位杀胆"sv, "前二杀胆"sv};
constexpr std::array kKillThree{"后三杀胆"sv, "中三杀胆"sv, "前三杀胆"sv};
constexpr std::array kKillFour{"后四杀胆"sv, "前四杀胆"sv};
constexpr std::array kKillFive{"五星杀胆"sv};
constexpr std::array kDragonTiger{"龙虎万千"sv, "龙虎万百"sv, "龙虎万十"sv, "龙虎万个"sv, "龙虎千百"sv,
                                  "龙虎千十"sv, "龙虎千个"sv, "龙虎百十"sv, "龙虎百个"sv};
constexpr std::array kOddEven{"个位单双"sv, "十位单双"sv, "百位单双"sv, "千位单双"sv, "万位单双"sv};
constexpr std::array kBigSmall{"个位大小"sv, "十位大小"sv, "百位大小"sv, "千位大小"sv, "万位大小"sv};

constexpr PlanPage kFixed = PlanPage::FixedDigits;
constexpr PlanPage kKill = PlanPage::KillDigits;
constexpr PlanPage kOther = PlanPage::Other;

// planKinds() returns kinds in this order: pages first to last, radio buttons within each page.
// Record keys and radio names are each distinct, so either lookup can match at most one kind.
const std::array<PlanKind, 14> kKinds{{
    {kFixed, "单选框定位计划", "定位", "定位计划", kSingle, "个位计划"},
    {kFixed, "单选框二星计划", "二星", "二星计划", kTwo, "后二计划"},
    {kFixed, "单选框三星计划", "三星", "三星计划", kThree, "后三计划"},
    {kFixed, "单选框四星计划", "四星", "四星计划", kFour, "后四计划"},
    {kFixed, "单选框五星计划", "五星", "五星计划", kFive, "五星计划"},
    {kFixed, "单选框五星毒胆", "毒胆", "毒胆计划", kPoison, "五星毒胆"},
    {kKill, "单选框定位杀胆", "定位杀胆", "定位杀胆", kKillSingle, "个位杀胆"},
    {kKill, "单选框二星杀胆", "二星杀胆", "二星杀胆", kKillTwo, "后二杀胆"},
    {kKill, "单选框三星杀胆", "三星杀胆", "三星杀胆", kKillThree, "后三杀胆"},
    {kKill, "单选框四星杀胆", "四星杀胆", "四星杀胆", kKillFour, "后四杀胆"},
    {kKill, "单选框五星杀胆", "五星杀胆", "五星杀胆", kKillFive, "五星杀胆"},
    {kOther, "龙虎单选框", "龙虎计划", "龙虎计划", kDragonTiger, "龙虎万千"},
    {kOther, "单选框单双计划", "单双计划", "单双计划", kOddEven, "个位单双"},
    {kOther, "单选框大小计划", "大小计划", "大小计划", kBigSmall, "个位大小"},
}};

} // namespace

PlanProcedure planProcedure(std::string_view planType) {
    // Poison is tested first: a type holding both characters belongs to the poison procedure.
    if (planType.find("毒") != std::string_view::npos)
        return PlanProcedure::Poison;
    if (planType.find("杀") != std::string_view::npos)
        return PlanProcedure::Kill;
    return PlanProcedure::Shared;
}

std::span<const PlanKind> planKinds() {
    return kKinds;
}

// Whole texts are compared byte for byte, so a type with surrounding spaces is not known.
bool knownPlanType(std::string_view planType) {
    for (const PlanKind& kind : kKinds)
        for (const std::string_view type : kind.positions)
            if (type == planType)
                return true;
    return false;
}

std::string_view planPageCaption(PlanPage page) {
    switch (page) {
    case PlanPage::FixedDigits:
        return "定胆计划";
    case PlanPage::KillDigits:
        return "杀胆计划";
    case PlanPage::Other:
        return "其它计划";
    }
    // Reached only for a value outside the three enumerators, such as one made by a cast; it gives
    // an empty caption.
    return {};
}

const PlanKind* planKindByRecordKey(std::string_view recordKey) {
    for (const PlanKind& kind : kKinds)
        if (kind.recordKey == recordKey)
            return &kind;
    return nullptr;
}

const PlanKind* planKindByRadioName(std::string_view radioName) {
    for (const PlanKind& kind : kKinds)
        if (kind.radioName == radioName)
            return &kind;
    return nullptr;
}

} // namespace ql
