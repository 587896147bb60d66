// The bodies of the 47 date-time functions, each over the argument list of the calling conventions
// (time_call.hpp). X(name) lists them in registration order; the exported C entry points and their
// registration entries are generated from the same list (time_extension.hpp).
#pragma once

#include "sql/extensions/time/time_call.hpp"

#define QUORL_TIME_FUNCTIONS(X)                                                                             \
  X(time_now) X(time_date) X(make_date) X(make_timestamp) X(time_get) X(time_get_year) X(time_get_month)    \
  X(time_get_day) X(time_get_hour) X(time_get_minute) X(time_get_second) X(time_get_nano)                   \
  X(time_get_weekday) X(time_get_yearday) X(time_get_isoyear) X(time_get_isoweek) X(time_unix)              \
  X(to_timestamp) X(time_milli) X(time_micro) X(time_nano) X(time_to_unix) X(time_to_milli)                 \
  X(time_to_micro) X(time_to_nano) X(time_after) X(time_before) X(time_compare) X(time_equal) X(dur_ns)     \
  X(dur_us) X(dur_ms) X(dur_s) X(dur_m) X(dur_h) X(time_add) X(time_add_date) X(time_sub) X(time_since)     \
  X(time_until) X(time_trunc) X(time_round) X(time_fmt_iso) X(time_fmt_datetime) X(time_fmt_date)           \
  X(time_fmt_time) X(time_parse)

namespace quorl::core::time_body {

#define QUORL_TIME_DECLARE(name) TimeCall<TimeOutput> name(const TimeArgs& args);
QUORL_TIME_FUNCTIONS(QUORL_TIME_DECLARE)
#undef QUORL_TIME_DECLARE

}  // namespace quorl::core::time_body
