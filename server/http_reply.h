#pragma once
// A reply of the server's front and the bytes of its head. The body is shared, so cached pages
// and the update file go out without a copy; a static file's body is its open descriptor, read
// in pieces as the client takes them.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace ql {

// A file opened for one reply; closed with the last reference.
class ReplyFile {
  public:
    ReplyFile(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    ~ReplyFile();
    ReplyFile(const ReplyFile&) = delete;
    ReplyFile& operator=(const ReplyFile&) = delete;

    int fd() const { return m_fd; }
    std::uint64_t size() const { return m_size; }

  private:
    int m_fd;
    std::uint64_t m_size;
};

struct HttpReply {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::shared_ptr<const std::string> body;
    std::shared_ptr<const ReplyFile> file; // the body instead of `body` when set

    static HttpReply make(int status, std::string body, std::string contentType);
    std::uint64_t bodySize() const { return file ? file->size() : body ? body->size() : 0; }
};

std::string_view reasonPhrase(int status);

// "Tue, 15 Nov 1994 08:12:31 GMT"
std::string httpDate(std::time_t time);

// Status line and header lines up to the empty line (a HEAD request gets the same head and no
// body).
std::string replyHead(const HttpReply& reply, bool keepAlive, int minorVersion, std::string_view date);

} // namespace ql
