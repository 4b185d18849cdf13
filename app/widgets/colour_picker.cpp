/*
 * A push button that shows its colour reference as a 24×12 swatch icon. A press opens the colour
 * dialog, and a valid pick goes through setColour, which stores the value, repaints the swatch and
 * signals.
 */
#include "app/widgets/colour_picker.h"

#include "ui/colour.h"

#include <QColorDialog>
#include <QPixmap>

namespace ql::app {

ColourPicker::ColourPicker(unsigned colour, QWidget* parent) : QPushButton(parent), m_colour(colour) {
    showColour();
    connect(this, &QPushButton::clicked, this, &ColourPicker::choose);
}

void ColourPicker::setColour(unsigned colour) {
    if (colour == m_colour)
        return;
    m_colour = colour;
    showColour();
    emit colourChanged(colour);
}

void ColourPicker::choose() {
    const QColor picked = QColorDialog::getColor(ui::qColour(m_colour), window(), QString());
    // A cancelled dialog returns an invalid colour, so the stored colour and the swatch stay as
    // they were.
    if (picked.isValid())
        setColour(ui::colourReference(picked));
}

void ColourPicker::showColour() {
    QPixmap swatch(24, 12);
    swatch.fill(ui::qColour(m_colour));
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
}

} // namespace ql::app
