/*
 * Computes the omission statistics of one selection. analyseOmission walks the newest `count` grid
 * rows oldest first, cuts each result with selectionOf, and feeds fourteen Counters while it
 * builds the trend rows. There is one counter per digit and one each for 大, 小, 单 and 双. The
 * counters then become the eight text columns of each analysis row. The two lookups only map
 * interface captions and texts to selections and modes.
 */
#include "analysis/omission.h"

#include "analysis/selection_text.h"
#include "base/number_text.h"

#include <algorithm>
#include <cmath>

namespace ql {

namespace {

// Streak state of one category: absence is the gap since the latest occurrence, and
// previousAbsence is the gap that occurrence ended.
struct Counters {
    long long occurrences = 0;
    long long currentRun = 0;
    long long longestRun = 0;
    long long absence = 0;
    long long longestAbsence = 0;
    long long previousAbsence = 0;

    // An absence leaves currentRun as it is. The next occurrence still restarts at 1, because
    // every caller passes false when side, parity or text changes, and one of them always changes
    // after an absence.
    void record(bool occurs, bool continuesRun) {
        if (!occurs) {
            ++absence;
            longestAbsence = std::max(longestAbsence, absence);
            return;
        }
        ++occurrences;
        // A run that does not continue restarts at 1; the longest run is at least 1 after any
        // occurrence, so an occurring category never shows 最大连出 0.
        currentRun = continuesRun ? currentRun + 1 : 1;
        longestRun = std::max(longestRun, currentRun);
        previousAbsence = absence;
        absence = 0;
    }
};

// Indices that follow the ten digit categories, each of which uses its digit as its index.
constexpr int kBig = 10;
constexpr int kSmall = 11;
constexpr int kOdd = 12;
constexpr int kEven = 13;

const char* const kLabels[kOmissionCategories] = {"0", "1", "2", "3",  "4",  "5",  "6",
                                                  "7", "8", "9", "大", "小", "单", "双"};

// Positional k 1 (个位) reads position 5 and k 5 (万位) reads position 1; Anywhere keeps the last k
// characters.
std::string selectionOf(const GridRow& row, OmissionSelection selection) {
    if (selection.mode == OmissionMode::Positional)
        return characterAt(row.result, 6 - selection.k);
    return rightCut(row.result, selection.k);
}

// The value from which a selection counts as 大.
double bigThreshold(OmissionSelection selection) {
    if (selection.mode == OmissionMode::Positional)
        return 5;
    // Anywhere with k 3 gives 5 * 10^2 = 500.
    return 5 * std::pow(10.0, selection.k - 1);
}

bool isOdd(double value) {
    return truncateToInteger(value) % 2 != 0;
}

} // namespace

std::optional<OmissionSelection> omissionSelectionByCaption(std::string_view caption) {
    static const struct {
        std::string_view caption;
        OmissionSelection selection;
    } table[] = {
        {"个位", {OmissionMode::Positional, 1}},   {"十位", {OmissionMode::Positional, 2}},
        {"百位", {OmissionMode::Positional, 3}},   {"千位", {OmissionMode::Positional, 4}},
        {"万位", {OmissionMode::Positional, 5}},   {"后一分析", {OmissionMode::Anywhere, 1}},
        {"后二分析", {OmissionMode::Anywhere, 2}}, {"后三分析", {OmissionMode::Anywhere, 3}},
        {"后四分析", {OmissionMode::Anywhere, 4}}, {"五星分析", {OmissionMode::Anywhere, 5}},
    };
    for (const auto& entry : table)
        if (entry.caption == caption)
            return entry.selection;
    return std::nullopt;
}

std::optional<OmissionMode> omissionModeByText(std::string_view text) {
    if (text == "定位")
        return OmissionMode::Positional;
    if (text == "不定位")
        return OmissionMode::Anywhere;
    return std::nullopt;
}

OmissionResult analyseOmission(const std::vector<GridRow>& rows, OmissionSelection selection,
                               std::string_view countText) {
    OmissionResult result;
    result.countText = std::string(countText);
    const auto drawRows = static_cast<double>(rows.size());
    // The box text is replaced only when it exceeds the loaded draws by more than 1e-7. A smaller
    // text stays as typed and is truncated next, so 12.7 with 20 draws analyses 12 draws.
    if (readNumber(result.countText) - drawRows > 1e-7)
        result.countText = writeNumber(drawRows);
    const long long count = truncateToInteger(readNumber(result.countText));
    result.count = count;

    const double threshold = bigThreshold(selection);
    std::array<Counters, kOmissionCategories> counters{};
    // A count below 1 leaves every counter at zero, so each category shows 0 occurrences and a
    // recommendation of 100.
    if (count >= 1) {
        result.trend.reserve(static_cast<std::size_t>(count));
        // Oldest analysed draw first; it is its own predecessor, so it always continues a run.
        std::string previous = selectionOf(rows[static_cast<std::size_t>(count - 1)], selection);
        // rows is newest first, so row `count` is the oldest analysed draw and row 1 (rows[0]) is
        // the newest.
        for (long long row = count; row >= 1; --row) {
            const GridRow& draw = rows[static_cast<std::size_t>(row - 1)];
            const std::string current = selectionOf(draw, selection);
            const double value = readNumber(current);
            const double previousValue = readNumber(previous);

            OmissionTrendRow trendRow;
            trendRow.heading = rightCut(draw.issue, 3);

            const bool big = atLeast(value, threshold);
            const bool sameSide = big == atLeast(previousValue, threshold);
            counters[kBig].record(big, sameSide);
            counters[kSmall].record(!big, sameSide);

            const bool odd = isOdd(value);
            const bool sameParity = odd == isOdd(previousValue);
            counters[kOdd].record(odd, sameParity);
            counters[kEven].record(!odd, sameParity);

            // Digit runs continue only while the whole selection repeats: with k 2, 12 then 13
            // restarts the run of 1 although both hold it. A digit that appears twice in one
            // selection counts once for that draw.
            const bool sameText = previous == current;
            for (int d = 0; d < 10; ++d) {
                const char digit = static_cast<char>('0' + d);
                const bool occurs = current.find(digit) != std::string::npos;
                if (occurs)
                    trendRow.cells[static_cast<std::size_t>(d)] = std::string(1, digit);
                counters[static_cast<std::size_t>(d)].record(occurs, sameText);
            }
            result.trend.push_back(std::move(trendRow));
            previous = current;
        }
        // Built oldest first; the grid lists the newest draw at the top.
        std::reverse(result.trend.begin(), result.trend.end());
    }

    for (std::size_t i = 0; i < counters.size(); ++i) {
        const Counters& c = counters[i];
        auto& cells = result.rows[i];
        cells[0] = kLabels[i];
        cells[1] = std::to_string(c.occurrences);
        cells[2] = std::to_string(c.longestRun);
        cells[3] = std::to_string(c.longestAbsence);
        cells[4] = std::to_string(c.absence);
        cells[5] = std::to_string(c.previousAbsence);
        if (c.occurrences < 1) {
            cells[6] = "0";
            cells[7] = "100";
        } else {
            cells[6] = writeNumber(
                roundHalfAway(static_cast<double>(count) / static_cast<double>(c.occurrences), 2));
            // Column 7 uses the rounded gap as written. Count 10 with 3 occurrences gives 3.33,
            // and a current absence of 2 gives 2 / 3.33 = 0.6006, rounded to 0.6 and shown as 60.
            const double averageGap = readNumber(cells[6]);
            cells[7] = writeNumber(roundHalfAway(static_cast<double>(c.absence) / averageGap, 2) * 100);
        }
        result.highlighted[i] = greaterThan(readNumber(cells[7]), 80);
    }
    return result;
}

} // namespace ql
