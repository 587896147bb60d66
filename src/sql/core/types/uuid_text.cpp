/*
 * Writes and reads the text forms of a UUID; a form with braces or a prefix is cut down to the
 * hyphenated one, and read_digits does the final decoding.
 */
#include "sql/core/types/uuid_text.hpp"

#include "sql/core/types/ascii.hpp"

namespace quorl::core {

namespace {

constexpr bool hyphen_at(std::size_t i) noexcept { return i == 8 || i == 13 || i == 18 || i == 23; }

// 32 hexadecimal digits, taken two to a byte; `skip` says which positions of `text` hold no digit.
template <class Skip>
std::optional<Uuid> read_digits(std::string_view text, Skip skip) {
  Uuid u{};
  // Counts digits, not characters, and n / 2 indexes u unchecked: callers must leave exactly 32
  // positions unskipped.
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (skip(i)) continue;
    const int d = hex_digit_value(text[i]);
    if (d < 0) return std::nullopt;
    // The second digit pushes the first into the high half: "a7" gives 0x0a, then 0xa7.
    u[n / 2] = static_cast<std::uint8_t>(u[n / 2] << 4 | d);
    ++n;
  }
  return u;
}

}  // namespace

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

std::optional<Uuid> parse_hyphenated_uuid(std::string_view t) {
  if (t.size() != 36) return std::nullopt;
  // read_digits skips these positions without looking at them, so the hyphens must be checked
  // here.
  for (std::size_t i : {8, 13, 18, 23}) {
    if (t[i] != '-') return std::nullopt;
  }
  return read_digits(t, hyphen_at);
}

std::optional<Uuid> parse_uuid(std::string_view t) {
  if (t.size() == 32) return read_digits(t, [](std::size_t) { return false; });
  if (t.size() == 38 && t.front() == '{' && t.back() == '}') return parse_hyphenated_uuid(t.substr(1, 36));
  if (t.size() == 45 && t.substr(0, 9) == "urn:uuid:") return parse_hyphenated_uuid(t.substr(9));
  return parse_hyphenated_uuid(t);
}

}  // namespace quorl::core
