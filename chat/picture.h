#pragma once
// A picture as the program hands it to the clipboard: the plan drawn on the off-screen canvas.

#include <cstddef>
#include <vector>

namespace ql {

struct Picture {
    int width = 0;
    int height = 0;
    // Colour references (0x00BBGGRR), row by row from the top-left corner.
    std::vector<unsigned> pixels;

    unsigned at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const Picture&) const = default;
};

} // namespace ql
