#pragma once
// What the browser engine needs before the first browser of the process is made.

namespace ql::app {

// Once per process: the engine's sandbox is switched off when the process runs as root (the
// engine refuses to start there otherwise) and kept for every other user; pages are drawn without
// OpenGL sharing, which would have had to be set up before the application started.
void prepareWebEngine();

} // namespace ql::app
