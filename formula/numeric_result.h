#pragma once
// The texts a formula's result can have that no number gives, shared by every compiled path.

#include <cmath>
#include <cstdint>
#include <string_view>

namespace ql {

// What the result's text is: the number's %.13g text, or one of the texts a number cannot give.
enum class NumericResultKind : std::uint8_t {
    Number,
    Empty,            // "": a division by about zero
    Infinity,         // "inf"
    NegativeInfinity, // "-inf"
    NotANumber,       // "nan"
};

struct NumericResult {
    double number; // rounded as its text reads back; 0 unless the kind is Number
    NumericResultKind kind;
};

// The kind of an arithmetic result that is infinite or not a number.
inline NumericResultKind nonFiniteKind(double raw) {
    if (std::isnan(raw))
        return NumericResultKind::NotANumber;
    return raw > 0 ? NumericResultKind::Infinity : NumericResultKind::NegativeInfinity;
}

// The text of a result whose kind is not Number.
inline std::string_view textOf(NumericResultKind kind) {
    switch (kind) {
    case NumericResultKind::Infinity:
        return "inf";
    case NumericResultKind::NegativeInfinity:
        return "-inf";
    case NumericResultKind::NotANumber:
        return "nan";
    default:
        return {};
    }
}

} // namespace ql
