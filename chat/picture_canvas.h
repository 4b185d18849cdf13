#pragma once
// The off-screen canvas the plan picture is drawn on (`画板2`): a chart canvas whose height and
// background can be set and whose content can be taken as a picture.

#include "analysis/canvas.h"
#include "chat/picture.h"

namespace ql {

class PictureCanvas : public Canvas {
  public:
    // The colour `clear()` fills with, also the background of the texts written afterwards.
    virtual void setBackgroundColour(unsigned colour) = 0;
    // Keeps the width; the canvas is cleared to the background colour.
    virtual void setHeight(int pixels) = 0;
    virtual Picture picture() const = 0;
};

} // namespace ql
