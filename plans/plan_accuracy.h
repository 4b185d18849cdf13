#pragma once
// The accuracy of settled plans or searched periods, as both the publication text and the
// found-formula list show it.

#include <string>

namespace ql {

// hits ÷ (hits + misses) × 100, rounded half away from zero to two decimals and held at single
// precision; 0 when nothing settled.
float accuracyPercent(int hits, int misses);

// The shortest text that reads back to the same single-precision value ("92.31", "100").
std::string accuracyText(float accuracy);

} // namespace ql
