#pragma once
// Opening a record file and reading it through before the store uses it: the header checked
// against the layout, the records part against the header, the record numbers in order. And
// what tells two files apart, for a store that must notice when another process replaced its file.

#include "store/posix_file.h"
#include "store/store_format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ql {

enum class StoreAccess { ReadWrite, ReadOnly };

// Said after every kind of damage: what the user can do about it.
inline constexpr std::string_view kDamageAdvice =
    "。文件已损坏或不是本程序的记录文件；请从备份恢复，或将它移走后重新启动程序以建立默认设置";

// What reading an open record file found.
struct FileCheck {
    StoreHeader header;
    std::int64_t fileSize = 0;
    std::int64_t wholeRecords = 0; // whole records after the header
    std::string failure;           // why the file cannot be used, after its name; empty when it can
};

// Reads the open file through. A file with fewer whole records than its header counts passes:
// whether to repair it or refuse it is the caller's choice.
FileCheck checkRecordFile(int fd);

// The record file at `path` opened into `file` (without blocking on a FIFO, refused unless a
// plain file) and read through.
FileCheck openAndCheck(const std::string& path, StoreAccess access, FileDescriptor& file);

// The reason, after the file name, of a file holding fewer whole records than its header counts.
std::string incompleteFile(std::int32_t count, std::int64_t wholeRecords);

// -1 when the size cannot be had.
std::int64_t fileSizeOf(int fd);

// The file a descriptor or a path names, to tell whether the path still leads to the open file.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> identityOf(int fd);
std::optional<FileIdentity> identityOf(const std::string& path);

} // namespace ql
