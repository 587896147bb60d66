// Text-to-number readers shared by the whole system: the leading-number scanner, the angle reader
// (degrees, minutes, seconds, radians, hemisphere letters) and the packed sexagesimal form DDD.MMSSsss.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "common/sexagesimal.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::engine {

struct LeadingNumber {
  double value;
  std::size_t length;  // bytes consumed
};

// The longest prefix of the form [sign] digits [. digits] [(e|E) [sign] digits]; no leading blanks.
std::optional<LeadingNumber> parse_leading_number(std::string_view text) noexcept;

// An angle text to radians: "12.5", "12d30'", "12d30'36\"N", "0.2r", "-12d30", "12°30'W". Kind IllegalArgValue on
// failure, and for an angle that is not finite. Characters after the angle are not read ("46.95x" is
// 46.95 degrees), as operation texts have always been taken.
OpResult<double> dms_to_rad(std::string_view text);
// As dms_to_rad, but the whole text, blanks around it aside, must be the angle: "46.95x" and
// "46.9524055/555556" are refused.
OpResult<double> dms_to_rad_whole(std::string_view text);

// DDD.MMSSsss to decimal degrees.
using common::dms_packed_to_degrees;

}  // namespace meridra::engine
