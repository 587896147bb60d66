// The date-time extension's instant and its 13-byte binary form, the TimeValue carried in BLOBs: a
// version byte 1, the seconds since 0001-01-01T00:00:00Z as a big-endian signed 64-bit number, and the
// nanoseconds as a big-endian unsigned 32-bit number (1,000,000,000 or more marks a leap second, allowed
// only in the 59th second of a minute). An instant is always UTC, held as a zone-less date-time of the
// calendar library (years -262143 to 262142).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/result.hpp"
#include "sql/core/datetime/naive_datetime.hpp"

namespace quorl::core {

enum class TimeError : std::uint8_t {
  InvalidDatetimeFormat,
  InvalidTimeBlobSize,
  MismatchTimeBlobVersion,
  RoundingError,
  TimeCreationError,
};

// "invalid datetime format", "invalid time blob size", "mismatch time blob version", "rounding error",
// "time creation error".
const char* time_error_text(TimeError e) noexcept;

template <class T>
using TimeResult = meridra::common::Result<T, TimeError>;

// Seconds from 0001-01-01T00:00:00Z to the Unix epoch.
inline constexpr std::int64_t kEpochFromYearOne = 62'135'596'800;

using TimeBlob = std::array<std::uint8_t, 13>;

TimeBlob encode_time_blob(const NaiveDateTime& t) noexcept;

// Checks, in order: 13 bytes (InvalidTimeBlobSize), version 1 (MismatchTimeBlobVersion), an instant in
// the calendar with nanoseconds below 2e9 and a leap second only at second 59 (InvalidDatetimeFormat).
TimeResult<NaiveDateTime> decode_time_blob(std::span<const std::uint8_t> bytes);

}  // namespace quorl::core
