#pragma once
// Helpers of the window tests that run against a qingluan-server: waiting on the event loop for a
// condition, and the program's server addresses pointed at the test's server.

#include "app/application.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <string>

namespace ql::app {

// Runs the event loop until the condition holds or the time is up; whether it holds.
template <typename Condition> bool pumpUntil(Condition condition, int milliseconds = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// The data page, the query page and time service A of the server at `base`; time service B unreachable.
inline ServerAddresses addressesOf(const std::string& base) {
    ServerAddresses addresses = ServerAddresses::fromBuild();
    addresses.dataEndpoint = base + "/ql/1.asp";
    addresses.query.queryEndpoint = base + "/ql/WPasp2.asp";
    addresses.timeServices = {base + "/getSysTime.do", "https://127.0.0.1:1/"};
    return addresses;
}

} // namespace ql::app
