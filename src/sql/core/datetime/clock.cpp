/*
 * Splits the system clock's nanoseconds since 1970 into the whole seconds and non-negative
 * remainder that NaiveDateTime::from_unix takes.
 */
#include "sql/core/datetime/clock.hpp"

#include <chrono>

#include "common/invariant.hpp"

namespace quorl::core {

NaiveDateTime utc_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  std::int64_t seconds = ns / 1'000'000'000;
  std::int64_t nanos = ns % 1'000'000'000;
  // Division truncates toward zero, so -1 ns splits into 0 and -1; borrowing a second gives -1 and
  // 999,999,999.
  if (nanos < 0) {
    seconds -= 1;
    nanos += 1'000'000'000;
  }
  std::optional<NaiveDateTime> now = NaiveDateTime::from_unix(seconds, static_cast<std::uint32_t>(nanos));
  MERIDRA_INVARIANT(now.has_value(), "the system clock reads a time within the calendar");
  return *now;
}

}  // namespace quorl::core
