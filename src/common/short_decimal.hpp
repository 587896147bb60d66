// The shortest fixed-notation text of the doubles most texts carry (whole numbers, and decimals of few
// digits such as 46.5, 0.9996 or 298.257223563), written without the general shortest-digit search.
#pragma once

#include <string>

namespace meridra::common {

// Appends to `out` the shortest decimal that reads back as v, in fixed notation ("46.5", "-0", "500000",
// "0.000000001"), when v is a whole number below 2^63 in magnitude or the decimal's digits, read as a whole
// number, are below 2^50 (every decimal of up to 15 digits) with at most 22 of them after the point;
// returns true then. Otherwise (NaN, infinities, larger whole numbers, longer decimals, tiny values)
// returns false and leaves `out` as it was, for the general route. The text is the one std::to_chars
// writes with chars_format::fixed and no precision.
bool append_short_decimal(std::string& out, double v);

}  // namespace meridra::common
