#include "sql/core/datetime/local_zone.hpp"

#include <algorithm>
#include <ctime>

namespace quorl::core {

namespace {

std::optional<std::int64_t> offset_at(std::int64_t unix_seconds) {
  const auto t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
  return static_cast<std::int64_t>(tm.tm_gmtoff);
}

}  // namespace

std::optional<std::int64_t> local_offset_at_utc(const NaiveDateTime& utc) {
  tzset();
  return offset_at(utc.unix_seconds());
}

std::vector<std::int64_t> local_offsets_for_wall_clock(const NaiveDateTime& local) {
  tzset();
  // Every offset in force within a day of the wall-clock time is a candidate; one fits when the instant it
  // gives shows that wall-clock time again. Zones change their offset at most a few times a year.
  const std::int64_t wall = local.unix_seconds();
  std::vector<std::int64_t> fits;
  for (std::int64_t probe : {wall - 86400, wall, wall + 86400}) {
    const std::optional<std::int64_t> candidate = offset_at(probe);
    if (!candidate) continue;
    const std::optional<std::int64_t> check = offset_at(wall - *candidate);
    if (check && *check == *candidate && std::find(fits.begin(), fits.end(), *candidate) == fits.end()) {
      fits.push_back(*candidate);
    }
  }
  std::sort(fits.begin(), fits.end());
  return fits;
}

}  // namespace quorl::core
