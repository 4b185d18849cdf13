#pragma once
// The last steps of formulaDigits, shared by the text evaluator's path and compiled formulas:
// from the characters of a formula's value to the plan codes.

#include <string>
#include <string_view>

namespace ql {

// Whether a value character survives into the pool: ".", "e", "-" and "+" are dropped, so that a
// number text such as -2.5e-008 leaves only its digits.
inline bool keptInPool(char c) {
    return c != '.' && c != 'e' && c != '-' && c != '+';
}

// The distinct characters of valueCharacters (already without the dropped ones), drawNumber and
// "0123456789", in order of first appearance; the first `count` of them as they stand with
// keepOrder, else read as digits (anything else counts as 0) and sorted ascending.
std::string pickCodes(std::string_view valueCharacters, std::string_view drawNumber, int count,
                      bool keepOrder);

// The digits of pickCodes(valueCharacters, drawNumber, count, false) as bits (bit d for the digit
// d); the sorted codes are digits only, so these bits are all a hit test needs of them.
unsigned pickCodeDigits(std::string_view valueCharacters, std::string_view drawNumber, int count);

// The digits whose bits are set, ascending: pickCodes' unordered text where every character it
// picked is a digit, as with a numeric value's characters and a five-digit draw.
std::string digitsOfBits(unsigned bits);

} // namespace ql
