#pragma once
// The draw data page: "$" + records joined by "#" + "$", each record "issue|result|time".
// Record 0 is the latest draw; for a count above 1 records 1..count follow, newest first (record
// 1 repeats the latest). Unknown lotteries and bad counts get the empty payload "$$", which reads
// as no draws.

#include "server/draw_source.h"

#include <string>
#include <string_view>

namespace ql {

inline constexpr int kMaxDataPageCount = 2000;

struct ServedPage {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=GBK";
};

// The count of the key "j": 1 to 9 plain digits, capped at kMaxDataPageCount; 0 when it is none.
int dataPageCount(std::string_view text);

// `code` and `count` are the texts of the keys "c" and "j"; `now` is civil seconds.
ServedPage dataPage(const DrawSource& draws, std::string_view code, std::string_view count, long long now);

} // namespace ql
