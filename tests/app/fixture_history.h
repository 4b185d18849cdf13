#pragma once
// The hundred draws of tests/fixtures/history100.txt, and a window whose grid holds them.

#include "window_runs.h"
#include "draw/draw_history.h"

#include <QFile>

namespace ql::test {

inline History fixtureHistory() {
    QFile fixture(QStringLiteral(QL_FIXTURES "/history100.txt"));
    if (!fixture.open(QIODevice::ReadOnly))
        return {};
    return parseHistory(fixture.readAll().toStdString());
}

// Fills the grid and the start-issue list as a history load does, oldest draw first; returns the
// history.
inline History showFixtureHistory(app::MainWindow& window) {
    History history = fixtureHistory();
    app::clearHistory(window);
    for (auto row = history.rows.rbegin(); row != history.rows.rend(); ++row)
        app::addDrawRow(window, *row);
    return history;
}

} // namespace ql::test
