#pragma once
// The local record file: fixed-width GBK text fields, one shared current position and record
// numbers that never change and are never reused. Every change reaches the disk before the call
// that makes it returns; a failed change is reported and leaves the file as it was, and a change
// cut short by a crash leaves the file as it was or as changed, never in between.

#include "store/posix_file.h"
#include "store/store_format.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

enum class StoreAccess { ReadWrite, ReadOnly };

// What opening changed in a file whose header counts more records than it holds whole.
struct StoreRepair {
    std::string path;              // the record file, as opened
    std::string backupPath;        // the copy of the file as it was before the repair
    std::int32_t countBefore = 0;  // the record count the header held
    std::int32_t countAfter = 0;   // the whole records kept
    std::int64_t bytesDropped = 0; // the incomplete record cut off the end
};

// The message that tells the user about a repair: what was wrong, what was cut, where the copy is.
std::string repairNotice(const StoreRepair& repair);

class TableStore {
  public:
    // Evaluated with the record under test as the current record.
    using Condition = std::function<bool(const TableStore&)>;

    // Opens the file; the current record becomes the first one. Damage fails with the reason in
    // lastError and leaves the file untouched. For reading and writing, temporary files that an
    // interrupted change left beside it are removed, and the one repair is made: a file that
    // holds fewer whole records than its header counts is first copied to a backup, then cut to
    // its whole records, and repair() tells what was done. Read-only, such a file is refused.
    bool open(const std::string& path, StoreAccess access = StoreAccess::ReadWrite);
    bool isOpen() const { return m_fd.valid(); }
    bool isReadOnly() const { return m_access == StoreAccess::ReadOnly; }

    // The repair the last open made, if any, for the window to show (see repairNotice).
    const std::optional<StoreRepair>& repair() const { return m_repair; }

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

    // Replaces a field of the current record, cut or zero-padded to its width. The file is written
    // anew beside the old one and renamed into place, so a crash leaves the old value or the new.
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
    // Removes every record marked deleted. The current record stays current when it survives,
    // otherwise the next surviving record does.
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
    bool refuseChange() const;
    bool writeCounts(std::int32_t count, std::int32_t nextNumber, std::string& error);
    std::string checkRecordNumbers(std::int64_t records) const;
    bool repairShortCount(std::int64_t fileSize, std::int64_t wholeRecords);
    // Bytes put over one record of a rewritten file: its index in the new file, the offset
    // within the record.
    struct FieldPatch {
        std::int64_t index = -1;
        std::int32_t offset = 0;
        std::string bytes;
    };
    // Writes the file anew beside the old one with `header` and the old records at the indexes
    // `sources`, patched, and renames it into place. True once the new file is in place (and the
    // store reads it); `error` may still say the rename could not be made durable.
    bool rewrite(const std::string& header, const std::vector<std::int64_t>& sources, const FieldPatch& patch,
                 std::string& error);

    FileDescriptor m_fd;
    StoreAccess m_access = StoreAccess::ReadWrite;
    std::string m_path;     // as given, for messages
    std::string m_realPath; // where a rewritten file is renamed to
    StoreHeader m_header;
    std::int64_t m_position = 0; // index of the current record; m_header.count means after last
    std::optional<StoreRepair> m_repair;
    mutable std::string m_lastError;
};

} // namespace ql
