/*
 * Holds a command's output in a growing list of fixed-size blocks, each serving in turn as the
 * stream buffer's put area, and replays it in order. A new block is opened only when the current
 * one is full, so every block but the last is full. writeLater records a writer together with the
 * byte count written so far. writeTo writes the held bytes up to each recorded count, runs that
 * writer, and ends with the bytes after the last one.
 */
#include "cli/held_output.h"

#include <algorithm>
#include <cstring>

namespace ql::cli {

// Growing the vector may move the OutputBlock objects, but each block's bytes live in its own
// allocation, so the put area set from data() stays valid.
void HeldOutput::nextBlock() {
    m_blocks.emplace_back();
    char* begin = m_blocks.back().data();
    setp(begin, begin + OutputBlock::kBytes);
}

std::streambuf::int_type HeldOutput::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    // Also true before the first write, when no put area is set and both pointers are null, so the
    // first character opens the first block.
    if (pptr() == epptr())
        nextBlock();
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
}

std::streamsize HeldOutput::xsputn(const char* text, std::streamsize count) {
    std::streamsize left = count;
    while (left > 0) {
        if (pptr() == epptr())
            nextBlock();
        const std::streamsize room = epptr() - pptr();
        // Example: with 10 bytes of room and 25 to write, 10 fill this block and the next pass
        // opens a block for the other 15.
        const std::streamsize part = std::min(room, left);
        std::memcpy(pptr(), text, static_cast<std::size_t>(part));
        // pbump takes an int; a part is at most one block.
        pbump(static_cast<int>(part));
        text += part;
        left -= part;
    }
    return count;
}

void HeldOutput::writeLater(Writer writer) {
    m_later.emplace_back(bytes(), std::move(writer));
}

std::size_t HeldOutput::bytes() const {
    if (m_blocks.empty())
        return 0;
    // Relies on every block but the last being full, so the count is full blocks times the block
    // size plus the fill of the last.
    return (m_blocks.size() - 1) * OutputBlock::kBytes +
           static_cast<std::size_t>(pptr() - m_blocks.back().data());
}

void HeldOutput::writeTo(std::ostream& out) const {
    std::size_t written = 0;
    const auto writeBytesUpTo = [&](std::size_t end) {
        while (written < end) {
            // Example: with 2 MB blocks and a writer recorded at 3 MB, this writes all of block 0,
            // then the first 1 MB of block 1; `written` keeps its place, so the next call resumes
            // there.
            const std::size_t offset = written % OutputBlock::kBytes;
            const std::size_t part = std::min(OutputBlock::kBytes - offset, end - written);
            out.write(m_blocks[written / OutputBlock::kBytes].data() + offset,
                      static_cast<std::streamsize>(part));
            written += part;
        }
    };
    for (const auto& [at, writer] : m_later) {
        writeBytesUpTo(at);
        writer(out);
    }
    writeBytesUpTo(bytes());
}

} // namespace ql::cli
