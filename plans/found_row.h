#pragma once
// One row of the found-formula list: the formula once and its verified figures as numbers, as the
// search lists it; written out as the eight column texts only when shown, saved or printed.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ql {

// Columns 0 to 7 as texts: 公式, 准确率, 下期计划, 已开, 最大连对, 当前连对, 最大连错, 当前连错.
// The kind's record keeps the list in this form.
inline constexpr int kFoundColumns = 8;
using FoundRowTexts = std::array<std::string, kFoundColumns>;

struct FoundRow {
    std::string formula;
    std::string codes;  // for the open or the coming period
    float accuracy = 0; // percent, as listed
    std::int32_t openDraws = 0;
    std::int32_t maxHitStreak = 0;
    std::int32_t hitStreak = 0;
    std::int32_t maxMissStreak = 0;
    std::int32_t missStreak = 0;
    // The hold-out accuracy (percent) when the search was asked for one and a period completed
    // there. Not one of the eight columns: never saved, never read from texts.
    std::optional<float> holdout;

    // The text of column 0 to 7 as the list shows it.
    std::string columnText(int column) const;
    FoundRowTexts texts() const;
    // The row whose texts are exactly these, when there is one: a list saved by the program reads
    // back into numbers, a text it would not have written (edited by hand, cut off) does not.
    static std::optional<FoundRow> fromTexts(const FoundRowTexts& texts);

    friend bool operator==(const FoundRow&, const FoundRow&) = default;
};

} // namespace ql
