#pragma once
// The program's icon, painted in code: the windows paint it at start-up, and the build paints the
// installed theme images with the same function.

#include <QIcon>
#include <QImage>

namespace ql::app {

QIcon appIcon();

// The icon painted at `size` × `size` pixels.
QImage appIconImage(int size);

} // namespace ql::app
