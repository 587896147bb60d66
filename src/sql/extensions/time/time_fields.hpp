// The named parts of an instant that time_get (date_part) reads, and the calendar units time_trunc
// (date_trunc) cuts an instant down to. Names are matched exactly (case-sensitive).
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "sql/extensions/time/time_value.hpp"

namespace quorl::core {

// The value of field `name` of an instant in UTC: an integer, or a float for second and epoch; none for
// an unknown name. Fields: millennium, century, decade, year, quarter, month, day, hour, minute, second,
// millisecond/milli, microsecond/micro, nanosecond/nano, isoyear, isoweek, isodow, yearday, weekday, epoch.
std::optional<std::variant<std::int64_t, double>> get_time_field(const NaiveDateTime& t, std::string_view name);

// Whether `name` is a unit of truncate_to_unit: millennium, century, decade, year, quarter, month, week,
// day, hour, minute, second, millisecond/milli, microsecond/micro.
bool is_trunc_unit(std::string_view name) noexcept;

// The instant cut down to the start of the unit; TimeCreationError when it cannot be built.
// requires: is_trunc_unit(name)
TimeResult<NaiveDateTime> truncate_to_unit(const NaiveDateTime& t, std::string_view name);

}  // namespace quorl::core
