#pragma once
// What an accuracy is measured against: the chance rate of the settings a formula was replayed
// with, the draws of its window and the earlier draws of its hold-out replay. The texts that put a
// listed accuracy beside these figures (the 公式 page's label, the found rows' tips, the summary
// after a search, the favourites' tips) are written here, in one place.

#include "plans/found_row.h"

#include <QString>

#include <optional>
#include <string_view>

namespace ql::app {

struct AccuracyContext {
    std::optional<double> chance; // percent; none for settings without a chance rate
    int windowDraws = 0;          // draws the accuracy was counted over; 0 when not known
    // Earlier draws the grid held for a hold-out replay (fewer than kMinHoldoutDraws: none was
    // made); none when the row was not replayed by a search (a saved list).
    std::optional<int> holdoutDraws;

    friend bool operator==(const AccuracyContext&, const AccuracyContext&) = default;
};

// The chance rate of a plan type for a period of `periods` draws and `codeCount` codes, with the
// chance of one draw; none where the type or the count has no chance rate.
struct Chance {
    double draw = 0;   // 0..1
    double period = 0; // percent
};
std::optional<Chance> chanceOf(std::string_view planType, double periods, int codeCount);

// "93.75%": a percentage as the accuracy column writes numbers, rounded to two decimals.
QString percentText(double percent);

// `随机基准标签`: its text and tip; `nearlyAll` when the threshold is at or below the chance rate.
QString chanceLabelText(const std::optional<Chance>& chance, bool nearlyAll);
QString chanceLabelTip(const std::optional<Chance>& chance, double periods, double threshold, bool nearlyAll);

// The tip of a found row's 准确率 cell.
QString foundRowTip(const FoundRow& row, const AccuracyContext& context);

// The figures of the rows a search listed, as its summary gives them.
struct ListSummary {
    int rows = 0;
    double accuracySum = 0;
    int holdoutRows = 0; // rows whose hold-out replay completed a period
    double holdoutSum = 0;
    int chanceRows = 0;
    double chanceSum = 0;
    // The least and the most earlier draws of the rows' hold-out replays, of those that had
    // enough (0 when none had); `mostShort`: the most earlier draws among the rows that had too
    // few, -1 when none had too few.
    int holdoutDrawsLeast = 0;
    int holdoutDrawsMost = 0;
    int mostShort = -1;

    void add(const FoundRow& row, const AccuracyContext& context);
};

// The line `搜索状态标签` shows when a search has ended. `betterStart`: the text of a start item
// that leaves enough earlier draws, when the grid holds too few before the window and one does.
QString searchSummaryText(const ListSummary& summary, const std::optional<QString>& betterStart);

// The tip of a favourite's row: its accuracy over the grid's window against the chance rate.
// `accuracy` is none when no period completes there; `windowDraws` 0 when no grid is loaded.
QString favouriteTip(std::optional<float> accuracy, int windowDraws, const std::optional<Chance>& chance);

} // namespace ql::app
