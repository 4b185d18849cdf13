#pragma once
// Omission statistics of one digit selection over the newest draws of the record grid.

#include "draw/draw_history.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

enum class OmissionMode {
    Positional, // 定位: the character at position 6 - k of the result
    Anywhere,   // 不定位: the last k characters of the result
};

struct OmissionSelection {
    OmissionMode mode;
    int k;
};

// The selection of a radio caption: 个位, 十位, 百位, 千位, 万位, 后一分析 .. 后四分析, 五星分析.
std::optional<OmissionSelection> omissionSelectionByCaption(std::string_view caption);

// The mode of its text, "定位" or "不定位".
std::optional<OmissionMode> omissionModeByText(std::string_view text);

inline constexpr unsigned kOmissionHighlight = 0x8050FF; // recommendation above 80
inline constexpr unsigned kOmissionPlain = 0xFFFFFF;
inline constexpr unsigned kTrendCellColour = 0x0000FF; // a digit present in the trend grid

inline constexpr int kOmissionCategories = 14; // "0" .. "9", 大, 小, 单, 双

// One row of the trend grid: the last three characters, then for each digit 0 .. 9 the
// digit itself (on red) when the selection held it, otherwise empty.
struct OmissionTrendRow {
    std::string heading;
    std::array<std::string, 10> cells;
};

struct OmissionResult {
    std::string countText; // the analysis count box after the pass
    long long count = 0;   // the draws analysed
    // Columns 0 .. 7 of the analysis grid rows 1 .. 14, as shown.
    std::array<std::array<std::string, 8>, kOmissionCategories> rows;
    std::array<bool, kOmissionCategories> highlighted{}; // columns 1 .. 7 on kOmissionHighlight
    std::vector<OmissionTrendRow> trend;                 // newest first
};

// One pass over the grid rows (newest first) with the text of the analysis count box: a count
// above the draws loaded is lowered to them and written back into the box first.
OmissionResult analyseOmission(const std::vector<GridRow>& rows, OmissionSelection selection,
                               std::string_view countText);

} // namespace ql
