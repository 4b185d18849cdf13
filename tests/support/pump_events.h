#pragma once
// Runs the window's events until a condition holds or the time is up.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace ql::test {

template <typename Condition> bool pumpUntil(Condition condition, int milliseconds = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

} // namespace ql::test
