/*
 * Decodes advert pictures within bounds and turns the server's advert list into results for each
 * slot. readAdverts splits the list and downloads each picture under a byte limit. It skips
 * expired entries and passes each remaining picture to decodeAdvertPicture. That function reads
 * the size from the header first, refuses oversized pictures and scales the rest down to the
 * slot's box. A running total of decoded bytes across all adverts leaves a picture empty once
 * adding it would pass its bound.
 */
#include "app/controllers/advert_picture.h"

#include "base/log.h"
#include "base/text_split.h"
#include "base/time_text.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace ql::app {

namespace {

// An advert picture fills a box of a few hundred pixels a side.
constexpr std::size_t kAdvertPictureLimit = 4 << 20;
// All the adverts' pictures together, as decoded for their boxes (each box takes about 0.2 MB).
constexpr qsizetype kAdvertsDecodedLimit = 8 << 20;

} // namespace

AdvertPicture decodeAdvertPicture(std::string_view bytes, QSize box) {
    // fromRawData does not copy, so the bytes must outlive the reader; they do, since both live
    // only within this call.
    const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The decoder's own bound as well, in case a format reports one size and decodes another.
    reader.setAllocationLimit(static_cast<int>(kAdvertMaxPixels * 4 / (1024 * 1024)) + 1);
    const QSize size = reader.size();
    if (!size.isValid())
        return {{}, QStringLiteral("not a picture of a known size (%1)").arg(reader.errorString())};
    if (size.width() > kAdvertMaxSide || size.height() > kAdvertMaxSide ||
        static_cast<qint64>(size.width()) * size.height() > kAdvertMaxPixels)
        return {{},
                QStringLiteral("%1 × %2 pixels, larger than any advert (at most %3 a side, %4 in all)")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(kAdvertMaxSide)
                    .arg(kAdvertMaxPixels)};
    // Scales only a picture larger than the box on some side. For example, 800 × 600 in a 400 ×
    // 400 box decodes at 400 × 300, while a smaller picture keeps its own size.
    if (box.isValid() && !box.isEmpty() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {{}, QStringLiteral("cannot be decoded (%1)").arg(reader.errorString())};
    return {std::move(image), {}};
}

bool readAdverts(const PageRead& read, const AdvertRequest& request, const CancellationToken& token,
                 const std::function<void(AdvertRead)>& found) {
    qsizetype decodedBytes = 0;
    std::size_t slot = 0;
    for (const std::string& entry : splitText(request.list, "|")) {
        if (slot >= request.boxes.size())
            break;
        const std::vector<std::string> parts = splitText(entry, "*");
        if (parts.size() != 3)
            break;
        // The download is capped at 4 MB (4 << 20 bytes), and it happens even for entries that
        // turn out to be expired.
        const PageReply picture = read(parts[1], kAdvertPictureLimit);
        if (token.isCancelled())
            return false;
        // The slot advances before the expiry check, so an expired entry still takes its slot.
        const std::size_t target = slot++;
        if (toEpochSeconds(readTimeText(parts[2])) <= request.now)
            continue; // expired: the slot keeps its default picture and link
        // Never decoded larger than the box shows it.
        QImage image;
        if (picture) {
            AdvertPicture decoded = decodeAdvertPicture(*picture, request.boxes[target]);
            // A picture decodeAdvertPicture refuses, or one that would push the running total past
            // 8 MB, is logged and left empty.
            if (!decoded.error.isEmpty() || decodedBytes + decoded.image.sizeInBytes() > kAdvertsDecodedLimit)
                logLine(LogCategory::App,
                        "advert picture " + std::to_string(target + 1) +
                            " left empty: " + std::string(addressForLog(parts[1])) + " " +
                            (decoded.error.isEmpty() ? std::string("passes the adverts' bound")
                                                     : decoded.error.toStdString()));
            else
                image = std::move(decoded.image);
            // A refused picture adds nothing, since its null image has a size of zero.
            decodedBytes += image.sizeInBytes();
        }
        // found is called even with a null image, so the slot's link is still set.
        found({target, parts[0], std::move(image)});
    }
    return true;
}

} // namespace ql::app
