#pragma once
// The fourteen plan kinds: which radio button selects them, under which record key their
// settings are stored, the positions they offer and which procedure runs their plans.

#include <span>
#include <string_view>

namespace ql {

// The procedure that computes a plan, decided from the plan type text alone.
enum class PlanProcedure { Shared, Kill, Poison };

// "毒" anywhere in the type → Poison, else "杀" → Kill, else Shared. The type is UTF-8.
PlanProcedure planProcedure(std::string_view planType);

enum class PlanPage { FixedDigits, KillDigits, Other }; // "定胆计划", "杀胆计划", "其它计划"

struct PlanKind {
    PlanPage page;
    std::string_view radioName;                  // object name of the radio button
    std::string_view caption;                    // caption of the radio button
    std::string_view recordKey;                  // field `识别` of the kind's store record
    std::span<const std::string_view> positions; // items of the position list, in order
    std::string_view initialPlanType;
};

// All fourteen kinds in the order of the pages and their radio buttons.
std::span<const PlanKind> planKinds();

// The caption of a page ("定胆计划", "杀胆计划", "其它计划").
std::string_view planPageCaption(PlanPage page);

// Whether a plan type is an item of some kind's position list.
bool knownPlanType(std::string_view planType);

// Lookups; nullptr when nothing matches.
const PlanKind* planKindByRecordKey(std::string_view recordKey);
const PlanKind* planKindByRadioName(std::string_view radioName);

} // namespace ql
