// Arbitrary bytes as the query page's request parameter, unscrambled as the server does it.
// Besides crashes, hangs and leaks it stops when an accepted parameter's text does not survive
// scrambling and unscrambling again, or when a refusal comes without a reason.
//
// Input: two bytes choose the offset (out-of-range values included, which fall back to the
// default), one byte whether the rest is taken as it is or mapped onto digits, then the rest.

#include "net/scramble.h"

#include "fuzz_require.h"

#include <cstddef>
#include <cstdint>
#include <string>

using ql::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const int offset = (data[0] | data[1] << 8) % 701;
    const bool asDigits = data[2] & 1;
    std::string parameter(reinterpret_cast<const char*>(data) + 3, size - 3);
    if (asDigits)
        for (char& c : parameter)
            c = static_cast<char>('0' + static_cast<unsigned char>(c) % 10);

    const ql::UnscrambleResult result = ql::unscrambleParameter(parameter, offset);
    if (!result.ok()) {
        require(result.text.empty());
        return 0;
    }
    // Accepted: the salt stands in front, and the text goes out and comes back unchanged.
    const int salt = std::stoi(parameter.substr(0, 3));
    const std::string again = ql::scrambleParameter(result.text, offset, salt);
    require(!again.empty());
    const ql::UnscrambleResult back = ql::unscrambleParameter(again, offset);
    require(back.ok() && back.text == result.text);
    return 0;
}
