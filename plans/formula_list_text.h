#pragma once
// The found-formula list as its kind's store record keeps it: every row's eight column texts,
// each followed by "|", then "#"; the text split over the fields `备注` and `备1` at byte 510 of
// its GBK form.

#include "plans/found_row.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

// Rows from the top of the list down, as UTF-8 text.
std::string buildFormulaListText(std::span<const FoundRowTexts> rows);

// The rows in the order the list shows them: each row is inserted at the top while the text is
// read, so the last entry comes first. Pieces that do not split into exactly eight parts are
// skipped.
std::vector<FoundRowTexts> parseFormulaListText(std::string_view text);

inline constexpr std::size_t kFormulaFieldWidth = 510;
// The UTF-8 bytes of list text that always fill both fields: a character takes at most half as
// many bytes again in UTF-8 as in GBK, so the rows beyond these never reach the record.
inline constexpr std::size_t kFormulaListUtf8Bytes = 2 * kFormulaFieldWidth * 3 / 2;

// The GBK bytes of the two fields. The cut counts bytes and may fall inside a character.
struct FormulaListFields {
    std::string remark; // `备注`: the first 510 bytes
    std::string extra;  // `备1`: the bytes from 511 on, as many as the field holds
};
FormulaListFields splitFormulaListText(std::string_view utf8Text);

// The two fields' bytes joined before decoding, so a character cut at byte 510 is whole again.
std::string joinFormulaListFields(std::string_view remarkGbk, std::string_view extraGbk);

} // namespace ql
