// The process's local time zone (the TZ environment variable, else the system's zone): its offset from
// UTC at a UTC instant, and the offsets that a local wall-clock time can have (none in the hour skipped
// when clocks go forward, two in the hour repeated when they go back). Reads the zone afresh on each call,
// so a changed TZ takes effect; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sql/core/datetime/naive_datetime.hpp"

namespace quorl::core {

// Seconds east of UTC at the instant `utc`; none when the platform cannot say.
std::optional<std::int64_t> local_offset_at_utc(const NaiveDateTime& utc);

// The offsets o (seconds east of UTC) for which `local` - o is an instant whose local time is `local`,
// in increasing order.
std::vector<std::int64_t> local_offsets_for_wall_clock(const NaiveDateTime& local);

}  // namespace quorl::core
