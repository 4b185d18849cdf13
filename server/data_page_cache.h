#pragma once
// The data page's answers kept per lottery and count until that lottery publishes its next draw,
// so a poll costs a look-up instead of a rebuild. Shared by the socket threads.

#include "server/data_page.h"
#include "server/draw_source.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace ql {

struct SharedPage {
    int status = 200;
    std::shared_ptr<const std::string> body;
};

class DataPageCache {
  public:
    explicit DataPageCache(const DrawSource& draws) : m_draws(draws) {}

    // The same answer as dataPage() for the texts of "c" and "j" at civil time `now`.
    SharedPage page(std::string_view code, std::string_view count, long long now);

  private:
    struct Entry {
        long long published = 0; // DrawSource::latestPublished when it was built
        std::shared_ptr<const std::string> body;
    };

    const DrawSource& m_draws;
    std::mutex m_mutex;
    std::map<std::pair<int, int>, Entry> m_entries; // by lottery tab and count
};

} // namespace ql
