#pragma once
// The program's icon, painted at start-up: no image file to ship or lose.

#include <QIcon>

namespace ql::app {

QIcon appIcon();

} // namespace ql::app
