/*
 * FoundLines turns each found row into a tab-separated text line and packs the lines into fixed
 * OutputBlock buffers, filling each block from its end toward its start. m_newest holds, for each
 * block, the offset where its newest line begins. Writing the blocks last to first, each from that
 * offset to its end, gives the lines newest first with no sorting.
 */
#include "cli/found_lines.h"

#include "plans/plan_accuracy.h"

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace ql::cli {

void appendRowLine(std::string& out, const FoundRow& row, bool holdoutColumn) {
    // Columns 3 to 7 are counts, written as FoundRow::columnText writes them.
    char count[16];
    // Sixteen chars hold any int32 in decimal, which needs at most 11.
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
    // The tab is always written when the column is on, so rows without a holdout keep an empty
    // cell and the columns stay aligned.
    if (holdoutColumn) {
        out.push_back('\t');
        if (row.holdout)
            out += accuracyText(*row.holdout);
    }
    out.push_back('\n');
}

void FoundLines::add(const FoundRow& row) {
    m_line.clear();
    appendRowLine(m_line, row, m_holdoutColumn);
    // A line longer than a whole block could never fit, even in a fresh one.
    if (m_line.size() > OutputBlock::kBytes)
        throw std::length_error("a found row is longer than an output block");
    // A new block starts when the current block's free space is less than the line. With 10 bytes
    // free and a 12-byte line, the line goes at kBytes minus 12 of a new block.
    if (m_blocks.empty() || m_newest.back() < m_line.size()) {
        m_blocks.emplace_back();
        m_newest.push_back(OutputBlock::kBytes);
    }
    m_newest.back() -= m_line.size();
    std::memcpy(m_blocks.back().data() + m_newest.back(), m_line.data(), m_line.size());
    ++m_count;
}

void FoundLines::writeNewestFirst(std::ostream& out) const {
    // i-- > 0 visits every index from the last block down to 0 without wrapping the unsigned
    // counter.
    for (std::size_t i = m_blocks.size(); i-- > 0;) {
        const std::size_t begin = m_newest[i];
        out.write(m_blocks[i].data() + begin, static_cast<std::streamsize>(OutputBlock::kBytes - begin));
    }
}

} // namespace ql::cli
