#pragma once
// The evaluator's own conversions between texts and numbers; the rest of the program uses
// base/number_text.h, whose writing rule differs.

#include <string>
#include <string_view>

namespace ql {

// Full-width forms folded to half-width: U+FF01..U+FF5E to ASCII 0x21..0x7E, U+3000 to a blank
// and "。" to ".". Every other byte passes through unchanged.
std::string foldFullWidth(std::string_view text);

// The longest leading number of the folded text; 0 when there is none.
double readFormulaNumber(std::string_view text);

// The "%.13g" form with an exponent of at least three digits (1e+020, 2.5e-008), independent
// of the platform's printf and locale. Infinities are "inf"/"-inf", not-a-number is "nan".
std::string writeFormulaNumber(double value);

} // namespace ql
