// The current UTC time from the system clock, with its full sub-second precision.
#pragma once

#include "sql/core/datetime/naive_datetime.hpp"

namespace quorl::core {

// requires: the clock reads a time within the calendar (it always does)
NaiveDateTime utc_now();

}  // namespace quorl::core
