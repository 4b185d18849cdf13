#include "cli/held_output.h"

#include <algorithm>
#include <cstring>

namespace ql::cli {

void HeldOutput::nextBlock() {
    m_blocks.emplace_back();
    char* begin = m_blocks.back().data();
    setp(begin, begin + OutputBlock::kBytes);
}

std::streambuf::int_type HeldOutput::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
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
        const std::streamsize part = std::min(room, left);
        std::memcpy(pptr(), text, static_cast<std::size_t>(part));
        // pbump takes an int; a part is at most one block.
        pbump(static_cast<int>(part));
        text += part;
        left -= part;
    }
    return count;
}

void HeldOutput::writeTo(std::ostream& out) const {
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        const char* begin = m_blocks[i].data();
        const std::size_t size = i + 1 < m_blocks.size() ? OutputBlock::kBytes : static_cast<std::size_t>(pptr() - begin);
        out.write(begin, static_cast<std::streamsize>(size));
    }
}

} // namespace ql::cli
