#pragma once
// The local record file: fixed-width GBK text fields, one shared current position and record
// numbers that never change and are never reused. Every change reaches the disk before the call
// that makes it returns; a failed change is reported and leaves the file as it was.

#include "store/posix_file.h"
#include "store/store_format.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

class TableStore {
  public:
    // Evaluated with the record under test as the current record.
    using Condition = std::function<bool(const TableStore&)>;

    // Opens the file for reading and writing; the current record becomes the first one. A file
    // that holds fewer whole records than its header counts is cut to the whole records (the
    // only repair); any other damage fails without touching the file.
    bool open(const std::string& path);
    bool isOpen() const { return m_fd.valid(); }

    // Why the last failing operation failed, naming the file.
    const std::string& lastError() const { return m_lastError; }

    void goToFirst();
    void goToLast();
    void skip();
    bool isAfterLast() const;

    // From the current record onwards, the first record meeting the condition becomes current;
    // when none does the position is left as it was and the result is false.
    bool find(const Condition& condition);

    // A field (1-based) of the current record, up to its first zero byte, as UTF-8; empty when
    // there is no current record, the position is out of range or the file cannot be read.
    std::string read(int field) const;
    // The same field as the GBK bytes it holds; nullopt on failure.
    std::optional<std::string> readBytes(int field) const;

    // Replaces a field of the current record, cut or zero-padded to its width.
    bool write(int field, std::string_view text);
    bool writeBytes(int field, std::string_view gbk);

    // Appends a record with the next record number; values fill fields 1, 2, ... in order.
    bool addRecord(const std::vector<std::string>& values);

    // The record number of the current record (0 when after last).
    std::int64_t bookmark() const;
    // Makes the record with that number current; false (position unchanged) when there is none.
    bool goToBookmark(std::int64_t number);

    bool markDeleted();
    bool isDeleted() const;
    // Removes every record marked deleted by writing the file anew beside the old one and
    // renaming it into place. The current record stays current when it survives, otherwise the
    // next surviving record does.
    bool purgeDeleted();

    const StoreHeader& header() const { return m_header; }
    std::int32_t recordCount() const { return m_header.count; }
    int fieldCount() const { return static_cast<int>(m_header.fields.size()); }
    const std::string& path() const { return m_path; }

  private:
    bool fail(std::string what) const;
    std::int64_t recordOffset(std::int64_t index) const;
    std::optional<std::int32_t> storedNumber(std::int64_t index) const;
    const FieldDescriptor* currentField(int field) const;
    bool writeCounts(std::int32_t count, std::int32_t nextNumber, std::string& error);
    bool repairShortCount(std::int64_t fileSize);

    FileDescriptor m_fd;
    std::string m_path;     // as given, for messages
    std::string m_realPath; // where purgeDeleted renames the new file to
    StoreHeader m_header;
    std::int64_t m_position = 0; // index of the current record; m_header.count means after last
    mutable std::string m_lastError;
};

} // namespace ql
