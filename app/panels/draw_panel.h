#pragma once
// The draw panel `开奖图片框`: the selected lottery, the latest issue and its five digits, the clock,
// the countdown and the next draw time. The draw clock's timers are the clock's own.

#include <QFrame>

#include <array>
#include <string_view>

class QLabel;

namespace ql::app {

struct DrawState;

class DrawPanel : public QFrame {
    Q_OBJECT
  public:
    explicit DrawPanel(QWidget* parent = nullptr);

    // Record 0 of a fetch: the latest issue and its digits, and the next draw time.
    void showLatestDraw(const DrawState& state);
    // A fetch has ended: the lottery the grid holds and the next draw time.
    void showLottery(const DrawState& state);
    // The five digits, 万 to 个 (the latest result, or the animation's while a draw is awaited).
    void showDigits(std::string_view digits);
    // `计时标签`'s text, in a smaller type when it would not fit whole (a wait of a day or more):
    // the seconds of a countdown are never cut off.
    void showCountdown(const QString& text);

    QLabel* countdown;               // `计时标签`: countdown and draw state
    QLabel* lotteryName;             // `选择的彩种标签`
    QLabel* issue;                   // `期号标签`: issue of the latest draw
    std::array<QLabel*, 5> digits{}; // `标1` .. `标5`: 万, 千, 百, 十, 个 of the latest draw
    QLabel* clock;                   // `时间标签`
    QLabel* nextDrawTime;            // `下期时间标签`
};

} // namespace ql::app
