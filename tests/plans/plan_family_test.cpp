#include "plans/plan_family.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ql {
namespace {

struct HitCase {
    std::string planType;
    std::string pairText;
    std::string codes;
    std::string draw;
    bool hit;
};

class FamilyHitTest : public testing::TestWithParam<HitCase> {};

TEST_P(FamilyHitTest, SettlesExactlyWhenTheFamilyRuleHolds) {
    const HitCase& c = GetParam();
    const FamilyRule rule(c.planType, c.pairText.empty() ? c.planType : c.pairText);
    EXPECT_EQ(rule.hits(c.draw, c.codes), c.hit) << c.planType << " codes " << c.codes << " draw " << c.draw;
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, FamilyHitTest,
    testing::Values(
        // 定胆: every covered digit occurs; a repeated digit needs one occurrence.
        HitCase{"后二计划", "", "01258", "34718", true}, HitCase{"后二计划", "", "01258", "34798", false},
        HitCase{"后二计划", "", "01245", "33324", true}, HitCase{"后二计划", "", "01245", "33326", false},
        HitCase{"后四计划", "", "1234", "91234", true}, HitCase{"后四计划", "", "1234", "99234", false},
        HitCase{"前四计划", "", "1234", "12349", true}, HitCase{"个位计划", "", "5", "55555", true},
        HitCase{"中三计划", "", "234", "12348", true}, HitCase{"中三计划", "", "234", "15348", false},
        HitCase{"个位计划", "", "", "12340", false}, // empty codes never hit a 定胆 plan
        // 杀胆: no covered digit occurs; uncovered positions play no part.
        HitCase{"后二杀胆", "", "0123", "99945", true}, HitCase{"后二杀胆", "", "0123", "99905", false},
        HitCase{"五星杀胆", "", "9", "12345", true}, HitCase{"五星杀胆", "", "9", "12349", false},
        HitCase{"个位杀胆", "", "37", "12343", false}, HitCase{"个位杀胆", "", "37", "33331", true},
        HitCase{"万位杀胆", "", "1", "12345", false}, HitCase{"后三杀胆", "", "", "12345", true},
        // 毒胆: at least one covered digit occurs; uncovered positions add nothing.
        HitCase{"后二毒胆", "", "7", "70012", false}, HitCase{"后二毒胆", "", "7", "12370", true},
        HitCase{"后二毒胆", "", "01245", "98745", true}, HitCase{"五星毒胆", "", "05", "12345", true},
        HitCase{"后三毒胆", "", "9", "99012", false}, HitCase{"后四毒胆", "", "9", "19000", true},
        HitCase{"五星毒胆", "", "", "12345", false},
        // 龙虎: the pair is taken from the position text; a 和 draw never hits.
        HitCase{"龙虎万千", "", "龙", "52000", true}, HitCase{"龙虎万千", "", "龙", "55000", false},
        HitCase{"龙虎万千", "", "龙", "25000", false}, HitCase{"龙虎万千", "", "虎", "25000", true},
        HitCase{"龙虎万千", "龙虎百个", "龙", "00901", true},
        HitCase{"龙虎万千", "其它", "虎", "00019", true},
        // 单双 and 大小 of one position.
        HitCase{"个位单双", "", "单", "00007", true}, HitCase{"个位单双", "", "单", "00008", false},
        HitCase{"万位单双", "", "双", "80001", true}, HitCase{"十位大小", "", "大", "00050", true},
        HitCase{"十位大小", "", "大", "00049", false}, HitCase{"万位大小", "", "小", "49999", true}));

TEST(PlanFamily, DispatchesByTheTypeText) {
    const std::vector<std::pair<std::string, PlanFamily>> cases{
        {"个位计划", PlanFamily::Digits},      {"五星计划", PlanFamily::Digits},
        {"后二杀胆", PlanFamily::Kill},        {"后二毒胆", PlanFamily::Poison},
        {"龙虎千个", PlanFamily::DragonTiger}, {"百位单双", PlanFamily::OddEven},
        {"千位大小", PlanFamily::BigSmall},
    };
    for (const auto& [type, family] : cases)
        EXPECT_EQ(planFamily(type), family) << type;
}

TEST(PlanFamily, CoveredPositions) {
    const std::vector<std::pair<std::string, std::vector<int>>> cases{
        {"个位计划", {5}},          {"万位杀胆", {1}},
        {"后二计划", {5, 4}},       {"千百位杀胆", {3, 2}},
        {"中三计划", {4, 3, 2}},    {"后四毒胆", {5, 4, 3, 2}},
        {"前四杀胆", {4, 3, 2, 1}}, {"五星毒胆", {5, 4, 3, 2, 1}},
        {"百位大小", {3}},          {"其它毒胆", {5, 4, 3, 2, 1}},
    };
    for (const auto& [type, positions] : cases) {
        const auto covered = coveredPositions(type);
        EXPECT_EQ(std::vector<int>(covered.begin(), covered.end()), positions) << type;
    }
}

TEST(PlanFamily, StarCountOfTheBetReduction) {
    const std::vector<std::pair<std::string, int>> cases{
        {"后二计划", 2}, {"百十位计划", 2}, {"千百位计划", 2}, {"前二计划", 2}, {"后三计划", 3},
        {"中三计划", 3}, {"前三计划", 3},   {"后四计划", 4},   {"前四计划", 4}, {"五星计划", 5},
        {"个位计划", 1}, {"后二杀胆", 1},   {"五星毒胆", 1},   {"龙虎万千", 1}, {"", 1},
    };
    for (const auto& [type, stars] : cases)
        EXPECT_EQ(starCount(type), stars) << type;
}

TEST(PlanFamily, DragonTigerPairsAndClasses) {
    EXPECT_EQ(dragonTigerPair("龙虎千十").first, 2);
    EXPECT_EQ(dragonTigerPair("龙虎千十").second, 4);
    EXPECT_EQ(dragonTigerPair("个位计划").first, 4);
    EXPECT_EQ(dragonTigerPair("个位计划").second, 5);
    EXPECT_EQ(dragonTigerClass("55123", {1, 2}), "和");
    EXPECT_EQ(dragonTigerClass("55123", {3, 5}), "虎");
    EXPECT_EQ(dragonTigerClass("55123", {2, 4}), "龙");
}

// The codes of each family from the constant formula 98721 (digits in order 9, 8, 7, 2, 1).
TEST(PlanFamily, CodeRules) {
    struct Case {
        std::string planType;
        int count;
        std::string codes;
    };
    const std::vector<Case> cases{
        {"后三计划", 3, "789"},
        {"后三杀胆", 2, "89"},
        {"五星毒胆", 1, "9"},
        {"后三计划", 0, ""},   // 码数 0 gives empty codes
        {"龙虎万千", 5, "龙"}, // 9 against 8
        {"龙虎百个", 5, "龙"}, // 7 against 1
        {"龙虎个十", 5, "龙"}, // any other text: positions 4, 5 hold 2 and 1
        {"个位单双", 5, "单"}, // 12789 is odd
        {"个位单双", 2, "单"}, // 89
        {"个位单双", 0, "双"}, // an empty text is even
        // 大小 reads the fourth digit (2) whatever the position, and ignores 码数.
        {"万位大小", 5, "小"},
        {"个位大小", 1, "小"},
    };
    for (const Case& c : cases) {
        const FamilyRule rule(c.planType, c.planType);
        for (const FormulaPath path : {FormulaPath::Compiled, FormulaPath::Literal})
            EXPECT_EQ(rule.codes(PreparedFormula("98721", path), "00000", c.count), c.codes)
                << c.planType << " " << c.count;
    }
    EXPECT_EQ(FamilyRule("十位大小", "十位大小").codes(PreparedFormula("98761"), "00000", 5), "大");
}

// Hit tests with the code digits worked out once agree with the plain ones, also for codes that
// hold other characters than digits.
TEST(PlanFamily, CodeDigitsGiveTheSameHits) {
    const std::vector<std::string> types{"后二计划", "五星计划", "后三杀胆",
                                         "个位杀胆", "后二毒胆", "五星毒胆"};
    const std::vector<std::string> codes{"", "0", "13579", "0123456789", "*", "1*3", "12a", "9"};
    const std::vector<std::string> draws{"12345", "99999", "13579", "00000", "1234", "12a45", ""};
    for (const std::string& type : types) {
        const FamilyRule rule(type, type);
        for (const std::string& code : codes)
            for (const std::string& draw : draws) {
                const bool plain = rule.hits(draw, code);
                EXPECT_EQ(rule.hits(draw, code, FamilyRule::codeDigits(code)), plain)
                    << type << " " << code << " " << draw;
            }
    }
    EXPECT_FALSE(FamilyRule::codeDigits("12a").onlyDigits);
    EXPECT_EQ(FamilyRule::codeDigits("0259").mask, 0b1000100101u);
}

// A draw's hit test worked out once agrees with the plain test for every set of digit codes, in
// every family whose codes are digits, also for draws that are short or hold other characters.
TEST(PlanFamily, DigitHitTestsGiveTheSameHits) {
    const std::vector<std::string> types{"个位计划", "后三计划", "五星计划", "前二计划", "后三杀胆",
                                         "个位杀胆", "五星杀胆", "后二毒胆", "五星毒胆", "万位毒胆"};
    const std::vector<std::string> draws{"12345", "99999", "13579", "00000", "1234", "12a45", "", "123456"};
    for (const std::string& type : types) {
        const FamilyRule rule(type, type);
        ASSERT_TRUE(rule.codesAreDigits()) << type;
        for (const std::string& draw : draws) {
            const FamilyRule::DigitHitTest test = rule.digitHitTest(draw);
            for (unsigned mask = 0; mask < 1024; ++mask) {
                std::string code;
                for (char digit = '0'; digit <= '9'; ++digit)
                    if (mask >> (digit - '0') & 1u)
                        code += digit;
                ASSERT_EQ(test.hits(mask), rule.hits(draw, code)) << type << " " << code << " " << draw;
            }
        }
    }
}

TEST(PlanFamily, DrawClassOnlyForDragonTiger) {
    EXPECT_EQ(FamilyRule("龙虎万千", "龙虎万千").drawClass("55123"), "和");
    EXPECT_EQ(FamilyRule("个位计划", "个位计划").drawClass("55123"), "");
}

} // namespace
} // namespace ql
