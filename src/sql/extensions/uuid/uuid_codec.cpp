#include "sql/extensions/uuid/uuid_codec.hpp"

#include "common/invariant.hpp"
#include "common/os_random.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

namespace {

// The version nibble and the RFC 9562 variant bits (10xx).
void stamp(Uuid& u, std::uint8_t version) {
  u[6] = static_cast<std::uint8_t>((u[6] & 0x0F) | (version << 4));
  u[8] = static_cast<std::uint8_t>((u[8] & 0x3F) | 0x80);
}

std::optional<Uuid> from_hex(std::string_view digits) {
  Uuid u{};
  for (std::size_t i = 0; i < 16; ++i) {
    const int hi = hex_digit_value(digits[2 * i]);
    const int lo = hex_digit_value(digits[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    u[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return u;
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
  for (int i = 0; i < 6; ++i) u[i] = static_cast<std::uint8_t>(millis >> (40 - 8 * i));
  stamp(u, 7);
  return u;
}

std::string format_uuid(const Uuid& u) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[u[i] >> 4]);
    out.push_back(kHex[u[i] & 0x0F]);
  }
  return out;
}

std::optional<Uuid> parse_uuid(std::string_view t) {
  if (t.size() == 32) return from_hex(t);
  if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
  else if (t.size() == 45 && t.substr(0, 9) == "urn:uuid:") t = t.substr(9);
  if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') return std::nullopt;
  std::string digits;
  digits.reserve(32);
  for (std::size_t i = 0; i < 36; ++i) {
    if (i != 8 && i != 13 && i != 18 && i != 23) digits.push_back(t[i]);
  }
  return from_hex(digits);
}

std::uint64_t uuid_millis(const Uuid& u) noexcept {
  std::uint64_t v = 0;
  for (int i = 0; i < 6; ++i) v = (v << 8) | u[i];
  return v;
}

}  // namespace quorl::core
