#pragma once
// The physical layout of the record file: a header with the field descriptors, then records of
// a fixed length, each a signed 32-bit record number followed by fixed-width GBK text fields.
// All integers are little-endian.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

inline constexpr std::string_view kStoreMagic = "WEDB";
inline constexpr std::uint32_t kStoreVersion = 0x00010000;
inline constexpr std::int32_t kTextFieldType = 10;

inline constexpr std::size_t kVersionOffset = 4;
inline constexpr std::size_t kStampOffset = 8;
inline constexpr std::size_t kCountOffset = 16;
inline constexpr std::size_t kNextNumberOffset = 20;
inline constexpr std::size_t kRecordLengthOffset = 24;
inline constexpr std::size_t kFieldCountOffset = 112;
inline constexpr std::size_t kDescriptorsOffset = 116;
inline constexpr std::size_t kDescriptorSize = 72;
inline constexpr std::size_t kFieldNameWidth = 20;

// Limits far above anything the program writes; a header beyond them is damage, and they keep
// a damaged header from making the store allocate or address absurd amounts.
inline constexpr std::int32_t kMaxFieldCount = 64;
inline constexpr std::int32_t kMaxRecordLength = 1 << 20;

struct FieldDescriptor {
    std::string name; // UTF-8
    std::int32_t type = kTextFieldType;
    std::int32_t offset = 0; // within the record
    std::int32_t width = 0;
};

struct StoreHeader {
    std::uint32_t version = kStoreVersion;
    double stamp = 0;
    std::int32_t count = 0;
    std::int32_t nextNumber = 1;
    std::int32_t recordLength = 0;
    std::vector<FieldDescriptor> fields;
    std::string bytes; // the header exactly as stored, reserved bytes included

    std::size_t size() const { return bytes.size(); }
};

std::int32_t loadInt32(std::string_view bytes, std::size_t offset);
void storeInt32(std::string& bytes, std::size_t offset, std::int32_t value);

// The header size announced by the first bytes of a file, or 0 when they are too short or the
// field count is out of range. Lets the reader fetch exactly the bytes readStoreHeader needs.
std::size_t announcedHeaderSize(std::string_view firstBytes);

// Checks the header bytes against the layout. On failure `error` says what is wrong, in words
// a person can act on (without the file name, which the caller adds).
struct HeaderReading {
    bool ok = false;
    StoreHeader header;
    std::string error;
};
HeaderReading readStoreHeader(std::string_view bytes);

// A fresh header for the given fields, record length and counts; reserved bytes zero.
std::string encodeStoreHeader(std::uint32_t version, double stamp, std::int32_t count,
                              std::int32_t nextNumber, std::int32_t recordLength,
                              const std::vector<FieldDescriptor>& fields);

// One record: the number, then each value cut or zero-padded to its field's width. Values are
// GBK bytes; fields without a value stay empty.
std::string encodeRecord(std::int32_t recordLength, const std::vector<FieldDescriptor>& fields,
                         std::int32_t number, const std::vector<std::string>& gbkValues);

// A value as a field of the given width holds it: cut to the width, or padded with zero bytes.
std::string fitToWidth(std::string_view gbk, std::size_t width);

} // namespace ql
