// The four time scales of unit conversion and the conversions through modified Julian dates.
// Calendar arithmetic is proleptic Gregorian; modified Julian date 45 is 1 January 1859, the year
// where leap-day counting starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/op_error.hpp"

namespace meridra::transformations {

enum class TimeUnit : std::uint8_t { Mjd, DecimalYear, GpsWeek, YyyyMmDd };

// "mjd", "decimalyear", "gps_week", "yyyymmdd" (exact, lower case); anything else none.
std::optional<TimeUnit> time_unit_by_name(std::string_view name) noexcept;
const char* time_unit_name(TimeUnit unit) noexcept;  // the variant name, e.g. "GpsWeek"

// A value of `unit` as a modified Julian date. Kind MissingTime for a time of +infinity in a calendar scale,
// which has no date; dates too far away to count in days (beyond about a trillion years) give NaN.
engine::OpResult<double> time_to_mjd(TimeUnit unit, double v);

// A modified Julian date in `unit`; same failure and far-date rules as time_to_mjd.
engine::OpResult<double> time_from_mjd(TimeUnit unit, double m);

}  // namespace meridra::transformations
