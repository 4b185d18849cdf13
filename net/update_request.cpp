/*
 * Builds the plain HTTP GET text for an update address, together with the host and port to connect
 * to.
 */
#include "net/update_request.h"

#include "base/number_text.h"
#include "base/text_split.h"

namespace ql {

UpdateRequest updateRequest(std::string_view url, int port) {
    std::string_view rest = url;
    // Every "http://" goes, wherever it stands, as the address text is cleaned of it.
    std::string cleaned;
    for (std::size_t i = 0; i < rest.size();) {
        if (startsWithNoCase(rest.substr(i), "http://")) {
            i += 7;
            continue;
        }
        cleaned.push_back(rest[i++]);
    }
    UpdateRequest request;
    const std::size_t slash = cleaned.find('/');
    request.host = cleaned.substr(0, slash);
    request.path = slash == std::string::npos ? std::string("/") : cleaned.substr(slash);
    const std::size_t colon = request.host.find(':');
    request.connectHost = request.host.substr(0, colon);
    request.connectPort = port;
    if (colon != std::string::npos) {
        const long long given =
            truncateToInteger(readNumber(std::string_view(request.host).substr(colon + 1)));
        // A port that is unreadable or outside 1 to 65535 becomes 0 rather than falling back to
        // the given port.
        request.connectPort = given > 0 && given <= 65535 ? static_cast<int>(given) : 0;
    }

    std::string text = "GET %wjm HTTP/1.1%nHost: %zjm%nAccept: */*%nAccept-Language: zh-cn%n"
                       "Accept-Encoding: gzip, deflate%nUser-Agent: " +
                       std::string(kUpdateAgent) + "%nConnection: Keep-Alive%n%n";
    // %n is replaced before the host and path go in, so a "%n" inside either one stays as written.
    text = replaceAll(text, "%n", "\r\n");
    text = replaceAll(text, "%zjm", request.host);
    text = replaceAll(text, "%wjm", request.path);
    request.text = std::move(text);
    return request;
}

} // namespace ql
