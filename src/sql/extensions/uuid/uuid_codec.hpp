// UUIDs (RFC 9562): random version 4 and time-ordered version 7, their 36-character lowercase text form
// and the text forms read back (32 hexadecimal digits, hyphenated, in braces, after "urn:uuid:").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorl::core {

using Uuid = std::array<std::uint8_t, 16>;

// The largest millisecond count the 48-bit time field of a version-7 UUID holds.
inline constexpr std::uint64_t kMaxUuid7Millis = (std::uint64_t{1} << 48) - 1;

// None when the operating system's random source fails.
std::optional<Uuid> new_uuid4();
// requires: millis <= kMaxUuid7Millis. The counter and random bits are random.
std::optional<Uuid> new_uuid7(std::uint64_t millis);

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lowercase.
std::string format_uuid(const Uuid& u);

// The hyphenated form (hyphens at 8, 13, 18 and 23), 32 digits without hyphens, the hyphenated form in
// braces, or it after "urn:uuid:"; hexadecimal digits in either case.
std::optional<Uuid> parse_uuid(std::string_view text);

// The first 48 bits, big-endian: the milliseconds of a version-7 UUID.
std::uint64_t uuid_millis(const Uuid& u) noexcept;

}  // namespace quorl::core
