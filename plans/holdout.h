#pragma once
// The hold-out replay: a formula that a search listed, replayed with the same period rule over
// draws the search did not look at when it chose it, the ones just before its window.

#include "draw/draw_history.h"
#include "formula/prepared_formula.h"
#include "plans/plan_family.h"

#include <cstddef>
#include <optional>
#include <span>

namespace ql {

// Fewer earlier draws than this say nothing worth showing.
inline constexpr int kMinHoldoutDraws = 10;

// The draws a hold-out of a search over `startItem` takes from a grid of `rowCount` draw rows (the
// header not counted): the window's own length (startItem − 3), or as many draws as the grid holds
// before the window (keeping one row below them for the first codes) when that is fewer; 0 when
// it holds none.
int holdoutDraws(std::size_t rowCount, int startItem);

// The accuracy of the formula replayed over the `draws` rows just before the window of
// `startItem`: exactly verifyFormula over the rows without their newest startItem − 3, from start
// item draws + 3. nullopt when no period completes there or the rows cannot hold it.
std::optional<float> holdoutAccuracy(std::span<const GridRow> rows, int startItem, int draws,
                                     const FamilyRule& rule, const PreparedFormula& formula, int codeCount,
                                     double periodLength);

} // namespace ql
