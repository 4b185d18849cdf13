#pragma once
// The request of the draw data page and the fetch that reads it for a lottery.

#include "base/page_read.h"
#include "draw/draw_history.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ql {

// The data page of the server this program is built for.
std::string defaultDataEndpoint();

// endpoint + "?c=" + code + "&j=" + count; a count of 0 asks for 100 records.
std::string dataPageUrl(std::string_view endpoint, std::string_view lotteryCode, int count);

struct DrawFetch {
    bool answered = false; // a reply came (its payload may still be empty)
    std::string error;     // why no reply came
    History history;       // the records of the reply as the grid and the draw panel take them
};

// What a data page of `count` draws may take (a count of 0 is 100): far more than a record's
// forty-odd bytes per draw, and room for a page around the payload.
std::size_t dataPageReplyLimit(int count);

// Requests the data page and reads the reply (as GBK) into records.
DrawFetch fetchDrawHistory(const PageRead& read, std::string_view endpoint, std::string_view lotteryCode,
                           int count);

} // namespace ql
