#pragma once
// The program's server addresses pointed at a qingluan-server a test started; time service B
// (HTTPS) at a port where nothing answers.

#include "app/application.h"

#include <string>

namespace ql::test {

inline app::ServerAddresses addressesOf(const std::string& base) {
    app::ServerAddresses addresses = app::ServerAddresses::fromBuild();
    addresses.dataEndpoint = base + "/ql/1.asp";
    addresses.query.queryEndpoint = base + "/ql/WPasp2.asp";
    addresses.timeServices = {base + "/getSysTime.do", "https://127.0.0.1:1/"};
    return addresses;
}

} // namespace ql::test
