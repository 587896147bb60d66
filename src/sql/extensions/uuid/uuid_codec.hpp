// UUIDs (RFC 9562): random version 4 and time-ordered version 7, and the time of a version-7 UUID. Their
// text forms are types/uuid_text.hpp, shared with the compatibility layer.
#pragma once

#include <cstdint>
#include <optional>

#include "sql/core/types/uuid_text.hpp"

namespace quorl::core {

// The largest millisecond count the 48-bit time field of a version-7 UUID holds.
inline constexpr std::uint64_t kMaxUuid7Millis = (std::uint64_t{1} << 48) - 1;

// None when the operating system's random source fails.
std::optional<Uuid> new_uuid4();
// requires: millis <= kMaxUuid7Millis. The counter and random bits are random.
std::optional<Uuid> new_uuid7(std::uint64_t millis);

// The first 48 bits, big-endian: the milliseconds of a version-7 UUID.
std::uint64_t uuid_millis(const Uuid& u) noexcept;

}  // namespace quorl::core
