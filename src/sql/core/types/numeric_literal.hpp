// The value of a numeric literal token of SQL text: decimal integers, hexadecimal bit patterns (0x..,
// -0x..), and floats, with "_" digit separators.
#pragma once

#include <string_view>

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// "0x" followed by up to 16 hexadecimal digits gives the Integer of those 64 bits; "-0x" negates it
// (the bits of the smallest integer give IntegerOverflow). Other text is an Integer when it is a 64-bit
// decimal integer, else a Float; malformed text gives ParseIntError or ParseFloatError.
EngineResult<Value> parse_numeric_literal(std::string_view text);

}  // namespace quorl::core
