#pragma once
// The adverts of the server's settings, read and decoded off the user-interface thread. An advert
// picture is decoded for its box. The bytes come from the maker's server and are bounded
// while they download, but a few kilobytes of PNG can unpack into a picture of hundreds of
// megabytes: the size is read from the header first, a picture larger than any advert is refused,
// and the rest are decoded at most at the size the box shows.

#include "app/models/adverts.h"
#include "base/cancellation.h"
#include "base/page_read.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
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

// One advert as read: its slot, the address it opens and its picture (null when unreadable).
struct AdvertRead {
    std::size_t slot = 0;
    std::string target;
    QImage picture;
};

// What the advert loader works from: the settings' advert list ("link*picture*expiry" entries
// joined by "|"), the network time in epoch seconds the expiries are measured against, and each
// slot's box.
struct AdvertRequest {
    std::string list;
    long long now = 0;
    std::array<QSize, kAdvertSlots> boxes;
};

// Reads the adverts in slot order, the first `boxes.size()` entries at most, and tells `found` of
// each one that has not expired (an expired one keeps its slot's default). Stops at an entry that
// is not three parts. False when cancelled on the way.
bool readAdverts(const PageRead& read, const AdvertRequest& request, const CancellationToken& token,
                 const std::function<void(AdvertRead)>& found);

} // namespace ql::app
