#include "transformations/transformations/grid_time_window.hpp"

#include <chrono>

namespace meridra::transformations {

namespace {

bool is_leap(std::int64_t y) noexcept { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

double decimal_year_of_unix_seconds(std::int64_t seconds) noexcept {
  std::int64_t days = seconds < 0 ? 0 : seconds / 86400;
  std::int64_t year = 1970;
  while (true) {
    const std::int64_t len = is_leap(year) ? 366 : 365;
    if (days < len) break;
    days -= len;
    ++year;
  }
  // days is now the 0-based day of the year: (d - 1) with d counted from 1 January = 1.
  return static_cast<double>(year) + static_cast<double>(days) / 365.0;
}

TimeWindow read_time_window(const engine::ParamSource& params) {
  TimeWindow w;
  w.t_epoch = params.get_f64("t_epoch").value_or(0.0);
  // "now" is asked for first: it is the one final epoch that is not a number.
  if (params.get_str("t_final") == std::optional<std::string>("now")) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    w.t_final = decimal_year_of_unix_seconds(std::chrono::duration_cast<std::chrono::seconds>(now).count());
  } else {
    w.t_final = params.get_f64("t_final").value_or(0.0);
  }
  return w;
}

}  // namespace meridra::transformations
