#pragma once
// A folder served under an address prefix ("/ql/ad/" → DATA/ad): regular files inside it only.
// Dot segments, and links that lead out of the folder, get 404. A file is served from its open
// descriptor, never copied whole into memory.

#include "server/http_reply.h"

#include <string>
#include <string_view>

namespace ql {

class StaticFolder {
  public:
    StaticFolder(std::string prefix, std::string folder);

    bool owns(std::string_view path) const { return path.starts_with(m_prefix); }
    // `path` is the decoded request path, which owns() accepted.
    HttpReply serve(std::string_view path) const;

  private:
    std::string m_prefix;
    std::string m_folder;
};

// The content type of a file name's extension.
std::string_view contentTypeOf(std::string_view fileName);

} // namespace ql
