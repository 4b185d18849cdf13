#pragma once
// An unlinked temporary file that takes what a command cannot hold in memory: pieces of bytes
// appended one after another and read back piece by piece. No name of it stays behind, whatever
// way the program ends, and only this process can open it.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace ql::cli {

class SpillFile {
  public:
    SpillFile() = default;
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;
    ~SpillFile();

    // Appends one piece. The file is made at the first piece, in the folder of temporary files
    // ($TMPDIR, else /tmp). Throws std::runtime_error with the reason when it cannot be made or
    // written; the pieces before stay readable.
    void append(const char* bytes, std::size_t count);
    std::size_t pieces() const { return m_pieces.size(); }
    std::uint64_t bytes() const { return m_bytes; }
    // Writes piece `index` to `out` as it was appended.
    void writePiece(std::size_t index, std::ostream& out) const;

  private:
    void open();

    int m_fd = -1;
    std::string m_folder;
    struct Piece {
        std::uint64_t offset;
        std::size_t count;
    };
    std::vector<Piece> m_pieces;
    std::uint64_t m_bytes = 0;
};

} // namespace ql::cli
