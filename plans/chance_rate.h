#pragma once
// What chance alone gives a plan: the accuracy it reaches when its codes are chosen without
// looking at the draws and the draws are uniform and independent. The window's label and tips,
// the engine's `chance` and the search's summary all read it here.

#include <optional>
#include <string>
#include <string_view>

namespace ql {

// The probability (0..1) that one draw hits a plan of this type whose codes are `codeCount`
// distinct digits (every such set gives the same figure, by symmetry). 龙虎: the best blind
// symbol; 单双 and 大小: one half. Worked out once per type and count by trying every digit of the
// positions the type's hit test reads. A count above ten gives what ten give (codes hold at most
// ten distinct digits), one of 0 or less an empty code set. nullopt for a type the kind table
// does not hold.
std::optional<double> drawChance(std::string_view planType, int codeCount);

// In percent, for periods of `periodLength` draws: 100 × (1 − (1 − p)^periodLength), since a
// period ends with a hit at its first hitting draw. nullopt also for a period length that is not
// a whole number of at least 1, where the period rule does not end that way.
std::optional<double> chanceRate(std::string_view planType, double periodLength, int codeCount);

// Written like the accuracy column: at most 6 significant digits, no trailing zeros ("93.75").
std::string chanceRateText(double percent);

} // namespace ql
