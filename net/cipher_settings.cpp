/*
 * Deciphers the stored title prefix and chart text: the UTF-8 key is turned into GBK for
 * decipherText, and its GBK result is turned back into UTF-8.
 */
#include "net/cipher_settings.h"

#include "base/gbk.h"
#include "net/text_cipher.h"

namespace ql {

std::string decipherStoredText(std::string_view cipherHex, std::string_view keyUtf8) {
    return gbkToUtf8(decipherText(cipherHex, utf8ToGbk(keyUtf8)));
}

std::string titlePrefixText() {
    return decipherStoredText(kTitlePrefixCipher, kTitlePrefixKey);
}

std::string chartNoticeText() {
    return decipherStoredText(kChartTextCipher, kChartTextKey);
}

} // namespace ql
