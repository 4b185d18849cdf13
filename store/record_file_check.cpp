#include "store/record_file_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ql {

namespace {

// Opens the record file at `path`; an invalid descriptor with the reason (after the file name)
// in `what` when it cannot be opened or is not a plain file.
FileDescriptor openRecordFile(const std::string& path, StoreAccess access, std::string& what) {
    // O_NONBLOCK keeps a FIFO in place of the file from blocking the open; it is refused below.
    const int mode = access == StoreAccess::ReadOnly ? O_RDONLY : O_RDWR;
    int fd;
    do
        fd = ::open(path.c_str(), mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            what = "不存在";
        else if (error == EISDIR)
            what = "是一个文件夹，不是记录文件";
        else
            what = (access == StoreAccess::ReadOnly ? "无法打开：" : "无法以读写方式打开：") +
                   systemReason(error);
        return {};
    }
    FileDescriptor file(fd);
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        what = "无法读取文件信息：" + systemReason(errno);
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        what = "不是普通文件，不能作为记录文件";
        return {};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return file;
}

// Numbers are given in rising order, never 0, and always below the next one to give; records
// read from the wrong place break this at once. Read in batches of whole records.
std::string checkRecordNumbers(int fd, const StoreHeader& header, std::int64_t records) {
    const std::int64_t batchRecords = std::max<std::int64_t>(1, (1 << 18) / header.recordLength);
    std::string batch;
    std::string error;
    std::int64_t previous = 0;
    for (std::int64_t first = 0; first < records; first += batchRecords) {
        const std::int64_t count = std::min(batchRecords, records - first);
        if (!readAt(fd, batch, static_cast<std::size_t>(count * header.recordLength),
                    static_cast<std::int64_t>(header.size()) + first * header.recordLength, error))
            return error;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int32_t stored = loadInt32(batch, static_cast<std::size_t>(i * header.recordLength));
            const std::int64_t number = std::abs(static_cast<std::int64_t>(stored));
            if (number <= previous || number >= header.nextNumber)
                return "第 " + std::to_string(first + i + 1) + " 条记录的记录号 " + std::to_string(stored) +
                       " 不合理（应大于前一条的 " + std::to_string(previous) +
                       "，小于文件头中的下一个记录号 " + std::to_string(header.nextNumber) + "）";
            previous = number;
        }
    }
    return {};
}

} // namespace

std::int64_t fileSizeOf(int fd) {
    struct stat status;
    return ::fstat(fd, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}

FileCheck checkRecordFile(int fd) {
    FileCheck check;
    check.fileSize = fileSizeOf(fd);
    if (check.fileSize < 0) {
        check.failure = "无法读取文件信息：" + systemReason(errno);
        return check;
    }
    std::string bytes;
    const std::size_t fixedPart =
        std::min<std::size_t>(kDescriptorsOffset, static_cast<std::size_t>(check.fileSize));
    if (!readAt(fd, bytes, fixedPart, 0, check.failure))
        return check;
    if (const std::size_t announced = announcedHeaderSize(bytes); announced > bytes.size()) {
        const auto available = std::min<std::size_t>(announced, static_cast<std::size_t>(check.fileSize));
        if (!readAt(fd, bytes, available, 0, check.failure))
            return check;
    }
    const auto damaged = [&check](std::string reason) {
        check.failure = std::move(reason) + std::string(kDamageAdvice);
        return check;
    };
    HeaderReading reading = readStoreHeader(bytes);
    if (!reading.ok)
        return damaged(reading.error);
    check.header = std::move(reading.header);
    const StoreHeader& header = check.header;

    // The records part agrees with the header when it holds the counted records, plus at most
    // the one record an interrupted addRecord leaves uncounted at the end. More than that means
    // a count too low: the next record added would overwrite a record that is there.
    const std::int64_t recordBytes = check.fileSize - static_cast<std::int64_t>(header.size());
    check.wholeRecords = recordBytes / header.recordLength;
    if (recordBytes > (static_cast<std::int64_t>(header.count) + 1) * header.recordLength)
        return damaged("文件头之后有 " + std::to_string(recordBytes) + " 字节，比文件头记录的 " +
                       std::to_string(header.count) + " 条记录（每条 " + std::to_string(header.recordLength) +
                       " 字节）多出一条以上");
    if (std::string wrong =
            checkRecordNumbers(fd, header, std::min<std::int64_t>(header.count, check.wholeRecords));
        !wrong.empty())
        return damaged(std::move(wrong));
    return check;
}

FileCheck openAndCheck(const std::string& path, StoreAccess access, FileDescriptor& file) {
    FileCheck check;
    file = openRecordFile(path, access, check.failure);
    return file.valid() ? checkRecordFile(file.get()) : check;
}

std::string incompleteFile(std::int32_t count, std::int64_t wholeRecords) {
    return "不完整：文件头记录了 " + std::to_string(count) + " 条记录，但文件中只有 " +
           std::to_string(wholeRecords) + " 条完整记录";
}

std::optional<FileIdentity> identityOf(int fd) {
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

} // namespace ql
