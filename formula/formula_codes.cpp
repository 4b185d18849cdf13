#include "formula/formula_codes.h"

#include <array>
#include <bit>
#include <cstring>

namespace ql {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The usual case: the value and the draw hold digits only, so a bit per digit tracks what was
// seen. False (and nothing written) when a character other than a digit comes before the codes
// are complete.
bool pickDigitCodes(std::string_view valueCharacters, std::string_view drawNumber, int count, bool keepOrder,
                    char* codes, std::size_t& length) {
    const unsigned wanted = count < 10 ? static_cast<unsigned>(count) : 10u;
    unsigned seen = 0;
    unsigned n = 0;
    char picked[10];
    for (const std::string_view part : {valueCharacters, drawNumber}) {
        for (const char c : part) {
            if (n == wanted)
                break;
            const auto digit = static_cast<unsigned char>(c - '0');
            if (digit > 9)
                return false;
            const unsigned bit = 1u << digit;
            if (!(seen & bit)) {
                seen |= bit;
                picked[n++] = c;
            }
        }
    }
    // "0123456789" ends the pool: the smallest digits not seen yet complete the codes.
    for (unsigned digit = 0; n < wanted; ++digit) {
        if (!(seen & (1u << digit))) {
            seen |= 1u << digit;
            picked[n++] = static_cast<char>('0' + digit);
        }
    }
    length = n;
    if (keepOrder) {
        std::memcpy(codes, picked, n);
        return true;
    }
    for (unsigned i = 0; seen != 0; ++i, seen &= seen - 1)
        codes[i] = static_cast<char>('0' + std::countr_zero(seen));
    return true;
}

} // namespace

std::string pickCodes(std::string_view valueCharacters, std::string_view drawNumber, int count,
                      bool keepOrder) {
    if (count <= 0)
        return {};
    char codes[10];
    std::size_t length = 0;
    if (pickDigitCodes(valueCharacters, drawNumber, count, keepOrder, codes, length))
        return std::string(codes, length);

    std::string picked;
    std::array<bool, 256> seen{};
    const auto take = [&](std::string_view part) {
        for (const char c : part) {
            if (static_cast<int>(picked.size()) >= count)
                return;
            bool& wasSeen = seen[static_cast<unsigned char>(c)];
            if (!wasSeen) {
                wasSeen = true;
                picked += c;
            }
        }
    };
    take(valueCharacters);
    take(drawNumber);
    take("0123456789");
    if (keepOrder)
        return picked;

    // A character read as a number: its digit, or 0 for anything else.
    std::array<int, 10> tally{};
    for (const char c : picked)
        ++tally[isDigit(c) ? static_cast<std::size_t>(c - '0') : 0];
    std::string sorted;
    sorted.reserve(picked.size());
    for (std::size_t digit = 0; digit < tally.size(); ++digit)
        sorted.append(static_cast<std::size_t>(tally[digit]), static_cast<char>('0' + digit));
    return sorted;
}

} // namespace ql
