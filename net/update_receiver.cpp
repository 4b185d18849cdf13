#include "net/update_receiver.h"

#include "base/number_text.h"
#include "base/text_split.h"

namespace ql {

long long headerContentLength(std::string_view header) {
    for (const std::string& line : splitText(header, "\r\n")) {
        if (findNoCase(line, "Content-Length: ") == std::string_view::npos)
            continue;
        const std::vector<std::string> parts = splitText(line, " ");
        return parts.size() > 1 ? truncateToInteger(readNumber(parts[1])) : 0;
    }
    return 0;
}

std::string updateProgressText(long long received, long long contentLength) {
    const double percent = static_cast<double>(received) / static_cast<double>(contentLength) * 100.0;
    return std::string(kUpdateProgressPrefix) + writeNumber(roundHalfAway(percent, 1)) + "%";
}

ArrivalStep UpdateReceiver::receive(std::string_view bytes) {
    if (bytes.empty() || m_ended)
        return {};
    if (m_headerDone)
        return receiveBody(bytes, false);

    m_header.append(bytes);
    const std::size_t end = m_header.find("\r\n\r\n");
    if (end == std::string::npos && m_header.size() <= kMaxHeaderBytes)
        return {}; // the rest of the header is still to come
    m_headerDone = true;
    std::string body;
    if (end == std::string::npos) {
        m_header.clear(); // no header to be found: nothing of it is written, no length known
    } else {
        body = m_header.substr(end + 4);
        m_header.resize(end + 4);
        m_contentLength = headerContentLength(m_header);
        // Refused before a byte is written: no file is created for it.
        if (m_contentLength > m_maximumBytes)
            return refuse();
    }
    return receiveBody(body, true);
}

ArrivalStep UpdateReceiver::refuse() {
    m_ended = true;
    m_tooLarge = true;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    ArrivalStep step;
    step.tooLarge = true;
    return step;
}

ArrivalStep UpdateReceiver::receiveBody(std::string_view body, bool first) {
    m_received += static_cast<long long>(body.size());
    if (m_received > m_maximumBytes)
        return refuse();
    ArrivalStep step;
    step.createFile = first;
    m_buffer.append(body);
    bool written = false;
    if (m_chunks % kArrivalsPerWrite == 0) {
        step.write = std::move(m_buffer);
        m_buffer.clear();
        written = true;
        // Without a length there is no share to show; the completion status follows at once.
        if (m_contentLength > 0)
            step.statuses.push_back(updateProgressText(m_received, m_contentLength));
    }
    if (m_received < m_contentLength) {
        ++m_chunks;
        return step;
    }
    if (!written)
        step.write = std::move(m_buffer);
    m_buffer.clear();
    m_ended = true;
    step.complete = true;
    step.statuses.emplace_back(kUpdateCompleteStatus);
    return step;
}

} // namespace ql
