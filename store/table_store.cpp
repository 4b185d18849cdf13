#include "store/table_store.h"

#include "base/gbk.h"
#include "store/file_lock.h"
#include "store/file_replace.h"
#include "store/record_file_check.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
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

// The indexes 0 .. count - 1: a file rewritten with its records as they are.
std::vector<std::int64_t> firstRecords(std::int64_t count) {
    std::vector<std::int64_t> indexes(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < indexes.size(); ++i)
        indexes[i] = static_cast<std::int64_t>(i);
    return indexes;
}

} // namespace

bool TableStore::fail(std::string what) const {
    m_lastError = "记录文件“" + m_path + "”" + what;
    return false;
}

std::int64_t TableStore::recordOffset(std::int64_t index) const {
    return static_cast<std::int64_t>(m_header.size()) + index * m_header.recordLength;
}

std::string repairNotice(const StoreRepair& repair) {
    return "记录文件“" + repair.path + "”不完整，已修复：文件头记录了 " + std::to_string(repair.countBefore) +
           " 条记录，但文件中只有 " + std::to_string(repair.countAfter) + " 条完整记录，末尾不完整的 " +
           std::to_string(repair.bytesDropped) + " 字节已去掉。修复前的文件已备份为“" + repair.backupPath +
           "”。";
}

bool TableStore::open(const std::string& path, StoreAccess access) {
    m_fd.reset();
    m_header = {};
    m_position = 0;
    m_repair.reset();
    m_access = access;
    m_path = path;
    m_realPath = path;
    m_lockDepth = 0;
    m_lockHeld = false;
    ignoreFileSizeSignal();

    FileDescriptor file;
    FileCheck check = openAndCheck(path, access, file);
    if (!check.failure.empty())
        return fail(check.failure);
    if (access == StoreAccess::ReadOnly && check.header.count > check.wholeRecords)
        return fail(incompleteFile(check.header.count, check.wholeRecords) +
                    "。只读打开时不作修复；程序以读写方式打开它时会先备份再修复");
    m_header = std::move(check.header);
    m_fd = std::move(file);
    if (access == StoreAccess::ReadOnly)
        return true;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        m_realPath = resolved;
        std::free(resolved);
    }
    // Leftovers and the repair are only touched under the lock: another process's change in
    // progress has its temporary file beside the record file too.
    const bool ready = [this] {
        // A file that needs the repair is taken as it is here; a change refuses one.
        if (!takeChangeLock(false))
            return false;
        ++m_lockDepth;
        const ChangeLock lock(this);
        removeLeftoverTemporaries(m_realPath);
        const FileCheck now = checkRecordFile(m_fd.get());
        if (!now.failure.empty())
            return fail(now.failure);
        return m_header.count <= now.wholeRecords || repairShortCount(now.fileSize, now.wholeRecords);
    }();
    if (!ready) {
        m_fd.reset();
        m_header = {};
        return false;
    }
    m_position = 0;
    return true;
}

TableStore::ChangeLock::~ChangeLock() {
    if (m_store)
        m_store->releaseChangeLock();
}

TableStore::ChangeLock TableStore::lockForChange() {
    if (refuseChange())
        return {};
    if (m_lockDepth == 0 && !takeChangeLock())
        return {};
    ++m_lockDepth;
    return ChangeLock(this);
}

void TableStore::releaseChangeLock() {
    if (--m_lockDepth > 0)
        return;
    if (m_lockHeld)
        unlockFile(m_fd.get());
    m_lockHeld = false;
}

bool TableStore::takeChangeLock(bool wholeRecordsRequired) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + m_lockWait;
    const auto unlock = [this] {
        if (m_lockHeld)
            unlockFile(m_fd.get());
        m_lockHeld = false;
    };
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        std::string error;
        const LockOutcome outcome =
            lockFile(m_fd.get(), LockKind::Exclusive, std::max(left, std::chrono::milliseconds(0)), error);
        if (outcome == LockOutcome::TimedOut) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(m_lockWait.count()) / 1000.0);
            return fail(std::string("正被另一个程序修改，等待 ") + seconds +
                        " 秒后仍未轮到本程序；这次修改没有进行，请稍后再试");
        }
        if (outcome == LockOutcome::Failed)
            return fail(error);
        m_lockHeld = outcome == LockOutcome::Locked;
        const std::optional<FileIdentity> atPath = identityOf(m_realPath);
        if (atPath && atPath == identityOf(m_fd.get())) {
            if (rereadHeader(wholeRecordsRequired))
                return true;
            unlock();
            return false;
        }
        // Another process replaced the file since this store opened it: its lock guards the new
        // one, and a change to the old one would be lost.
        unlock();
        if (!atPath)
            return fail("已被移走或删除，不能再修改");
        if (!switchToFileAtPath())
            return false;
    }
}

bool TableStore::switchToFileAtPath() {
    FileDescriptor file;
    FileCheck check = openAndCheck(m_realPath, m_access, file);
    if (!check.failure.empty())
        return fail(check.failure);
    // No lock is held on the new file here, and its size is read before its header: a record
    // another process appends meanwhile can be counted and not yet measured. That is no damage;
    // a change checks the counted records again under the lock.
    // The current record stays current by its number: indexes change with the other's change.
    const std::int64_t current = isAfterLast() ? 0 : bookmark();
    m_fd = std::move(file);
    m_header = std::move(check.header);
    m_position = m_header.count;
    if (current > 0)
        m_position = indexOfNumber(current).value_or(m_header.count);
    return true;
}

bool TableStore::rereadHeader(bool wholeRecordsRequired) {
    std::string bytes;
    std::string error;
    if (!readAt(m_fd.get(), bytes, m_header.size(), 0, error))
        return fail(error);
    HeaderReading reading = readStoreHeader(bytes);
    if (!reading.ok)
        return fail(reading.error + std::string(kDamageAdvice));
    if (reading.header.size() != m_header.size() || reading.header.recordLength != m_header.recordLength)
        return fail("的字段布局被另一个程序改变了" + std::string(kDamageAdvice));
    const std::int64_t fileSize = fileSizeOf(m_fd.get());
    if (wholeRecordsRequired && fileSize < recordOffset(reading.header.count))
        return fail(
            incompleteFile(reading.header.count, (fileSize - recordOffset(0)) / m_header.recordLength));
    m_header = std::move(reading.header);
    m_position = std::min<std::int64_t>(m_position, m_header.count);
    return true;
}

void TableStore::takeInOutsideChanges() {
    if (!isOpen() || m_lockDepth > 0)
        return;
    // Only a look, never a wait: a change another process is making right now is taken in at
    // the next look. The look leaves lastError as it was.
    std::string error;
    const LockOutcome outcome = tryLockFile(m_fd.get(), LockKind::Shared, error);
    if (outcome != LockOutcome::Locked && outcome != LockOutcome::Unsupported)
        return;
    const std::string keptError = m_lastError;
    const std::optional<FileIdentity> atPath = identityOf(m_realPath);
    const bool replaced = atPath && atPath != identityOf(m_fd.get());
    if (!replaced)
        rereadHeader(true);
    if (outcome == LockOutcome::Locked)
        unlockFile(m_fd.get());
    if (replaced)
        switchToFileAtPath();
    m_lastError = keptError;
}

bool TableStore::repairShortCount(std::int64_t fileSize, std::int64_t wholeRecords) {
    // The file as it was is kept whole under a new name before anything changes, and the
    // repaired file replaces it in one rename: a crash leaves the old file, or the repaired one
    // beside the copy.
    std::string backupError;
    const std::string backup = backUpBeside(m_fd.get(), m_realPath, backupError);
    if (backup.empty())
        return fail("需要修复，但无法先备份原文件：" + backupError);
    StoreRepair repair;
    repair.path = m_path;
    repair.backupPath = backup;
    repair.countBefore = m_header.count;
    repair.countAfter = static_cast<std::int32_t>(wholeRecords);
    repair.bytesDropped = fileSize - recordOffset(wholeRecords);

    std::string header = m_header.bytes;
    storeInt32(header, kCountOffset, repair.countAfter);
    std::string error;
    if (!rewrite(header, firstRecords(wholeRecords), {}, error))
        return fail("需要修复，但修复失败（原文件未改动，备份为“" + backup + "”）：" + error);
    m_header.count = repair.countAfter;
    m_header.bytes = std::move(header);
    m_repair = std::move(repair);
    return error.empty() ? true : fail(error);
}

bool TableStore::rewrite(const std::string& header, const std::vector<std::int64_t>& sources,
                         const std::vector<FieldPatch>& patches, std::string& error) {
    struct stat status;
    if (::fstat(m_fd.get(), &status) != 0) {
        error = "无法读取文件信息：" + systemReason(errno);
        return false;
    }
    TemporaryFile fresh;
    if (!fresh.create(m_realPath, status.st_mode, error))
        return false;
    // The new file is locked before it takes the path: a process that opens it from then on
    // waits until this change is over.
    if (m_lockHeld && tryLockFile(fresh.fd(), LockKind::Exclusive, error) != LockOutcome::Locked) {
        if (error.empty())
            error = "无法锁定新写的文件";
        return false;
    }
    if (!writeAt(fresh.fd(), header, 0, error))
        return false;
    // Records go out in batches, so a large file never has to fit in memory at once.
    constexpr std::size_t kBatch = 1 << 18;
    std::string batch;
    std::int64_t batchStart = static_cast<std::int64_t>(header.size());
    std::string record;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!readAt(m_fd.get(), record, static_cast<std::size_t>(m_header.recordLength),
                    recordOffset(sources[i]), error))
            return false;
        for (const FieldPatch& patch : patches)
            if (static_cast<std::int64_t>(i) == patch.index)
                record.replace(static_cast<std::size_t>(patch.offset), patch.bytes.size(), patch.bytes);
        batch += record;
        if (batch.size() >= kBatch || i + 1 == sources.size()) {
            if (!writeAt(fresh.fd(), batch, batchStart, error))
                return false;
            batchStart += static_cast<std::int64_t>(batch.size());
            batch.clear();
        }
    }
    FileDescriptor replaced;
    fresh.replace(m_realPath, replaced, error);
    if (!replaced.valid())
        return false;
    // The new file is in place; `error` still tells when the rename could not be made durable.
    // The old one's lock ends here (not only when the last descriptor of it is closed, which a
    // forked child may still hold): a process waiting there finds the new file at the path.
    if (m_lockHeld)
        unlockFile(m_fd.get());
    m_fd = std::move(replaced);
    return true;
}

void TableStore::goToFirst() {
    takeInOutsideChanges();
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

bool TableStore::refuseChange() const {
    if (!isOpen()) {
        m_lastError = "记录文件没有打开";
        return true;
    }
    if (isReadOnly()) {
        fail("是以只读方式打开的，不能修改");
        return true;
    }
    return false;
}

bool TableStore::writeBytes(int field, std::string_view gbk) {
    return writeFields({{field, std::string(gbk)}});
}

bool TableStore::writeFields(const std::vector<FieldBytes>& fields) {
    const ChangeLock lock = lockForChange();
    if (!lock)
        return false;
    // A field can straddle two pages of the file, and a write cut short between them would
    // leave half the old value and half the new: the file is written anew instead.
    std::vector<FieldPatch> patches;
    for (const FieldBytes& value : fields) {
        const FieldDescriptor* descriptor = currentField(value.field);
        if (!descriptor)
            return false;
        patches.push_back({m_position, descriptor->offset,
                           fitToWidth(value.gbk, static_cast<std::size_t>(descriptor->width))});
    }
    std::string error;
    return rewrite(m_header.bytes, firstRecords(m_header.count), patches, error) && error.empty()
               ? true
               : fail(error);
}

bool TableStore::writeCounts(std::int32_t count, std::int32_t nextNumber, std::string& error) {
    std::string bytes(8, '\0');
    storeInt32(bytes, 0, count);
    storeInt32(bytes, 4, nextNumber);
    return writeAt(m_fd.get(), bytes, kCountOffset, error) && syncData(m_fd.get(), error);
}

bool TableStore::addRecord(const std::vector<std::string>& values) {
    const ChangeLock lock = lockForChange();
    if (!lock)
        return false;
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

std::optional<std::int64_t> TableStore::indexOfNumber(std::int64_t number) const {
    if (number <= 0)
        return std::nullopt;
    std::int64_t low = 0;
    std::int64_t high = m_header.count;
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        const std::optional<std::int32_t> stored = storedNumber(middle);
        if (!stored)
            return std::nullopt;
        const std::int64_t value = std::abs(static_cast<std::int64_t>(*stored));
        if (value == number)
            return middle;
        if (value < number)
            low = middle + 1;
        else
            high = middle;
    }
    return std::nullopt;
}

bool TableStore::goToBookmark(std::int64_t number) {
    if (!isOpen() || number <= 0)
        return false;
    takeInOutsideChanges();
    const std::optional<std::int64_t> index = indexOfNumber(number);
    if (index)
        m_position = *index;
    return index.has_value();
}

bool TableStore::markDeleted() {
    const ChangeLock lock = lockForChange();
    if (!lock)
        return false;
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
    return deleteRecords({});
}

bool TableStore::deleteRecords(const std::vector<std::int64_t>& numbers) {
    const ChangeLock lock = lockForChange();
    if (!lock)
        return false;
    std::vector<std::int64_t> survivors;
    std::int64_t survivorsBeforePosition = 0;
    for (std::int64_t index = 0; index < m_header.count; ++index) {
        const std::optional<std::int32_t> number = storedNumber(index);
        if (!number)
            return false;
        const bool goes = *number < 0 || std::find(numbers.begin(), numbers.end(), *number) != numbers.end();
        if (!goes) {
            survivors.push_back(index);
            if (index < m_position)
                ++survivorsBeforePosition;
        }
    }
    if (survivors.size() == static_cast<std::size_t>(m_header.count))
        return true;
    std::string header = m_header.bytes;
    storeInt32(header, kCountOffset, static_cast<std::int32_t>(survivors.size()));
    std::string error;
    if (!rewrite(header, survivors, {}, error))
        return fail(error);
    m_header.count = static_cast<std::int32_t>(survivors.size());
    m_header.bytes = std::move(header);
    m_position = survivorsBeforePosition;
    return error.empty() ? true : fail(error);
}

} // namespace ql
