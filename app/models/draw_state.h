#pragma once
// What the window knows of the draws, kept by the history controller and shown by the draw panel
// and the result area; never read back from a label.

#include "draw/draw_history.h"
#include "draw/lottery_kind.h"

#include <optional>
#include <string>

namespace ql::app {

struct DrawState {
    // The lottery whose draws the grid holds (the current tab's, once its load has ended).
    const LotteryKind* lottery = &lotteryKinds().front();
    std::optional<DrawRecord> latest; // record 0 of the newest fetch: the latest draw
    std::string latestTime;           // its draw time as a time text
    std::string nextDrawTime;         // time text of the draw the clock counts down to
};

} // namespace ql::app
