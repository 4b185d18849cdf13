/*
 * Serves the clipboard through a selection owner. The set calls build the formats the selection
 * offers, and text() returns the kept text while the selection is still held, the desktop
 * clipboard's text otherwise.
 */
#include "ui/served_clipboard.h"

#include "ui/qt_clipboard.h"

#include <QBuffer>
#include <QImage>

namespace ql::ui {
namespace {

std::string encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding gives that format empty bytes; the format is still offered.
    if (!image.save(&buffer, format))
        return {};
    return bytes.toStdString();
}

} // namespace

std::vector<ClipboardFormat> textFormats(const std::string& utf8) {
    return {{"UTF8_STRING", utf8}, {"text/plain;charset=utf-8", utf8}, {"text/plain", utf8}};
}

std::vector<ClipboardFormat> pictureFormats(const Picture& picture) {
    const QImage image = toImage(picture);
    // An empty picture offers an empty list of formats.
    if (image.isNull())
        return {};
    return {{"image/png", encoded(image, "PNG")}, {"image/bmp", encoded(image, "BMP")}};
}

ServedClipboard::ServedClipboard(std::unique_ptr<SelectionOwner> selection, Clipboard& desktop)
    : m_selection(std::move(selection)), m_desktop(desktop) {}

std::string ServedClipboard::text() const {
    return m_selection->holdsClipboard() ? m_text : m_desktop.text();
}

void ServedClipboard::setText(const std::string& utf8) {
    m_text = utf8;
    m_selection->offer(textFormats(utf8));
}

void ServedClipboard::setPicture(const Picture& picture) {
    // Cleared so that text() returns empty while the picture's offer holds the selection.
    m_text.clear();
    m_selection->offer(pictureFormats(picture));
}

} // namespace ql::ui
