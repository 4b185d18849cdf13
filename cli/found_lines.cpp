#include "cli/found_lines.h"

#include <charconv>

namespace ql::cli {

void appendRowLine(std::string& out, const FoundRow& row) {
    // Columns 3 to 7 are counts, written as FoundRow::columnText writes them.
    char count[16];
    const auto appendCount = [&](std::int32_t value) {
        const auto written = std::to_chars(count, count + sizeof count, value);
        out.push_back('\t');
        out.append(count, written.ptr);
    };
    out += row.formula;
    out.push_back('\t');
    out += row.columnText(1);
    out.push_back('\t');
    out += row.codes;
    for (const std::int32_t value :
         {row.openDraws, row.maxHitStreak, row.hitStreak, row.maxMissStreak, row.missStreak})
        appendCount(value);
    out.push_back('\n');
}

void FoundLines::add(const FoundRow& row) {
    if (m_blocks.empty() || m_blocks.back().text.size() >= kBlockBytes) {
        m_blocks.emplace_back();
        m_blocks.back().text.reserve(kBlockBytes + 4096);
    }
    Block& block = m_blocks.back();
    appendRowLine(block.text, row);
    block.ends.push_back(static_cast<std::uint32_t>(block.text.size()));
    ++m_count;
}

void FoundLines::writeNewestFirst(std::ostream& out) const {
    std::string buffer;
    buffer.reserve(kBlockBytes + 4096);
    for (auto block = m_blocks.rbegin(); block != m_blocks.rend(); ++block)
        for (std::size_t line = block->ends.size(); line-- > 0;) {
            const std::uint32_t begin = line == 0 ? 0 : block->ends[line - 1];
            buffer.append(block->text, begin, block->ends[line] - begin);
            if (buffer.size() >= kBlockBytes) {
                out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                buffer.clear();
            }
        }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

} // namespace ql::cli
