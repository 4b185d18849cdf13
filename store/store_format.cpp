/*
 * Reads and writes the record file's binary layout: a fixed header part, then one descriptor per
 * field, then fixed-length records whose first four bytes hold the record number. Integers and the
 * stamp are little-endian and assembled byte by byte, so the result does not depend on the host's
 * byte order. announcedHeaderSize tells a caller how many bytes to read, readStoreHeader checks
 * every header value before keeping it, and encodeStoreHeader and encodeRecord produce the same
 * layout back.
 */
#include "store/store_format.h"

#include "base/gbk.h"

#include <cstring>

namespace ql {

// Assembles from the highest byte down, so bytes 01 00 00 00 load as 1; offset plus 4 must lie
// inside bytes.
std::int32_t loadInt32(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    // A top bit of 1 yields a negative value.
    return static_cast<std::int32_t>(value);
}

// Writes the lowest byte first, the inverse of loadInt32; bytes must already be long enough.
void storeInt32(std::string& bytes, std::size_t offset, std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i, bits >>= 8)
        bytes[offset + i] = static_cast<char>(bits & 0xFF);
}

namespace {

// The eight bytes are gathered into an integer and copied by memcpy, so the stored bits become the
// double's bits unchanged.
double loadDouble(std::string_view bytes, std::size_t offset) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void storeDouble(std::string& bytes, std::size_t offset, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (std::size_t i = 0; i < 8; ++i, bits >>= 8)
        bytes[offset + i] = static_cast<char>(bits & 0xFF);
}

// Names are zero-padded; text stops at the first zero, or takes the whole width when no zero is
// found.
std::string zeroTerminated(std::string_view bytes) {
    return std::string(bytes.substr(0, bytes.find('\0')));
}

} // namespace

// Lets a caller read only the fixed part first and then learn how many bytes the whole header
// needs; 0 means too few bytes or an implausible field count, and readStoreHeader then reports
// which.
std::size_t announcedHeaderSize(std::string_view firstBytes) {
    if (firstBytes.size() < kDescriptorsOffset)
        return 0;
    const std::int32_t fieldCount = loadInt32(firstBytes, kFieldCountOffset);
    if (fieldCount < 1 || fieldCount > kMaxFieldCount)
        return 0;
    return kDescriptorsOffset + static_cast<std::size_t>(fieldCount) * kDescriptorSize;
}

HeaderReading readStoreHeader(std::string_view bytes) {
    HeaderReading reading;
    auto fail = [&](std::string error) {
        reading.error = std::move(error);
        return reading;
    };
    if (bytes.size() < kDescriptorsOffset)
        return fail("文件头不完整：文件只有 " + std::to_string(bytes.size()) + " 字节，文件头至少需要 " +
                    std::to_string(kDescriptorsOffset) + " 字节");
    // The magic is compared before any value, so a foreign file gets the plain not-ours reason and
    // not a complaint about some header field.
    if (bytes.substr(0, 4) != kStoreMagic)
        return fail("不是本程序的记录文件（开头不是“WEDB”）");
    StoreHeader& header = reading.header;
    header.version = static_cast<std::uint32_t>(loadInt32(bytes, kVersionOffset));
    // An equal or older version is accepted; only a newer one is refused.
    if (header.version > kStoreVersion)
        return fail("记录文件的格式版本 " + std::to_string(header.version) + " 比本程序能读的版本 " +
                    std::to_string(kStoreVersion) + " 新");
    header.stamp = loadDouble(bytes, kStampOffset);
    header.count = loadInt32(bytes, kCountOffset);
    header.nextNumber = loadInt32(bytes, kNextNumberOffset);
    header.recordLength = loadInt32(bytes, kRecordLengthOffset);
    // A length of 4 or less leaves no room for any field after the record number.
    if (header.recordLength <= 4 || header.recordLength > kMaxRecordLength)
        return fail("文件头中的记录长度 " + std::to_string(header.recordLength) + " 不合理");
    if (header.count < 0)
        return fail("文件头中的记录数 " + std::to_string(header.count) + " 是负数");
    if (header.nextNumber <= 0)
        return fail("文件头中的下一个记录号 " + std::to_string(header.nextNumber) + " 不是正数");
    const std::int32_t fieldCount = loadInt32(bytes, kFieldCountOffset);
    if (fieldCount < 1 || fieldCount > kMaxFieldCount)
        return fail("文件头中的字段数 " + std::to_string(fieldCount) + " 不合理");
    // Fixed part plus one descriptor per field; exactly these bytes are kept in header.bytes
    // below.
    const std::size_t size = kDescriptorsOffset + static_cast<std::size_t>(fieldCount) * kDescriptorSize;
    if (bytes.size() < size)
        return fail("文件头不完整：文件只有 " + std::to_string(bytes.size()) + " 字节，文件头需要 " +
                    std::to_string(size) + " 字节");
    // Starts at 4 so the first field cannot overlap the record number; after each field it holds
    // where that field ends.
    std::int32_t fieldsEnd = 4;
    for (std::int32_t i = 0; i < fieldCount; ++i) {
        const std::size_t at = kDescriptorsOffset + static_cast<std::size_t>(i) * kDescriptorSize;
        FieldDescriptor field;
        // Names are stored as zero-padded GBK text kFieldNameWidth bytes wide and converted to
        // UTF-8 here.
        field.name = gbkToUtf8(zeroTerminated(bytes.substr(at, kFieldNameWidth)));
        field.type = loadInt32(bytes, at + kFieldNameWidth);
        field.offset = loadInt32(bytes, at + kFieldNameWidth + 4);
        field.width = loadInt32(bytes, at + kFieldNameWidth + 8);
        const std::string which = "第 " + std::to_string(i + 1) + " 个字段";
        // Only the fixed-length text type is understood; any other type stops the read.
        if (field.type != kTextFieldType)
            return fail(which + "的类型 " + std::to_string(field.type) + " 不是本程序使用的定长文本");
        // The first four bytes of a record hold its number; fields must lie after them, inside it.
        if (field.width <= 0 || field.offset < 4 ||
            static_cast<std::int64_t>(field.offset) + field.width > header.recordLength)
            return fail(which + "的位置（偏移 " + std::to_string(field.offset) + "，宽度 " +
                        std::to_string(field.width) + "）超出了 " + std::to_string(header.recordLength) +
                        " 字节的记录");
        // The fields follow one another, so a write to one never reaches into the next.
        if (field.offset < fieldsEnd)
            return fail(which + "（偏移 " + std::to_string(field.offset) + "）与前一个字段重叠");
        // Example: a field at 4 of width 50, then one at 54 of width 510, leave fieldsEnd at 564,
        // so a third field must start at 564 or later.
        fieldsEnd = field.offset + field.width;
        header.fields.push_back(std::move(field));
    }
    // A record ends where its last field ends. A record length that disagrees with the fields
    // would read every record after the first from the wrong place.
    if (fieldsEnd != header.recordLength)
        return fail("文件头中的记录长度 " + std::to_string(header.recordLength) +
                    " 与字段布局不符（字段止于第 " + std::to_string(fieldsEnd) + " 字节）");
    // Only the checked header bytes are kept, even when the caller passed in more of the file.
    header.bytes.assign(bytes.substr(0, size));
    reading.ok = true;
    return reading;
}

std::string encodeStoreHeader(std::uint32_t version, double stamp, std::int32_t count,
                              std::int32_t nextNumber, std::int32_t recordLength,
                              const std::vector<FieldDescriptor>& fields) {
    // Starts all zeros, so the padding after each name and any unused byte stay zero.
    std::string bytes(kDescriptorsOffset + fields.size() * kDescriptorSize, '\0');
    bytes.replace(0, 4, kStoreMagic);
    storeInt32(bytes, kVersionOffset, static_cast<std::int32_t>(version));
    storeDouble(bytes, kStampOffset, stamp);
    storeInt32(bytes, kCountOffset, count);
    storeInt32(bytes, kNextNumberOffset, nextNumber);
    storeInt32(bytes, kRecordLengthOffset, recordLength);
    storeInt32(bytes, kFieldCountOffset, static_cast<std::int32_t>(fields.size()));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t at = kDescriptorsOffset + i * kDescriptorSize;
        // A name filling the whole width has no terminating zero; on reading, zeroTerminated then
        // takes the whole width.
        const std::string name = utf8ToGbk(fields[i].name).substr(0, kFieldNameWidth);
        bytes.replace(at, name.size(), name);
        storeInt32(bytes, at + kFieldNameWidth, fields[i].type);
        storeInt32(bytes, at + kFieldNameWidth + 4, fields[i].offset);
        storeInt32(bytes, at + kFieldNameWidth + 8, fields[i].width);
    }
    return bytes;
}

// Truncates to width bytes or pads with zeros up to it, so "ab" at width 4 becomes "ab" followed
// by two zero bytes.
std::string fitToWidth(std::string_view gbk, std::size_t width) {
    std::string bytes(gbk.substr(0, width));
    bytes.resize(width, '\0');
    return bytes;
}

std::string encodeRecord(std::int32_t recordLength, const std::vector<FieldDescriptor>& fields,
                         std::int32_t number, const std::vector<std::string>& gbkValues) {
    // Starts zero-filled, so a field without a value, and any gap between fields, stays zero.
    std::string bytes(static_cast<std::size_t>(recordLength), '\0');
    storeInt32(bytes, 0, number);
    // Values pair with fields by position; extra values are ignored, and fields without a value
    // stay zero.
    for (std::size_t i = 0; i < fields.size() && i < gbkValues.size(); ++i) {
        const auto width = static_cast<std::size_t>(fields[i].width);
        // Each field is overwritten in place with exactly its width, so the record keeps
        // recordLength bytes while the fields lie inside it.
        bytes.replace(static_cast<std::size_t>(fields[i].offset), width, fitToWidth(gbkValues[i], width));
    }
    return bytes;
}

} // namespace ql
