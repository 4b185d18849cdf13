#pragma once
// Files that appear whole or not at all: the new content goes to a temporary file beside the
// target, is synced, and one rename or link gives it the target's name. A process killed at any
// moment leaves the old file or the new one, never a mixture; at worst a temporary file stays
// behind, and removeLeftoverTemporaries clears those at the next open.

#include "store/posix_file.h"

#include <string>
#include <sys/types.h>

namespace ql {

// A temporary file "<target>.tmp-XXXXXX" in the target's folder.
class TemporaryFile {
  public:
    // Creates it with the given permission bits; false with the reason in `error`.
    bool create(const std::string& target, mode_t mode, std::string& error);
    ~TemporaryFile();

    int fd() const { return m_fd.get(); }

    // Syncs the content and renames it over `target`, then syncs the folder. On success the
    // returned descriptor is open on the new file (read and write) and the temporary is gone.
    bool replace(const std::string& target, FileDescriptor& opened, std::string& error);

    // Syncs the content and links it under `target`, which must not exist yet (`exists` tells
    // that case apart); the temporary name is removed either way.
    bool publishNew(const std::string& target, bool& exists, std::string& error);

  private:
    FileDescriptor m_fd;
    std::string m_path; // empty once renamed or removed
};

// Removes "<target>.tmp-XXXXXX" and "<target>.purge-XXXXXX" files that an interrupted
// replacement left in the target's folder; anything else, and anything not a plain file, stays.
void removeLeftoverTemporaries(const std::string& target);

// Copies the whole file behind `fd` to "<target>.bak-YYYYMMDDHHMMSS" (with "-2", "-3", .. when
// that name is taken) so that the copy exists whole or not at all. Returns the copy's path, or
// an empty text with the reason in `error`.
std::string backUpBeside(int fd, const std::string& target, std::string& error);

} // namespace ql
