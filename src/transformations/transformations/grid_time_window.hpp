// The time window of the horizontal and vertical grid shifts: coordinates whose time lies outside
// (t_epoch, t_final) pass unchanged, which lets a grid apply only to observations before an event.
#pragma once

#include <cstdint>

#include "engine/core/param_list.hpp"

namespace meridra::transformations {

struct TimeWindow {
  double t_epoch = 0;  // decimal years; 0 when not given
  double t_final = 0;  // decimal years; 0 when not given

  // True when the window is open (either bound 0) or t < t_epoch < t_final; a NaN t is outside.
  bool applies(double t) const noexcept { return t_epoch == 0 || t_final == 0 || (t < t_epoch && t_epoch < t_final); }
};

// "t_final=now" is the current decimal year, read once from the system clock.
TimeWindow read_time_window(const engine::ParamSource& params);

// year + (day of year - 1) / 365 for a count of seconds since 1970-01-01 00:00 UTC (0 when negative).
double decimal_year_of_unix_seconds(std::int64_t seconds) noexcept;

}  // namespace meridra::transformations
