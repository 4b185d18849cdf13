#pragma once
// A log line for every window and message box the program shows (QL_LOG=app), so that a program
// run without a screen can be followed from outside.

class QCoreApplication;

namespace ql::app {

// Installs the logging filter on the application when the category is enabled.
void logShownWindows(QCoreApplication& application);

} // namespace ql::app
