/*
 * Checks the table of plan kinds and how a plan type's text picks the procedure that runs it.
 * planProcedure looks only at the characters of the type text. planKinds gives fourteen rows whose
 * record keys and radio names are each unique, and the lookups by key or radio name point back
 * into that same table.
 */
#include "plans/plan_kind.h"

#include <gtest/gtest.h>

#include <set>

namespace ql {
namespace {

// Types holding 杀 go to Kill and those holding 毒 to Poison; 毒杀 holds both and still goes to
// Poison, and a text with neither, even an empty one, goes to Shared.
TEST(PlanProcedure, DecidedByTheCharactersOfTheType) {
    struct Case {
        std::string_view type;
        PlanProcedure expected;
    };
    const Case cases[] = {
        {"个位计划", PlanProcedure::Shared}, {"龙虎万千", PlanProcedure::Shared},
        {"后二杀胆", PlanProcedure::Kill},   {"五星杀胆", PlanProcedure::Kill},
        {"五星毒胆", PlanProcedure::Poison}, {"后二毒胆", PlanProcedure::Poison},
        {"毒杀", PlanProcedure::Poison},     {"", PlanProcedure::Shared},
    };
    for (const Case& c : cases)
        EXPECT_EQ(planProcedure(c.type), c.expected) << c.type;
}

TEST(PlanKinds, FourteenKindsWithConsistentRows) {
    const auto kinds = planKinds();
    ASSERT_EQ(kinds.size(), 14u);
    std::set<std::string_view> keys;
    std::set<std::string_view> radios;
    for (const PlanKind& kind : kinds) {
        SCOPED_TRACE(kind.recordKey);
        keys.insert(kind.recordKey);
        radios.insert(kind.radioName);
        ASSERT_FALSE(kind.positions.empty());
        EXPECT_EQ(kind.initialPlanType, kind.positions.front());
        // Every position of a kind is run by the same procedure, the one its page implies.
        const PlanProcedure expected = kind.page == PlanPage::KillDigits ? PlanProcedure::Kill
                                       : kind.recordKey == "毒胆计划"    ? PlanProcedure::Poison
                                                                         : PlanProcedure::Shared;
        for (std::string_view position : kind.positions)
            EXPECT_EQ(planProcedure(position), expected) << position;
        // Both lookups return pointers into the table itself, so an equal address proves the
        // lookup found this very row.
        EXPECT_EQ(planKindByRecordKey(kind.recordKey), &kind);
        EXPECT_EQ(planKindByRadioName(kind.radioName), &kind);
    }
    // A set drops duplicates, so fourteen entries in each set means no two kinds share a key or a
    // radio name.
    EXPECT_EQ(keys.size(), 14u);
    EXPECT_EQ(radios.size(), 14u);
}

TEST(PlanKinds, RowsAsTheFormsShowThem) {
    const PlanKind* twoStar = planKindByRadioName("单选框二星计划");
    ASSERT_NE(twoStar, nullptr);
    EXPECT_EQ(twoStar->caption, "二星");
    EXPECT_EQ(twoStar->recordKey, "二星计划");
    EXPECT_EQ(std::vector<std::string_view>(twoStar->positions.begin(), twoStar->positions.end()),
              (std::vector<std::string_view>{"后二计划", "百十位计划", "千百位计划", "前二计划"}));
    const PlanKind* dragon = planKindByRecordKey("龙虎计划");
    ASSERT_NE(dragon, nullptr);
    EXPECT_EQ(dragon->radioName, "龙虎单选框");
    EXPECT_EQ(dragon->positions.size(), 9u);
    EXPECT_EQ(dragon->positions.back(), "龙虎百个");
    EXPECT_EQ(planPageCaption(dragon->page), "其它计划");
    EXPECT_EQ(planKinds().front().recordKey, "定位计划");
    // Lookups need the whole key or name: a prefix such as 定位 or 单选框, or an unknown key, gives
    // nullptr.
    EXPECT_EQ(planKindByRecordKey("定位"), nullptr);
    EXPECT_EQ(planKindByRecordKey("配置"), nullptr);
    EXPECT_EQ(planKindByRadioName("单选框"), nullptr);
}

} // namespace
} // namespace ql
