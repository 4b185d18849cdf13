/*
 * Encodes an RGB image as a PNG: each row is prefixed with filter byte 0, all rows are deflated by
 * zlib in one piece, and the result is wrapped in IHDR, IDAT and IEND chunks after the signature.
 */
#include "server/png_writer.h"

#include <zlib.h>

namespace ql {

namespace {

// Most significant byte first: 300 gives 00 00 01 2C.
void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// The length counts only the data, while the CRC covers the four type bytes and the data.
void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    appendBigEndian(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                          static_cast<uInt>(body.size()))));
}

} // namespace

std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
    // A 2 by 2 picture must come with exactly 12 bytes; anything else, or a non-positive size,
    // yields an empty string.
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3)
        return {};
    std::string raw;
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    // Each row grows by one byte, so the raw stream holds height × (width × 3 + 1) bytes.
    for (int y = 0; y < height; ++y) {
        raw += '\0'; // filter type None
        raw.append(reinterpret_cast<const char*>(rgb.data()) + y * stride, stride);
    }
    // compressBound gives the worst case; compress2 sets packedSize to the real length, which the
    // resize keeps.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, filter 0, no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace ql
