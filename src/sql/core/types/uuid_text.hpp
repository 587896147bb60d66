// The text forms of a UUID (RFC 9562): its 16 bytes in standard order written as 36 lowercase characters,
// and the forms read back. One owner for the UUID extension (sql/extensions) and the compatibility
// layer's typed values (sql/compat): neither stands on the other, and both may stand on types/.
// Stateless; safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorl::core {

using Uuid = std::array<std::uint8_t, 16>;

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lowercase hexadecimal in groups of 8-4-4-4-12.
std::string format_uuid(const Uuid& u);

// The hyphenated form alone: 36 characters, hyphens at 8, 13, 18 and 23, hexadecimal digits in either
// case everywhere else.
std::optional<Uuid> parse_hyphenated_uuid(std::string_view text);

// Every form RFC 9562 texts come in: the hyphenated form, 32 digits without hyphens, the hyphenated form
// in braces, or it after "urn:uuid:"; hexadecimal digits in either case.
std::optional<Uuid> parse_uuid(std::string_view text);

}  // namespace quorl::core
