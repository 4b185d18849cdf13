#include "app/controllers/advert_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace ql::app {

AdvertPicture decodeAdvertPicture(std::string_view bytes, QSize box) {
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
    if (box.isValid() && !box.isEmpty() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {{}, QStringLiteral("cannot be decoded (%1)").arg(reader.errorString())};
    return {std::move(image), {}};
}

} // namespace ql::app
