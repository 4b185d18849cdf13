/*
 * Builds the draw panel's labels at fixed positions and provides setters that copy a DrawState's
 * latest issue, digits, lottery name and next draw time into them. The five digit labels are red
 * circles (52-pixel squares with a 26-pixel radius) that showDigits fills with one character each.
 * showCountdown shrinks the countdown font until its text fits.
 */
#include "app/panels/draw_panel.h"

#include "app/models/draw_state.h"
#include "app/widgets/form_builder.h"
#include "ui/qt_text.h"

#include <QFontMetrics>
#include <QLabel>

namespace ql::app {

namespace {

// The countdown's normal size, and the floor showCountdown does not go below even when the text
// still overflows.
constexpr int kCountdownPointSize = 20;
constexpr int kCountdownLeastPointSize = 8;

} // namespace

DrawPanel::DrawPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("开奖图片框"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    const FormBuilder in(this);
    in.label("后期标签", QStringLiteral("下期开奖检测计时"), {10, 6, 130, 20});
    countdown = in.label("计时标签", QStringLiteral("123:25"), {10, 28, 130, 40});
    countdown->setFont(sizedFont(countdown, kCountdownPointSize, true));
    countdown->setStyleSheet(QStringLiteral("color: #c00000;"));
    lotteryName = in.label("选择的彩种标签", QStringLiteral("重庆时时彩"), {150, 6, 100, 20});
    issue = in.label("期号标签", QString(), {250, 6, 110, 20});
    in.label("开奖期标签", QStringLiteral("开奖结果"), {370, 6, 70, 20});
    const char* digitNames[] = {"标1", "标2", "标3", "标4", "标5"};
    for (int i = 0; i < 5; ++i) {
        QLabel* digit = in.label(digitNames[i], QStringLiteral("0"), {150 + i * 58, 28, 52, 52});
        digit->setAlignment(Qt::AlignCenter);
        digit->setFont(sizedFont(digit, 26, true));
        digit->setStyleSheet(QStringLiteral("color: white; background: #c0392b; border-radius: 26px;"));
        digits[static_cast<std::size_t>(i)] = digit;
    }
    in.label("标签4", QStringLiteral("现在时间："), {10, 84, 70, 18});
    clock = in.label("时间标签", QString(), {80, 84, 200, 18});
    in.label("标签1", QStringLiteral("下期时间："), {10, 104, 70, 18});
    nextDrawTime = in.label("下期时间标签", QStringLiteral("--2016年"), {80, 104, 200, 18});
}

void DrawPanel::showLatestDraw(const DrawState& state) {
    // Without a latest draw, the issue and all five digits are blanked.
    issue->setText(state.latest ? ui::qt(state.latest->issue) : QString());
    showDigits(state.latest ? std::string_view(state.latest->result) : std::string_view());
    nextDrawTime->setText(ui::qt(state.nextDrawTime));
}

void DrawPanel::showLottery(const DrawState& state) {
    // state.lottery is dereferenced without a check, so it must be set before this is called.
    lotteryName->setText(ui::qt(state.lottery->displayName));
    nextDrawTime->setText(ui::qt(state.nextDrawTime));
}

void DrawPanel::showDigits(std::string_view result) {
    // One byte per label from the left: a shorter result leaves the remaining labels empty, and
    // anything past five is not shown.
    for (std::size_t i = 0; i < digits.size(); ++i)
        digits[i]->setText(i < result.size() ? ui::qt(result.substr(i, 1)) : QString());
}

void DrawPanel::showCountdown(const QString& text) {
    // Each call starts again from 20 points, so a short text after a long one gets the full size
    // back; the loop drops one point at a time, so a text too wide at 20 and 19 points but fitting
    // at 18 ends at 18.
    QFont font = sizedFont(countdown, kCountdownPointSize, true);
    while (font.pointSize() > kCountdownLeastPointSize &&
           QFontMetrics(font).horizontalAdvance(text) > countdown->contentsRect().width())
        font.setPointSize(font.pointSize() - 1);
    countdown->setFont(font);
    countdown->setText(text);
}

} // namespace ql::app
