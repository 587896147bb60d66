/*
 * Converts instants to and from the 13-byte blob and names the time errors. The blob counts
 * seconds from year one while the calendar library counts from 1970, so encoding adds
 * kEpochFromYearOne and decoding subtracts it.
 */
#include "sql/extensions/time/time_value.hpp"

#include <limits>

namespace quorl::core {

using meridra::common::Err;

const char* time_error_text(TimeError e) noexcept {
  switch (e) {
    case TimeError::InvalidDatetimeFormat: return "invalid datetime format";
    case TimeError::InvalidTimeBlobSize: return "invalid time blob size";
    case TimeError::MismatchTimeBlobVersion: return "mismatch time blob version";
    case TimeError::RoundingError: return "rounding error";
    case TimeError::TimeCreationError: return "time creation error";
  }
  // Reached only by a value outside the enumeration, so the function returns a usable string in
  // every case.
  return "time creation error";
}

TimeBlob encode_time_blob(const NaiveDateTime& t) noexcept {
  TimeBlob b{};
  b[0] = 1;
  const auto field = static_cast<std::uint64_t>(t.unix_seconds() + kEpochFromYearOne);
  // Most significant byte first, with shifts from 56 down to 0. The Unix epoch is 62,135,596,800,
  // stored as 00 00 00 0E 77 91 F7 00.
  for (int i = 0; i < 8; ++i) b[1 + i] = static_cast<std::uint8_t>(field >> (56 - 8 * i));
  for (int i = 0; i < 4; ++i) b[9 + i] = static_cast<std::uint8_t>(t.nanos() >> (24 - 8 * i));
  return b;
}

TimeResult<NaiveDateTime> decode_time_blob(std::span<const std::uint8_t> bytes) {
  // The size is checked before any byte is indexed.
  if (bytes.size() != 13) return Err{TimeError::InvalidTimeBlobSize};
  if (bytes[0] != 1) return Err{TimeError::MismatchTimeBlobVersion};
  std::uint64_t field = 0;
  for (int i = 1; i <= 8; ++i) field = (field << 8) | bytes[i];
  std::uint32_t nanos = 0;
  for (int i = 9; i <= 12; ++i) nanos = (nanos << 8) | bytes[i];
  // Reading the bits as signed restores instants before year one, which were stored as negative
  // numbers.
  const auto since_year_one = static_cast<std::int64_t>(field);
  // Far outside the calendar the subtraction below could overflow; such values are refused anyway.
  if (since_year_one < std::numeric_limits<std::int64_t>::min() + kEpochFromYearOne) {
    return Err{TimeError::InvalidDatetimeFormat};
  }
  const auto t = NaiveDateTime::from_unix(since_year_one - kEpochFromYearOne, nanos);
  if (!t) return Err{TimeError::InvalidDatetimeFormat};
  return *t;
}

}  // namespace quorl::core
