#pragma once
// The digits the letters A..E of a formula stand for in one draw, as every compiled path reads them.

#include <string_view>

namespace ql {

struct DrawDigits {
    double digit[5];
};

// False when the draw has fewer than five characters or one of its first five is not a digit:
// no compiled program can run for it.
inline bool readDrawDigits(std::string_view drawNumber, DrawDigits& digits) {
    if (drawNumber.size() < 5)
        return false;
    for (std::size_t i = 0; i < 5; ++i) {
        const unsigned digit = static_cast<unsigned char>(drawNumber[i]) - unsigned{'0'};
        if (digit > 9)
            return false;
        digits.digit[i] = static_cast<double>(digit);
    }
    return true;
}

} // namespace ql
