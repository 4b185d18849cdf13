#pragma once
// A colour picker: a button showing its colour that opens the colour dialog when pressed.
// Colours are references (0x00BBGGRR), as the program keeps them.

#include <QPushButton>

namespace ql::app {

class ColourPicker : public QPushButton {
    Q_OBJECT
  public:
    explicit ColourPicker(unsigned colour, QWidget* parent = nullptr);

    unsigned colour() const { return m_colour; }
    // Shows the colour; `colourChanged` follows when it differs from the one before.
    void setColour(unsigned colour);

  signals:
    void colourChanged(unsigned colour);

  private:
    void choose();
    void showColour();

    unsigned m_colour;
};

} // namespace ql::app
