/*
 * Builds UUIDs by filling bytes from the operating system's random source and then fixing the
 * version and variant bits.
 */
#include "sql/extensions/uuid/uuid_codec.hpp"

#include "common/invariant.hpp"
#include "common/os_random.hpp"

namespace quorl::core {

namespace {

// The version nibble and the RFC 9562 variant bits (10xx).
void stamp(Uuid& u, std::uint8_t version) {
  // The low four bits stay random: 0xAB becomes 0x4B for version 4.
  u[6] = static_cast<std::uint8_t>((u[6] & 0x0F) | (version << 4));
  u[8] = static_cast<std::uint8_t>((u[8] & 0x3F) | 0x80);
}

}  // namespace

std::optional<Uuid> new_uuid4() {
  Uuid u{};
  if (!meridra::common::fill_os_random(u)) return std::nullopt;
  stamp(u, 4);
  return u;
}

std::optional<Uuid> new_uuid7(std::uint64_t millis) {
  MERIDRA_INVARIANT(millis <= kMaxUuid7Millis, "a version-7 timestamp fits 48 bits");
  Uuid u{};
  if (!meridra::common::fill_os_random(std::span<std::uint8_t>(u).subspan(6))) return std::nullopt;
  // Big-endian milliseconds in bytes 0 to 5, so byte order follows time; bytes 6 to 15 stay random
  // except for stamp's bits.
  for (int i = 0; i < 6; ++i) u[i] = static_cast<std::uint8_t>(millis >> (40 - 8 * i));
  stamp(u, 7);
  return u;
}

std::uint64_t uuid_millis(const Uuid& u) noexcept {
  std::uint64_t v = 0;
  for (int i = 0; i < 6; ++i) v = (v << 8) | u[i];
  return v;
}

}  // namespace quorl::core
