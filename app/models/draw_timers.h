#pragma once
// The draw clock's three timers. The main window makes them, so they are found by name with its
// controls and go with it; DrawClockController alone starts, stops and follows them.

#include <QTimer>

namespace ql::app {

struct DrawTimers {
    QTimer* draw = nullptr;      // `开奖时钟`: starts polls while a draw is overdue
    QTimer* clock = nullptr;     // `计时时钟`: the one-second clock
    QTimer* animation = nullptr; // `动画计时时钟`: spins the digits while polling

    static DrawTimers makeFor(QObject* owner) {
        const auto named = [owner](const char* name) {
            auto* timer = new QTimer(owner);
            timer->setObjectName(QString::fromUtf8(name));
            return timer;
        };
        return {named("开奖时钟"), named("计时时钟"), named("动画计时时钟")};
    }
};

} // namespace ql::app
