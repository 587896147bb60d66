// The strftime pattern language of the SQL dialect: %d %e %f %F %G %g %H %I %j %J %k %l %m %M %p %P %R %s
// %S %T %u %U %V %w %W %Y %%, with the padding flags - (none), 0 (zeros) and _ (blanks) on the numeric
// fields. Narrower than the C library's (no names of months or weekdays), with %J the Julian day and %f
// seconds with milliseconds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sql/core/datetime/naive_datetime.hpp"

namespace quorl::core {

// The format rendered for `d` (whose Julian day number is `julian_day`); none when the format holds an
// unknown directive, a flag on a directive that takes none, or a percent sign (or flag) at its end.
std::optional<std::string> render_strftime(std::string_view format, const NaiveDateTime& d, double julian_day);

}  // namespace quorl::core
