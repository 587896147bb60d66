#include "sql/core/datetime/naive_datetime.hpp"

namespace quorl::core {

namespace {

constexpr std::int64_t kNs = NaiveDateTime::kNanosPerSecond;

std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

TimeSpan TimeSpan::abs() const noexcept {
  if (seconds >= 0) return *this;
  if (nanos == 0) return {-seconds, 0};
  return {-seconds - 1, static_cast<std::int32_t>(kNs - nanos)};
}

std::optional<NaiveDateTime> NaiveDateTime::from_hms(CivilDate date, std::uint32_t hour, std::uint32_t minute,
                                                     std::uint32_t second, std::uint32_t nanos) noexcept {
  if (hour > 23 || minute > 59 || second > 60 || nanos >= kNanosPerSecond) return std::nullopt;
  if (second == 60) return NaiveDateTime(date, hour * 3600 + minute * 60 + 59, nanos + kNanosPerSecond);
  return NaiveDateTime(date, hour * 3600 + minute * 60 + second, nanos);
}

std::optional<NaiveDateTime> NaiveDateTime::from_unix(std::int64_t seconds, std::uint32_t nanos) noexcept {
  if (nanos >= 2 * kNanosPerSecond) return std::nullopt;
  const std::int64_t day = floor_div(seconds, kSecondsPerDay);
  const auto secs = static_cast<std::uint32_t>(seconds - day * kSecondsPerDay);
  if (nanos >= kNanosPerSecond && secs % 60 != 59) return std::nullopt;
  const std::optional<CivilDate> date = CivilDate::from_days(day);
  if (!date) return std::nullopt;
  return NaiveDateTime(*date, secs, nanos);
}

std::int64_t NaiveDateTime::unix_seconds() const noexcept {
  return date_.days() * kSecondsPerDay + secs_;
}

std::optional<NaiveDateTime> NaiveDateTime::add(TimeSpan span) const noexcept {
  // Far more than the calendar spans (about 1.7e13 seconds): refuse before anything could overflow.
  constexpr std::int64_t kLimit = 1'000'000'000'000'000;
  if (span.seconds > kLimit || span.seconds < -kLimit) return std::nullopt;
  // The offset from the start of this date-time's second, as whole seconds and nanoseconds below 1e9.
  std::int64_t sub = static_cast<std::int64_t>(span.nanos) + nanos_;
  std::int64_t secs = span.seconds + sub / kNs;
  sub %= kNs;
  std::int64_t base = unix_seconds();
  if (is_leap_second()) {
    if (secs == 1) return NaiveDateTime(date_, secs_, static_cast<std::uint32_t>(sub + kNs));
    // Past the leap second the next minute starts one second after second 59.
    if (secs >= 2) {
      base += 1;
      secs -= 2;
    }
  }
  return from_unix(base + secs, static_cast<std::uint32_t>(sub));
}

TimeSpan NaiveDateTime::since(const NaiveDateTime& other) const noexcept {
  // Both as (seconds, nanoseconds below 2e9); the difference normalised to nanoseconds below 1e9.
  const std::int64_t ns = static_cast<std::int64_t>(nanos_) - static_cast<std::int64_t>(other.nanos_);
  std::int64_t seconds = unix_seconds() - other.unix_seconds() + floor_div(ns, kNs);
  return {seconds, static_cast<std::int32_t>(ns - floor_div(ns, kNs) * kNs)};
}

bool NaiveDateTime::operator<(const NaiveDateTime& o) const noexcept {
  if (unix_seconds() != o.unix_seconds()) return unix_seconds() < o.unix_seconds();
  return nanos_ < o.nanos_;
}

}  // namespace quorl::core
