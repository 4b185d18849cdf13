#pragma once
// Whole reads and writes over POSIX descriptors: retried on EINTR, continued after short
// transfers, and every failure turned into a readable reason.

#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

// The reason of the current errno as a sentence fragment ("No space left on device").
std::string systemReason(int error);

// Reads exactly `size` bytes at `offset`; false on error or when the file ends first.
bool readAt(int fd, std::string& bytes, std::size_t size, std::int64_t offset, std::string& error);

// Writes all bytes at `offset`; false on error (errno-based reason in `error`).
bool writeAt(int fd, std::string_view bytes, std::int64_t offset, std::string& error);

// fdatasync / fsync retried on EINTR.
bool syncData(int fd, std::string& error);
bool syncAll(int fd, std::string& error);

// Makes a rename or a new name in `directory` durable.
bool syncDirectory(const std::string& directory, std::string& error);

// The folder part of a path ("." when it has none).
std::string directoryOf(const std::string& path);

// Closes the descriptor when it goes out of scope.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();
    void reset(int fd = -1);

  private:
    int m_fd = -1;
};

} // namespace ql
