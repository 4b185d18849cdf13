#pragma once
// The history rows and plan runs of a bare MainWindow, made as the program makes them: the rows
// through the record grid and the window's events, the plan run over the window's pages and models.

#include "app/controllers/plan_run_controller.h"
#include "app/controllers/record_grid.h"
#include "app/windows/main_window.h"

namespace ql::app {

inline void addDrawRow(MainWindow& window, const GridRow& row) {
    addDrawRow(*window.history, *window.drawEvents, row);
}

inline void clearHistory(MainWindow& window) {
    clearHistory(*window.history, *window.drawEvents);
}

inline PlanRunParts planRunParts(MainWindow& window) {
    return {*window.formulaPage, *window.settingsPage, *window.history, *window.planResult, *window.results};
}

inline bool runPlanInWindow(MainWindow& window, const DrawState& draws, MessageSink& messages) {
    return runPlanInWindow(planRunParts(window), draws, messages);
}

} // namespace ql::app
