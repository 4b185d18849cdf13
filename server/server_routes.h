#pragma once
// The pages of qingluan-server on its HTTP front: the data page (cached per draw), the query
// page (SQL on a worker, kept answers right away), the two time services, the update file and its signature,
// the advert and platform folders, and /health, the trivial page that shows the floor of the HTTP layer and
// tells a proxy that the instance is up.

#include "server/data_page_cache.h"
#include "server/http_front.h"
#include "server/query_page.h"
#include "server/static_folder.h"

#include <memory>
#include <string>
#include <vector>

namespace ql {

inline constexpr std::string_view kHealthPath = "/health";

struct UpdateFile {
    std::shared_ptr<const std::string> bytes;
    std::shared_ptr<const std::string> signature; // null when the server has no signing key
};

class ServerRoutes : public HttpHandler {
  public:
    ServerRoutes(DataPageCache& dataPages, QueryPage& queryPage, UpdateFile update,
                 const std::string& dataDir);

    // Per listener, the address written for "{server}" in query answers; set before serving.
    void setBases(std::vector<std::string> bases) { m_bases = std::move(bases); }

    std::optional<HttpReply> answer(const IncomingRequest& request, std::size_t listener) override;
    HttpReply work(const IncomingRequest& request, std::size_t listener) override;
    HttpReply refusal(int status, std::string_view path) const override;

  private:
    // The query page's POST: from the kept answers on the socket thread, or with SQL on a worker.
    std::optional<HttpReply> queryPost(const IncomingRequest& request, std::size_t listener, bool mayRunSql);

    DataPageCache& m_dataPages;
    QueryPage& m_queryPage;
    UpdateFile m_update;
    std::vector<std::string> m_bases;
    std::vector<StaticFolder> m_folders;
};

} // namespace ql
