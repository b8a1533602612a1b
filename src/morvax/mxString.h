#pragma once
// Number to text conversion of the utility library.

#include <string>

namespace morvax {

// precision 0: general notation with 6 significant digits, like printf's %.6g
// (1000000 gives 1e+06). Otherwise fixed notation with that many decimals.
// The decimal separator is always the point.
std::string ToString(double value, int precision);

}  // namespace morvax
