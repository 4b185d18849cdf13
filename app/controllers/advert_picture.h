#pragma once
// An advert picture decoded for its box. The bytes come from the maker's server and are bounded
// while they download, but a few kilobytes of PNG can unpack into a picture of hundreds of
// megabytes: the size is read from the header first, a picture larger than any advert is refused,
// and the rest are decoded at most at the size the box shows.

#include <QImage>
#include <QSize>
#include <QString>

#include <string_view>

namespace ql::app {

// An advert box is a few hundred pixels a side; a picture over this many pixels a side is no advert.
inline constexpr int kAdvertMaxSide = 4096;
// Nor is one over this many pixels in all (about 16 MB decoded at four bytes a pixel).
inline constexpr qint64 kAdvertMaxPixels = 4LL * 1024 * 1024;

struct AdvertPicture {
    QImage image;  // null when refused or unreadable
    QString error; // why, for the log
};

// Decodes `bytes` no larger than `box` (the aspect ratio kept); safe on a worker thread.
AdvertPicture decodeAdvertPicture(std::string_view bytes, QSize box);

} // namespace ql::app
