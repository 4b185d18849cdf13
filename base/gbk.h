#pragma once
// GBK, the code page of every byte that leaves or enters the program; UTF-8 inside it.

#include <string>
#include <string_view>

namespace ql {

// A character GBK cannot hold becomes "?".
std::string utf8ToGbk(std::string_view utf8);

// A byte sequence that is not GBK becomes U+FFFD; an incomplete last character is dropped.
std::string gbkToUtf8(std::string_view gbk);

// The number of bytes the text takes in GBK.
std::size_t gbkLength(std::string_view utf8);

// Why the system cannot convert between GBK and UTF-8 (every conversion above then gives an empty
// text); empty when it can. The program checks it once at start and tells the user.
std::string gbkConversionError();

} // namespace ql
