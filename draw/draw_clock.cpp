/*
 * Decides what each one-second draw-clock tick changes, from the seconds left to the next draw.
 * While the seconds are positive it shows the countdown; from 0 to -4 a blinking due caption;
 * below -5 the overdue caption, and it counts down polls. It keeps no state, so the caller passes
 * back the shown caption and pollCountdown on each tick.
 */
#include "draw/draw_clock.h"

#include "base/time_text.h"

namespace ql {

std::string countdownText(long long secondsLeft) {
    return std::to_string(secondsLeft / 60) + "：" + std::to_string(secondsLeft % 60);
}

long long secondsBetween(std::string_view fromTimeText, std::string_view toTimeText) {
    return toEpochSeconds(readTimeText(toTimeText)) - toEpochSeconds(readTimeText(fromTimeText));
}

ClockTick clockTick(long long w, std::string_view caption, int pollCountdown) {
    ClockTick tick;
    tick.pollCountdown = pollCountdown;
    // Alternates the two due captions on each tick; any other caption is replaced by the long one.
    if (w >= -4 && w <= 0)
        tick.caption = std::string(caption == kDueCaptionLong ? kDueCaptionShort : kDueCaptionLong);
    // At exactly -5 nothing changes.
    if (w < -5) {
        tick.overdue = true;
        tick.caption = std::string(kOverdueCaption);
        // A poll not followed by another within four overdue ticks is replaced.
        tick.pollCountdown = pollCountdown - 1;
        // Example: starting from 4, ticks return 3, 2, 1; the tick given 1 returns 0 and sets
        // replacePoll.
        tick.replacePoll = pollCountdown == 1;
    }
    if (w >= 1) {
        tick.caption = countdownText(w);
        tick.stopDrawTimer = true;
    }
    return tick;
}

} // namespace ql
