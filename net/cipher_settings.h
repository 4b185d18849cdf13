#pragma once
// The two enciphered texts the program carries and their keys, in one place. The cipher texts
// are produced by `qingluan-engine encipher` (the cipher tests re-encipher the plain texts and
// compare); change a key and its text together.

#include <string>
#include <string_view>

namespace ql {

// The window title's prefix: ten two-byte characters as key, used as their GBK bytes.
inline constexpr std::string_view kTitlePrefixKey = "鸾鸣九霄数策通明万象";
inline constexpr std::string_view kTitlePrefixCipher = "0E58BFB648962224CD84232F";

// The white line of the trend chart: a 16-character key of lower-case letters and digits.
inline constexpr std::string_view kChartTextKey = "q7l2u9a4n6s8c3e1";
inline constexpr std::string_view kChartTextCipher =
    "B63C60DF576387F2451D96A8EE4B3580D875BA5DB0FA4BF700DB3B045EF0F459"
    "00E406940E0883F07FB1C5800F7F31DF2ADC4341BC7B1D6453A59C";

// A stored text deciphered with its key; both in UTF-8, GBK only inside the cipher.
std::string decipherStoredText(std::string_view cipherHex, std::string_view keyUtf8);

// The deciphered title prefix and chart text (UTF-8).
std::string titlePrefixText();
std::string chartNoticeText();

} // namespace ql
