#pragma once
// Sorting the found-formula list by a column header: every row's key is its cell read as a number
// times 10000, kept as decimal text and compared by its leading integer, so values that agree in
// their first four decimals are equal. One direction bit, shared by every column, flips at each
// click; the headers carry one of two arrow marks.

#include <array>
#include <string_view>

namespace ql {

// The sort key of a cell text.
long long formulaListSortKey(std::string_view cellText);

class FormulaListSort {
  public:
    static constexpr int kColumns = 8;
    static constexpr int kNoMark = -1;

    // A click on the header of `column`: flips the direction and moves the marks.
    void click(int column);

    // Whether the row with key `a` goes before the row with key `b` in the current direction
    // (a strict order; rows with equal keys keep no particular order).
    bool before(long long a, long long b) const { return m_ascending ? a < b : b < a; }
    bool ascending() const { return m_ascending; }
    // The arrow image of a column's header: kNoMark, 0 or 1.
    int mark(int column) const { return m_marks[static_cast<std::size_t>(column)]; }
    // Whether the arrow images have been given to the header (at the first sort).
    bool marksAssigned() const { return m_marksAssigned; }

  private:
    bool m_ascending = false; // the direction bit, 0 at start
    int m_lastColumn = 0;
    bool m_marksAssigned = false;
    std::array<int, kColumns> m_marks{kNoMark, kNoMark, kNoMark, kNoMark, kNoMark, kNoMark, kNoMark, kNoMark};
};

} // namespace ql
