#pragma once
// qingluan-server's listeners: the routes on the HTTP front, the request log, the start-up and the
// clean stop on SIGINT or SIGTERM.

#include "server/server_options.h"

#include <ostream>

namespace ql {

// Prepares the data folder, binds the listeners, prints "listening on ..." lines to `out` and
// serves until SIGINT or SIGTERM. Returns the exit code; failures print one "error: ..." line to
// `err`.
int runServer(const ServeOptions& options, std::ostream& out, std::ostream& err);

} // namespace ql
