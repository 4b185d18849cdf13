#include "formula/formula_codes.h"

#include "base/ascii_digit.h"

#include <array>
#include <bit>

namespace ql {

namespace {

// The usual case: the value and the draw hold digits only, so a bit per digit tracks what was
// seen. False when a character other than a digit comes before the codes are complete.
bool pickDigits(std::string_view valueCharacters, std::string_view drawNumber, int count, char* picked,
                unsigned& length, unsigned& seen) {
    const unsigned wanted = count < 10 ? static_cast<unsigned>(count) : 10u;
    unsigned bits = 0;
    unsigned n = 0;
    const auto take = [&](std::string_view part) {
        for (std::size_t i = 0; i < part.size() && n < wanted; ++i) {
            const unsigned digit = static_cast<unsigned char>(part[i]) - unsigned{'0'};
            if (digit > 9)
                return false;
            // Written every time, kept only when the digit is new.
            picked[n] = part[i];
            n += ((bits >> digit) & 1u) ^ 1u;
            bits |= 1u << digit;
        }
        return true;
    };
    if (!take(valueCharacters) || !take(drawNumber))
        return false;
    // "0123456789" ends the pool: the smallest digits not seen yet complete the codes.
    for (unsigned digit = 0; n < wanted; ++digit) {
        if (!(bits & (1u << digit))) {
            bits |= 1u << digit;
            picked[n++] = static_cast<char>('0' + digit);
        }
    }
    length = n;
    seen = bits;
    return true;
}

} // namespace

std::string pickCodes(std::string_view valueCharacters, std::string_view drawNumber, int count,
                      bool keepOrder) {
    if (count <= 0)
        return {};
    {
        char digits[10];
        unsigned length = 0;
        unsigned bits = 0;
        if (pickDigits(valueCharacters, drawNumber, count, digits, length, bits)) {
            if (keepOrder)
                return std::string(digits, length);
            return digitsOfBits(bits);
        }
    }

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
        ++tally[static_cast<std::size_t>(digitValueOrZero(c))];
    std::string sorted;
    sorted.reserve(picked.size());
    for (std::size_t digit = 0; digit < tally.size(); ++digit)
        sorted.append(static_cast<std::size_t>(tally[digit]), static_cast<char>('0' + digit));
    return sorted;
}

unsigned pickCodeDigits(std::string_view valueCharacters, std::string_view drawNumber, int count) {
    if (count <= 0)
        return 0;
    char picked[10];
    unsigned length = 0;
    unsigned seen = 0;
    if (pickDigits(valueCharacters, drawNumber, count, picked, length, seen))
        return seen;
    unsigned digits = 0;
    for (const char c : pickCodes(valueCharacters, drawNumber, count, false))
        digits |= 1u << (c - '0');
    return digits;
}

std::string digitsOfBits(unsigned bits) {
    char sorted[10];
    unsigned length = 0;
    for (bits &= 0x3FFu; bits != 0; bits &= bits - 1)
        sorted[length++] = static_cast<char>('0' + std::countr_zero(bits));
    return std::string(sorted, length);
}

} // namespace ql
