#include "cli/found_lines.h"

#include "base/number_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include <sys/resource.h>
#include <unistd.h>

namespace ql::cli {

namespace {

// The numbers of a row as texts: the accuracy (column 1), and the counts of columns 3 to 7, each
// after its "\t", with the line's "\n"; with `holdoutColumn` a ninth column before it, the
// hold-out accuracy (empty when the row has none).
struct RowNumbers {
    static constexpr std::size_t kCountBytes = 12; // "\t" and an int32 with its sign

    RowNumbers(const FoundRow& row, bool holdoutColumn) {
        accuracyEnd = writeSingleTo(accuracy, row.accuracy);
        char* at = tail;
        for (const std::int32_t value :
             {row.openDraws, row.maxHitStreak, row.hitStreak, row.maxMissStreak, row.missStreak}) {
            *at++ = '\t';
            at = std::to_chars(at, at + kCountBytes, value).ptr;
        }
        if (holdoutColumn) {
            *at++ = '\t';
            if (row.holdout)
                at = writeSingleTo(at, *row.holdout);
        }
        *at++ = '\n';
        tailEnd = at;
    }
    std::size_t lineBytes(const FoundRow& row) const {
        return row.formula.size() + 1 + static_cast<std::size_t>(accuracyEnd - accuracy) + 1 +
               row.codes.size() + static_cast<std::size_t>(tailEnd - tail);
    }
    // Writes the whole line at `at` (lineBytes long).
    void writeLine(char* at, const FoundRow& row) const {
        const auto put = [&at](const char* text, std::size_t count) {
            std::memcpy(at, text, count);
            at += count;
        };
        put(row.formula.data(), row.formula.size());
        *at++ = '\t';
        put(accuracy, static_cast<std::size_t>(accuracyEnd - accuracy));
        *at++ = '\t';
        put(row.codes.data(), row.codes.size());
        put(tail, static_cast<std::size_t>(tailEnd - tail));
    }

    char accuracy[kSingleTextBytes];
    char* accuracyEnd;
    char tail[5 * kCountBytes + 1 + kSingleTextBytes + 1];
    char* tailEnd;
};

} // namespace

void appendRowLine(std::string& out, const FoundRow& row, bool holdoutColumn) {
    const RowNumbers numbers(row, holdoutColumn);
    const std::size_t begin = out.size();
    out.resize(begin + numbers.lineBytes(row));
    numbers.writeLine(out.data() + begin, row);
}

std::size_t FoundLines::heldBytesWithinLimits() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kHeldBytes;
    // The address space in use now: the first figure of /proc/self/statm, in pages.
    std::size_t pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const std::size_t used = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t left = limit.rlim_cur > used ? static_cast<std::size_t>(limit.rlim_cur) - used : 0;
    return std::min(kHeldBytes, left / 4);
}

FoundLines::FoundLines(bool holdoutColumn, std::size_t heldBytes)
    : m_holdoutColumn(holdoutColumn),
      m_heldBlocks(std::max<std::size_t>(1, (heldBytes + OutputBlock::kBytes - 1) / OutputBlock::kBytes)) {
    m_held.reserve(m_heldBlocks); // no reallocation later, when memory may be short
}

void FoundLines::spillOldest() {
    Held& oldest = m_held.front();
    m_spill.append(oldest.block.data() + oldest.newest, OutputBlock::kBytes - oldest.newest);
    oldest.newest = OutputBlock::kBytes;
    std::rotate(m_held.begin(), m_held.begin() + 1, m_held.end());
}

FoundLines::Held& FoundLines::roomFor(std::size_t bytes) {
    if (!m_held.empty() && m_held.back().newest >= bytes)
        return m_held.back();
    if (m_held.size() < m_heldBlocks) {
        try {
            m_held.emplace_back();
            return m_held.back();
        } catch (const std::bad_alloc&) {
            // Memory ran short before the bound: the file takes the older lines from here on.
            if (m_held.empty())
                throw;
            m_heldBlocks = m_held.size();
        }
    }
    spillOldest();
    return m_held.back();
}

void FoundLines::add(const FoundRow& row) {
    const RowNumbers numbers(row, m_holdoutColumn);
    const std::size_t bytes = numbers.lineBytes(row);
    // A formula is at most kFormulaLengthLimit bytes: a line is far shorter than a block.
    if (bytes > OutputBlock::kBytes)
        throw std::length_error("a found row is longer than an output block");
    Held& held = roomFor(bytes);
    held.newest -= bytes;
    numbers.writeLine(held.block.data() + held.newest, row);
    ++m_count;
}

void FoundLines::writeNewestFirst(std::ostream& out) const {
    for (std::size_t i = m_held.size(); i-- > 0;) {
        const Held& held = m_held[i];
        out.write(held.block.data() + held.newest,
                  static_cast<std::streamsize>(OutputBlock::kBytes - held.newest));
    }
    for (std::size_t i = m_spill.pieces(); i-- > 0;)
        m_spill.writePiece(i, out);
}

} // namespace ql::cli
