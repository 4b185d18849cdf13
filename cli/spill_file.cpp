/*
 * Manages an append-only temporary file, opened on the first append, plus a list of each piece's
 * offset and length so pieces can be read back by index. Writes and reads use pwrite and pread at
 * explicit offsets, so they share no file position. Both retry when interrupted and continue after
 * short transfers. The destructor closes the descriptor if one was opened.
 */
#include "cli/spill_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace ql::cli {

namespace {

std::string reason(int error) {
    return std::strerror(error);
}

} // namespace

SpillFile::~SpillFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void SpillFile::open() {
    const char* folder = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    m_folder = folder && *folder ? folder : "/tmp";
    // Made without a name where the file system allows it; elsewhere named, then unlinked at once.
    m_fd = ::open(m_folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These errors mean O_TMPFILE is not supported there; any other error, such as a missing
    // folder, is reported without trying a named file.
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string name = m_folder + "/qingluan-rows-XXXXXX";
        // mkostemp replaces the X's with a unique suffix and creates the file exclusively;
        // unlinking at once leaves only the descriptor.
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd >= 0)
            ::unlink(name.c_str());
    }
    if (m_fd < 0)
        throw std::runtime_error("cannot make a temporary file in " + m_folder + ": " + reason(errno));
}

void SpillFile::append(const char* bytes, std::size_t count) {
    if (m_fd < 0)
        open();
    m_pieces.push_back({m_bytes, count}); // before the write: a failed record leaves nothing half done
    std::size_t written = 0;
    while (written < count) {
        // The offset is the piece's start plus what is already written. So after 1000 of 3000
        // bytes, the next call writes the other 2000 at m_bytes + 1000.
        const ssize_t put =
            ::pwrite(m_fd, bytes + written, count - written, static_cast<off_t>(m_bytes + written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A zero-byte write sets no errno, so it is reported as no space. m_bytes stays
            // unchanged, so the next piece overwrites whatever part of this one reached the file.
            const int error = put < 0 ? errno : ENOSPC;
            m_pieces.pop_back();
            throw std::runtime_error("cannot write to a temporary file in " + m_folder + ": " +
                                     reason(error));
        }
        written += static_cast<std::size_t>(put);
    }
    m_bytes += count;
}

void SpillFile::writePiece(std::size_t index, std::ostream& out) const {
    // at() throws std::out_of_range for an index past the recorded pieces.
    const Piece& piece = m_pieces.at(index);
    std::array<char, 1 << 16> buffer;
    std::size_t read = 0;
    while (read < piece.count) {
        // Copies through a 64 KB buffer, so a 2 MB piece takes at least 32 reads.
        const ssize_t got = ::pread(m_fd, buffer.data(), std::min(buffer.size(), piece.count - read),
                                    static_cast<off_t>(piece.offset + read));
        if (got < 0 && errno == EINTR)
            continue;
        // Reaching end of file before the piece is complete sets no errno, so it is reported as an
        // I/O error.
        if (got <= 0)
            throw std::runtime_error("cannot read back a temporary file in " + m_folder + ": " +
                                     reason(got < 0 ? errno : EIO));
        out.write(buffer.data(), got);
        read += static_cast<std::size_t>(got);
    }
}

} // namespace ql::cli
