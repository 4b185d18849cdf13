#pragma once
// The maker's server as a LoopbackServer handler sees it: the answers of the start-up (the query
// token, the settings row, the network time), so a test answers only the requests it is about.

#include "../net/loopback_server.h"
#include "net/query_layout.h"

#include <ql_build_settings.h>

#include <QDateTime>

#include <optional>
#include <string>

namespace ql::test {

struct MakerSettings {
    std::string version = std::string(build::kVersionText);
    std::string updateUrl = "http://127.0.0.1:1/u";
    std::string notice;
    std::string adverts; // the advert list, entries "link*picture*expiry" joined by "|"
};

inline bool requestStartsWith(const std::string& request, const std::string& line) {
    return request.rfind(line, 0) == 0;
}

// The answer to a start-up request; nothing for any other request.
inline std::optional<std::string> startupReply(const std::string& request, const MakerSettings& settings) {
    if (requestStartsWith(request, "GET /ql/WPasp2.asp?a=5 "))
        return LoopbackServer::answer("token");
    if (requestStartsWith(request, "POST /ql/WPasp2.asp "))
        return LoopbackServer::answer(
            composeQueryReply({{settings.version, settings.updateUrl, settings.notice, settings.adverts}}));
    if (requestStartsWith(request, "GET /getSysTime.do "))
        return LoopbackServer::answer(
            R"({"sysTime2":")" + QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString() +
            "\"}");
    return std::nullopt;
}

} // namespace ql::test
