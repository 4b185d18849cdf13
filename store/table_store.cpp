#include "store/table_store.h"

#include "base/gbk.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ql {
namespace {

// A file growing past the process's size limit raises SIGXFSZ, whose default action ends the
// process; ignored, the write fails with EFBIG and is reported like any other failed write.
void ignoreFileSizeSignal() {
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
}

std::int64_t fileSizeOf(int fd) {
    struct stat status;
    return ::fstat(fd, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}

} // namespace

bool TableStore::fail(std::string what) const {
    m_lastError = "记录文件“" + m_path + "”" + what;
    return false;
}

std::int64_t TableStore::recordOffset(std::int64_t index) const {
    return static_cast<std::int64_t>(m_header.size()) + index * m_header.recordLength;
}

bool TableStore::open(const std::string& path) {
    m_fd.reset();
    m_header = {};
    m_position = 0;
    m_path = path;
    m_realPath = path;
    ignoreFileSizeSignal();

    // O_NONBLOCK keeps a FIFO in place of the file from blocking the open; it is refused below.
    int fd;
    do
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return fail("不存在");
        if (error == EISDIR)
            return fail("是一个文件夹，不是记录文件");
        return fail("无法以读写方式打开：" + systemReason(error));
    }
    FileDescriptor file(fd);
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return fail("无法读取文件信息：" + systemReason(errno));
    if (!S_ISREG(status.st_mode))
        return fail("不是普通文件，不能作为记录文件");
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const auto fileSize = static_cast<std::int64_t>(status.st_size);

    std::string bytes;
    std::string error;
    const std::size_t fixedPart =
        std::min<std::size_t>(kDescriptorsOffset, static_cast<std::size_t>(fileSize));
    if (!readAt(fd, bytes, fixedPart, 0, error))
        return fail(error);
    if (const std::size_t announced = announcedHeaderSize(bytes); announced > bytes.size()) {
        const auto available = std::min<std::size_t>(announced, static_cast<std::size_t>(fileSize));
        if (!readAt(fd, bytes, available, 0, error))
            return fail(error);
    }
    HeaderReading reading = readStoreHeader(bytes);
    if (!reading.ok)
        return fail(
            reading.error +
            "。文件已损坏或不是本程序的记录文件；请从备份恢复，或将它移走后重新启动程序以建立默认设置");
    m_header = std::move(reading.header);
    m_fd = std::move(file);
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        m_realPath = resolved;
        std::free(resolved);
    }
    const std::int64_t wholeRecords =
        (fileSize - static_cast<std::int64_t>(m_header.size())) / m_header.recordLength;
    if (m_header.count > wholeRecords && !repairShortCount(fileSize)) {
        m_fd.reset();
        m_header = {};
        return false;
    }
    return true;
}

bool TableStore::repairShortCount(std::int64_t fileSize) {
    const std::int64_t wholeRecords =
        (fileSize - static_cast<std::int64_t>(m_header.size())) / m_header.recordLength;
    const auto count = static_cast<std::int32_t>(wholeRecords);
    // The lowered count is made durable before the cut, so a crash in between leaves a file
    // whose count matches its whole records and whose trailing bytes are ignored.
    std::string error;
    std::string countBytes(4, '\0');
    storeInt32(countBytes, 0, count);
    if (!writeAt(m_fd.get(), countBytes, kCountOffset, error) || !syncData(m_fd.get(), error))
        return fail("的记录数需要修正，但" + error);
    while (::ftruncate(m_fd.get(), recordOffset(count)) != 0) {
        if (errno != EINTR)
            return fail("无法截去不完整的记录：" + systemReason(errno));
    }
    if (!syncData(m_fd.get(), error))
        return fail(error);
    m_header.count = count;
    storeInt32(m_header.bytes, kCountOffset, count);
    return true;
}

void TableStore::goToFirst() {
    m_position = 0;
}

void TableStore::goToLast() {
    m_position = m_header.count > 0 ? m_header.count - 1 : 0;
}

void TableStore::skip() {
    if (m_position < m_header.count)
        ++m_position;
}

bool TableStore::isAfterLast() const {
    return m_position >= m_header.count;
}

bool TableStore::find(const Condition& condition) {
    const std::int64_t start = m_position;
    for (std::int64_t index = start; index < m_header.count; ++index) {
        m_position = index;
        if (condition(*this))
            return true;
    }
    m_position = start;
    return false;
}

const FieldDescriptor* TableStore::currentField(int field) const {
    if (!isOpen()) {
        m_lastError = "记录文件没有打开";
        return nullptr;
    }
    if (field < 1 || field > fieldCount()) {
        fail("没有第 " + std::to_string(field) + " 个字段");
        return nullptr;
    }
    if (isAfterLast()) {
        fail("没有当前记录");
        return nullptr;
    }
    return &m_header.fields[static_cast<std::size_t>(field - 1)];
}

std::optional<std::string> TableStore::readBytes(int field) const {
    const FieldDescriptor* descriptor = currentField(field);
    if (!descriptor)
        return std::nullopt;
    std::string bytes;
    std::string error;
    if (!readAt(m_fd.get(), bytes, static_cast<std::size_t>(descriptor->width),
                recordOffset(m_position) + descriptor->offset, error)) {
        fail(error);
        return std::nullopt;
    }
    bytes.resize(bytes.find('\0') == std::string::npos ? bytes.size() : bytes.find('\0'));
    return bytes;
}

std::string TableStore::read(int field) const {
    const std::optional<std::string> bytes = readBytes(field);
    return bytes ? gbkToUtf8(*bytes) : std::string();
}

bool TableStore::write(int field, std::string_view text) {
    return writeBytes(field, utf8ToGbk(text));
}

bool TableStore::writeBytes(int field, std::string_view gbk) {
    const FieldDescriptor* descriptor = currentField(field);
    if (!descriptor)
        return false;
    const auto width = static_cast<std::size_t>(descriptor->width);
    const std::int64_t at = recordOffset(m_position) + descriptor->offset;
    std::string previous;
    std::string error;
    if (!readAt(m_fd.get(), previous, width, at, error))
        return fail(error);
    if (!writeAt(m_fd.get(), fitToWidth(gbk, width), at, error) || !syncData(m_fd.get(), error)) {
        // Put the old value back so a refused write leaves the field as it was.
        std::string ignored;
        if (writeAt(m_fd.get(), previous, at, ignored))
            syncData(m_fd.get(), ignored);
        return fail(error);
    }
    return true;
}

bool TableStore::writeCounts(std::int32_t count, std::int32_t nextNumber, std::string& error) {
    std::string bytes(8, '\0');
    storeInt32(bytes, 0, count);
    storeInt32(bytes, 4, nextNumber);
    return writeAt(m_fd.get(), bytes, kCountOffset, error) && syncData(m_fd.get(), error);
}

bool TableStore::addRecord(const std::vector<std::string>& values) {
    if (!isOpen()) {
        m_lastError = "记录文件没有打开";
        return false;
    }
    if (m_header.count == INT32_MAX || m_header.nextNumber == INT32_MAX)
        return fail("已经没有可用的记录号，不能再添加记录");
    std::vector<std::string> gbkValues;
    for (const std::string& value : values)
        gbkValues.push_back(utf8ToGbk(value));
    const std::int32_t number = m_header.nextNumber;
    const std::string record = encodeRecord(m_header.recordLength, m_header.fields, number, gbkValues);
    const std::int64_t oldSize = fileSizeOf(m_fd.get());
    if (oldSize < 0)
        return fail("无法读取文件信息：" + systemReason(errno));

    // The record is on disk before the header counts it: a crash in between leaves trailing
    // bytes that opening ignores, never a count that points past the end of the file.
    std::string error;
    if (!writeAt(m_fd.get(), record, recordOffset(m_header.count), error) || !syncData(m_fd.get(), error) ||
        !writeCounts(m_header.count + 1, number + 1, error)) {
        // Back to the file as it was: the old counts and the old length.
        std::string ignored;
        writeCounts(m_header.count, m_header.nextNumber, ignored);
        while (::ftruncate(m_fd.get(), oldSize) != 0 && errno == EINTR) {
        }
        syncData(m_fd.get(), ignored);
        return fail(error);
    }
    m_header.count += 1;
    m_header.nextNumber = number + 1;
    storeInt32(m_header.bytes, kCountOffset, m_header.count);
    storeInt32(m_header.bytes, kNextNumberOffset, m_header.nextNumber);
    return true;
}

std::optional<std::int32_t> TableStore::storedNumber(std::int64_t index) const {
    std::string bytes;
    std::string error;
    if (!readAt(m_fd.get(), bytes, 4, recordOffset(index), error)) {
        fail(error);
        return std::nullopt;
    }
    return loadInt32(bytes, 0);
}

std::int64_t TableStore::bookmark() const {
    if (!isOpen() || isAfterLast())
        return 0;
    const std::optional<std::int32_t> number = storedNumber(m_position);
    return number ? std::abs(static_cast<std::int64_t>(*number)) : 0;
}

bool TableStore::isDeleted() const {
    if (!isOpen() || isAfterLast())
        return false;
    const std::optional<std::int32_t> number = storedNumber(m_position);
    return number && *number < 0;
}

bool TableStore::goToBookmark(std::int64_t number) {
    if (!isOpen() || number <= 0)
        return false;
    std::int64_t low = 0;
    std::int64_t high = m_header.count;
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        const std::optional<std::int32_t> stored = storedNumber(middle);
        if (!stored)
            return false;
        const std::int64_t value = std::abs(static_cast<std::int64_t>(*stored));
        if (value == number) {
            m_position = middle;
            return true;
        }
        if (value < number)
            low = middle + 1;
        else
            high = middle;
    }
    return false;
}

bool TableStore::markDeleted() {
    if (!isOpen()) {
        m_lastError = "记录文件没有打开";
        return false;
    }
    if (isAfterLast())
        return fail("没有当前记录");
    const std::optional<std::int32_t> number = storedNumber(m_position);
    if (!number)
        return false;
    if (*number < 0)
        return true;
    if (*number == 0)
        return fail("的第 " + std::to_string(m_position + 1) + " 条记录没有记录号，无法标记删除");
    std::string bytes(4, '\0');
    storeInt32(bytes, 0, -*number);
    std::string error;
    if (!writeAt(m_fd.get(), bytes, recordOffset(m_position), error) || !syncData(m_fd.get(), error))
        return fail(error);
    return true;
}

bool TableStore::purgeDeleted() {
    if (!isOpen()) {
        m_lastError = "记录文件没有打开";
        return false;
    }
    std::vector<std::int64_t> survivors;
    std::int64_t survivorsBeforePosition = 0;
    for (std::int64_t index = 0; index < m_header.count; ++index) {
        const std::optional<std::int32_t> number = storedNumber(index);
        if (!number)
            return false;
        if (*number >= 0) {
            survivors.push_back(index);
            if (index < m_position)
                ++survivorsBeforePosition;
        }
    }
    if (survivors.size() == static_cast<std::size_t>(m_header.count))
        return true;

    struct stat status;
    if (::fstat(m_fd.get(), &status) != 0)
        return fail("无法读取文件信息：" + systemReason(errno));
    std::string temporary = m_realPath + ".purge-XXXXXX";
    FileDescriptor fresh(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fresh.valid())
        return fail("无法在同一文件夹中建立临时文件：" + systemReason(errno));

    // The new file is complete and on disk before one rename puts it in place: a crash at any
    // moment leaves either the old file or the new one, whole.
    const auto count = static_cast<std::int32_t>(survivors.size());
    std::string header = m_header.bytes;
    storeInt32(header, kCountOffset, count);
    std::string error;
    bool written = ::fchmod(fresh.get(), status.st_mode & 07777) == 0 || (error = systemReason(errno), false);
    written = written && writeAt(fresh.get(), header, 0, error);
    std::string record;
    for (std::size_t i = 0; written && i < survivors.size(); ++i)
        written = readAt(m_fd.get(), record, static_cast<std::size_t>(m_header.recordLength),
                         recordOffset(survivors[i]), error) &&
                  writeAt(fresh.get(), record,
                          static_cast<std::int64_t>(header.size()) +
                              static_cast<std::int64_t>(i) * m_header.recordLength,
                          error);
    written = written && syncAll(fresh.get(), error);
    if (written && ::rename(temporary.c_str(), m_realPath.c_str()) != 0) {
        error = "无法替换旧文件：" + systemReason(errno);
        written = false;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return fail(error);
    }
    m_fd = std::move(fresh);
    m_header.count = count;
    m_header.bytes = std::move(header);
    m_position = survivorsBeforePosition;
    if (!syncDirectory(directoryOf(m_realPath), error))
        return fail(error);
    return true;
}

} // namespace ql
