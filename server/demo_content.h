#pragma once
// The server's data folder and its demo content, created when missing (existing files are
// never overwritten):
//   qlstore.sqlite          table BZ (the program's version, a welcome text, five adverts, a platform)
//   ad/ad1.png .. ad5.png   advert pictures; ad/1.html .. 5.html their link pages
//   ad/service.html         the customer-service page
//   platform/index.html, platform/signup.html   the recommended platform's pages
//   update/qingluan-update  the update file (a placeholder until a real build is put there)
// Served under /ql/ad/, /ql/platform/ and the update path of the build settings.

#include "server/remote_table.h"

#include <string>

namespace ql {

std::string remoteDatabasePath(const std::string& dataDir);
std::string updateFilePath(const std::string& dataDir);

// The demo values of BZ row id 1; links use the {server} placeholder.
RemoteValues demoRemoteValues();

// Creates the folder and whatever demo file is missing. Returns an error text, empty on success.
std::string prepareDataDir(const std::string& dataDir);

} // namespace ql
