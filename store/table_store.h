#pragma once
// The local record file: fixed-width GBK text fields, one shared current position and record
// numbers that never change and are never reused. Every change reaches the disk before the call
// that makes it returns; a failed change is reported and leaves the file as it was, and a change
// cut short by a crash leaves the file as it was or as changed, never in between.
//
// Several processes may share the file. Each change holds the file's lock from the reading it
// builds on to its last write, and works on the file as it is at that moment: a file that another
// process replaced is opened anew, and the record count is read again. Readers always see whole
// changes, and a scan that starts (goToFirst, goToBookmark) sees the changes made before it.

#include "store/posix_file.h"
#include "store/record_file_check.h"
#include "store/store_format.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

// How long a change waits while another process changes the same file before it gives up.
inline constexpr std::chrono::milliseconds kStoreLockWait{5000};

// One field of the current record and the GBK bytes it is to hold.
struct FieldBytes {
    int field = 0;
    std::string gbk;
};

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

    // The file's change lock while it lives (see lockForChange); false when it was not taken.
    class ChangeLock {
      public:
        ChangeLock() = default;
        ChangeLock(ChangeLock&& other) noexcept : m_store(other.m_store) { other.m_store = nullptr; }
        ChangeLock& operator=(ChangeLock&&) = delete;
        ~ChangeLock();
        explicit operator bool() const { return m_store != nullptr; }

      private:
        friend class TableStore;
        explicit ChangeLock(TableStore* store) : m_store(store) {}
        TableStore* m_store = nullptr;
    };

    TableStore() = default;
    TableStore(const TableStore&) = delete;
    TableStore& operator=(const TableStore&) = delete;

    // Opens the file; the current record becomes the first one. Damage fails with the reason in
    // lastError and leaves the file untouched. For reading and writing, temporary files that an
    // interrupted change left beside it are removed, and the one repair is made: a file that
    // holds fewer whole records than its header counts is first copied to a backup, then cut to
    // its whole records, and repair() tells what was done. Read-only, such a file is refused.
    bool open(const std::string& path, StoreAccess access = StoreAccess::ReadWrite);
    bool isOpen() const { return m_fd.valid(); }
    bool isReadOnly() const { return m_access == StoreAccess::ReadOnly; }

    // Takes the file's change lock for a change made of several calls (a look-up and the change
    // it decides, say): no other process changes the file until the lock goes, and the store
    // works on the file as it is now. Every change below takes the lock itself when its caller
    // holds none. A lock that another process holds is waited for up to lockWait(); false (with
    // the reason in lastError) when it stays taken or the store is read-only.
    [[nodiscard]] ChangeLock lockForChange();
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }
    std::chrono::milliseconds lockWait() const { return m_lockWait; }

    // The repair the last open made, if any, for the window to show (see repairNotice).
    const std::optional<StoreRepair>& repair() const { return m_repair; }

    // Why the last failing operation failed, naming the file.
    const std::string& lastError() const { return m_lastError; }

    // Takes in what other processes changed since the last look, as goToBookmark does.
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
    // Several fields of the current record in one replacement of the file: all or none.
    bool writeFields(const std::vector<FieldBytes>& fields);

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
    // Marks the records with these numbers deleted and removes every record marked deleted, in
    // one replacement of the file: when it fails, no record is marked or removed. Numbers that no
    // record has are passed over. The position moves as with purgeDeleted.
    bool deleteRecords(const std::vector<std::int64_t>& numbers);

    const StoreHeader& header() const { return m_header; }
    std::int32_t recordCount() const { return m_header.count; }
    int fieldCount() const { return static_cast<int>(m_header.fields.size()); }
    const std::string& path() const { return m_path; }

  private:
    bool fail(std::string what) const;
    std::int64_t recordOffset(std::int64_t index) const;
    std::optional<std::int32_t> storedNumber(std::int64_t index) const;
    std::optional<std::int64_t> indexOfNumber(std::int64_t number) const;
    const FieldDescriptor* currentField(int field) const;
    bool refuseChange() const;
    bool writeCounts(std::int32_t count, std::int32_t nextNumber, std::string& error);
    bool repairShortCount(std::int64_t fileSize, std::int64_t wholeRecords);

    // Taking in what other processes did: the lock of a change, a look before a scan, the file
    // now at the path in place of the one this store has open, the header read again.
    bool takeChangeLock(bool wholeRecordsRequired = true);
    void releaseChangeLock();
    void takeInOutsideChanges();
    bool switchToFileAtPath();
    bool rereadHeader(bool wholeRecordsRequired);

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
    bool rewrite(const std::string& header, const std::vector<std::int64_t>& sources,
                 const std::vector<FieldPatch>& patches, std::string& error);

    FileDescriptor m_fd;
    StoreAccess m_access = StoreAccess::ReadWrite;
    std::string m_path;     // as given, for messages
    std::string m_realPath; // where a rewritten file is renamed to
    StoreHeader m_header;
    std::int64_t m_position = 0; // index of the current record; m_header.count means after last
    std::optional<StoreRepair> m_repair;
    mutable std::string m_lastError;
    std::chrono::milliseconds m_lockWait = kStoreLockWait;
    int m_lockDepth = 0;     // ChangeLocks alive
    bool m_lockHeld = false; // the file system keeps locks and this store holds one on m_fd
};

} // namespace ql
