// Building blocks of the diagnostic forms of values and records (logs and assertion texts only).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorl::core {

// A quoted, escaped rendering of text bytes; invalid UTF-8 is shown as U+FFFD.
std::string debug_quoted(std::string_view bytes);
// "[1, 2, 3]"
std::string debug_bytes(std::span<const std::uint8_t> bytes);
// Finite floats in the shortest form keeping ".0"; "inf", "-inf", "NaN".
std::string debug_float(double d);

}  // namespace quorl::core
