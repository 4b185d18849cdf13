/*
 * Turns a cell's text into an integer sort key and moves the header arrow marks when a column
 * header is clicked. A click always flips the one shared direction bit, whichever column it was
 * on.
 */
#include "plans/formula_list_sort.h"

#include "base/number_text.h"

#include <charconv>
#include <limits>
#include <string>

namespace ql {

long long formulaListSortKey(std::string_view cellText) {
    const std::string key = writeNumber(readNumber(cellText) * 10000);
    long long value = 0;
    const char* begin = key.data();
    // std::from_chars does not accept a leading '+', so it is skipped before parsing.
    if (*begin == '+')
        ++begin;
    // The leading integer; 0 when there is none, the nearest end of the range when it is too long.
    const auto [end, error] = std::from_chars(begin, key.data() + key.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range)
        return key.front() == '-' ? std::numeric_limits<long long>::min()
                                  : std::numeric_limits<long long>::max();
    return value;
}

void FormulaListSort::click(int column) {
    if (column < 0 || column >= kColumns)
        return;
    m_marksAssigned = true;
    m_ascending = !m_ascending;
    int& mark = m_marks[static_cast<std::size_t>(column)];
    // A second click on the same column swaps its mark between 0 and 1.
    if (column == m_lastColumn) {
        mark = mark == 0 ? 1 : 0;
        return;
    }
    int& last = m_marks[static_cast<std::size_t>(m_lastColumn)];
    // The new column takes the old column's mark, or 1 if the old one showed none; for example,
    // from a fresh start, clicking column 3 gives it mark 1.
    mark = last == 0 ? 0 : 1;
    last = kNoMark;
    m_lastColumn = column;
}

} // namespace ql
