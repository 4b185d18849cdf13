/*
 * Builds replies and the bytes of their heads: make() wraps a body in a shared string,
 * reasonPhrase() and httpDate() supply the status text and Date value, and replyHead() joins them
 * into the status line and headers.
 */
#include "server/http_reply.h"

#include <unistd.h>

namespace ql {

// Runs once, when the last shared reference to the file goes.
ReplyFile::~ReplyFile() {
    ::close(m_fd);
}

HttpReply HttpReply::make(int status, std::string body, std::string contentType) {
    HttpReply reply;
    reply.status = status;
    reply.contentType = std::move(contentType);
    reply.body = std::make_shared<const std::string>(std::move(body));
    return reply;
}

std::string_view reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        // Codes not listed still get a phrase on the status line.
        return "Unknown";
    }
}

std::string httpDate(std::time_t time) {
    std::tm utc{};
    // gmtime_r gives UTC, so the date ignores the local zone; the 29-character result fits in 40
    // bytes.
    gmtime_r(&time, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

std::string replyHead(const HttpReply& reply, bool keepAlive, int minorVersion, std::string_view date) {
    std::string head;
    head.reserve(160);
    head += minorVersion == 0 ? "HTTP/1.0 " : "HTTP/1.1 ";
    head += std::to_string(reply.status);
    head += ' ';
    head += reasonPhrase(reply.status);
    head += "\r\nDate: ";
    head += date;
    head += "\r\nContent-Type: ";
    head += reply.contentType;
    head += "\r\nContent-Length: ";
    // bodySize() gives the file's size when a file is set, else the string's size, else 0.
    head += std::to_string(reply.bodySize());
    // HTTP/1.1 keeps alive unless told otherwise and HTTP/1.0 closes unless told otherwise, so
    // only the non-default is sent.
    if (!keepAlive)
        head += "\r\nConnection: close";
    else if (minorVersion == 0)
        head += "\r\nConnection: keep-alive";
    head += "\r\n\r\n";
    return head;
}

} // namespace ql
