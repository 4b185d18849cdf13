/*
 * Converts text between UTF-8 and GBK with iconv, opening a fresh converter on each call. `run`
 * drains the input through a fixed buffer and replaces each sequence it cannot convert. UTF-8 to
 * GBK puts "?" in place of a whole bad UTF-8 sequence. GBK to UTF-8 puts U+FFFD in place of a
 * single bad byte and drops an incomplete tail. `gbkLength` is the byte size of the GBK
 * conversion, and `gbkConversionError` reports the first direction that cannot be opened.
 */
#include "base/gbk.h"

#include "base/log.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace ql {

namespace {

// One iconv descriptor per call keeps the conversions safe on any thread.
class Converter {
  public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
        if (!opened())
            logLine(LogCategory::Base,
                    std::string("iconv_open ") + from + " -> " + to + ": " + std::strerror(errno));
    }
    bool opened() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts the text; an unconvertible or invalid input sequence of `skip` bytes is replaced.
    std::string run(std::string_view input, std::string_view replacement, bool dropIncompleteTail,
                    std::size_t (*invalidLength)(std::string_view)) {
        std::string out;
        // If iconv_open failed, the result is an empty string whatever the input.
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            return out;
        out.reserve(input.size() * 2);
        // iconv takes a non-const input pointer, although it only reads through it.
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char buffer[4096];
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            // Output made before an error or a full buffer is kept, because iconv converts up to
            // the point where it stops.
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (rc != static_cast<std::size_t>(-1))
                continue;
            // E2BIG only means the buffer is full; the loop goes on with an empty buffer.
            if (errno == E2BIG)
                continue;
            if (errno == EINVAL && dropIncompleteTail)
                break;
            // EILSEQ, or an incomplete sequence at the end: replace it and go on.
            std::size_t skip = invalidLength(std::string_view(in, inLeft));
            // A zero or oversized length still advances one byte, so the loop always ends.
            if (skip == 0 || skip > inLeft)
                skip = 1;
            out.append(replacement);
            in += skip;
            inLeft -= skip;
            // Resets the descriptor's shift state after the skip, so the next call starts cleanly.
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

  private:
    iconv_t m_cd;
};

std::size_t utf8SequenceLength(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    // Only skip over bytes that really continue the sequence.
    std::size_t n = 1;
    // Only real continuation bytes are counted. For a lead byte 0xE4 (length 3) followed by 0xB8
    // and then 'A', the result is 2, so 'A' is kept.
    while (n < length && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

std::size_t oneByte(std::string_view) {
    return 1;
}

} // namespace

std::string utf8ToGbk(std::string_view utf8) {
    Converter converter("GBK", "UTF-8");
    return converter.run(utf8, "?", false, utf8SequenceLength);
}

std::string gbkToUtf8(std::string_view gbk) {
    Converter converter("UTF-8", "GBK");
    return converter.run(gbk, "\xEF\xBF\xBD", true, oneByte);
}

std::size_t gbkLength(std::string_view utf8) {
    return utf8ToGbk(utf8).size();
}

std::string gbkConversionError() {
    for (const auto& [to, from] : {std::pair{"GBK", "UTF-8"}, std::pair{"UTF-8", "GBK"}}) {
        // errno is cleared so that strerror reports this open's failure and not an earlier one.
        errno = 0;
        const Converter converter(to, from);
        if (!converter.opened())
            return std::string(from) + " → " + to + "：" + std::strerror(errno);
    }
    // An empty string means both directions opened.
    return {};
}

} // namespace ql
