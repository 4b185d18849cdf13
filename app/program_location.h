#pragma once
// Where this copy of the program runs from and keeps its record file, and the command line it
// answers before any window opens, so that it works without a display.

#include "store/program_place.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace ql::app {

struct ProgramLocation {
    ProgramPlace place;
    std::optional<std::string> recordFolder; // nothing when neither XDG_DATA_HOME nor HOME helps
    // A portable copy keeps its record file beside itself and updates itself from the server.
    bool portable() const { return isPortableCopy(place); }
};

// This process: the running executable's folder, XDG_DATA_HOME and HOME.
ProgramLocation locateProgram();

// Creates the record folder when it is missing; empty on success, else the reason.
std::string prepareRecordFolder(const ProgramLocation& location);

// The text of --help: the program, its server and where this copy keeps its record file.
std::string helpText(const ProgramLocation& location);

// Answers --help and --version on `out`, a wrong call (an unknown option, a missing value) with
// one error line on `err`, and gives the exit code; nothing for a normal start.
std::optional<int> answerCommandLine(const std::vector<std::string>& arguments,
                                     const ProgramLocation& location, std::ostream& out, std::ostream& err);

} // namespace ql::app
