/*
 * Converts a found row between its numeric fields and its eight column texts. columnText formats
 * one column, texts() gathers all eight, and fromTexts parses them back, accepting only texts this
 * row would write again exactly.
 */
#include "plans/found_row.h"

#include "plans/plan_accuracy.h"

#include <charconv>

namespace ql {

namespace {

// A count written as the list writes it, read back only when it is exactly that text.
std::optional<std::int32_t> countFromText(const std::string& text) {
    // The text must parse in full and match the value's own decimal text, so "007" is rejected
    // even though it parses to 7.
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || std::to_string(value) != text)
        return std::nullopt;
    return value;
}

} // namespace

std::string FoundRow::columnText(int column) const {
    switch (column) {
    case 0:
        return formula;
    case 1:
        return accuracyText(accuracy);
    case 2:
        return codes;
    case 3:
        return std::to_string(openDraws);
    case 4:
        return std::to_string(maxHitStreak);
    case 5:
        return std::to_string(hitStreak);
    case 6:
        return std::to_string(maxMissStreak);
    case 7:
        return std::to_string(missStreak);
    // A column outside 0 to 7 gives an empty text.
    default:
        return {};
    }
}

FoundRowTexts FoundRow::texts() const {
    FoundRowTexts texts;
    for (int column = 0; column < kFoundColumns; ++column)
        texts[static_cast<std::size_t>(column)] = columnText(column);
    return texts;
}

std::optional<FoundRow> FoundRow::fromTexts(const FoundRowTexts& texts) {
    FoundRow row;
    row.formula = texts[0];
    row.codes = texts[2];
    float accuracy = 0;
    const std::string& accuracyColumn = texts[1];
    const char* end = accuracyColumn.data() + accuracyColumn.size();
    // The whole accuracy column must parse as a float; trailing characters such as "92.31%" reject
    // the row.
    const auto [stop, error] = std::from_chars(accuracyColumn.data(), end, accuracy);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    row.accuracy = accuracy;
    // These pointers are in column order 3 to 7, so texts[3 + i] fills counts[i].
    std::int32_t* const counts[] = {&row.openDraws, &row.maxHitStreak, &row.hitStreak, &row.maxMissStreak,
                                    &row.missStreak};
    for (std::size_t i = 0; i < std::size(counts); ++i) {
        const std::optional<std::int32_t> count = countFromText(texts[3 + i]);
        if (!count)
            return std::nullopt;
        *counts[i] = *count;
    }
    // The round trip catches accuracy texts that parse but are not what accuracyText writes:
    // "92.310" gives the same float as "92.31" but writes back as "92.31", so it is rejected.
    if (row.texts() != texts)
        return std::nullopt;
    return row;
}

} // namespace ql
