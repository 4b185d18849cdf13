#pragma once
// The answer to the self-update's request as it arrives, as a pure state machine: the header may
// come in several arrivals, the body is collected and handed out for writing every few arrivals,
// and an answer larger than any update may be is refused.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

inline constexpr std::string_view kUpdateProgressPrefix = "升级中   ";
inline constexpr std::string_view kUpdateCompleteStatus = "完成，将运行最新版本";
inline constexpr long long kMinimumUpdateBytes = 512000;
// The program is about 38 MB as built (1.4 MB stripped); an update file over 128 MiB is no update
// of it. An answer that announces more is refused at once, and one that brings more is stopped
// when it passes the bound.
inline constexpr long long kMaximumUpdateBytes = 128LL << 20;
inline constexpr int kArrivalsPerWrite = 50;

// What one arrival asks of the caller, in this order: create the target file (emptied), append
// `write` to it, show each status text, and when `complete` close the file and disconnect. When
// `tooLarge`, nothing else is set: the caller stops the download and removes what it wrote.
struct ArrivalStep {
    bool createFile = false;
    std::string write;
    std::vector<std::string> statuses;
    bool complete = false;
    bool tooLarge = false;
};

class UpdateReceiver {
  public:
    // Headers longer than this are not waited for: the answer is then taken as having no length.
    static constexpr std::size_t kMaxHeaderBytes = 65536;

    explicit UpdateReceiver(long long maximumBytes = kMaximumUpdateBytes) : m_maximumBytes(maximumBytes) {}

    ArrivalStep receive(std::string_view bytes);

    // Complete, or refused as too large: no arrival changes anything any more.
    bool ended() const { return m_ended; }
    bool complete() const { return m_ended && !m_tooLarge; }
    bool tooLarge() const { return m_tooLarge; }
    long long contentLength() const { return m_contentLength; }
    long long bytesReceived() const { return m_received; }
    int chunkCount() const { return m_chunks; }

  private:
    ArrivalStep receiveBody(std::string_view body, bool first);
    ArrivalStep refuse();

    long long m_maximumBytes;
    std::string m_header; // collected until its empty line arrives
    bool m_headerDone = false;
    bool m_ended = false;
    bool m_tooLarge = false;
    int m_chunks = 0;
    long long m_received = 0;
    long long m_contentLength = 0;
    std::string m_buffer;
};

// The content length of a header: the first line holding "Content-Length: " (any case), split at
// blanks, its second part read as a whole number; 0 without one.
long long headerContentLength(std::string_view header);

// The status text of a write: "升级中   " + received ÷ length × 100 rounded to one decimal + "%".
std::string updateProgressText(long long received, long long contentLength);

} // namespace ql
