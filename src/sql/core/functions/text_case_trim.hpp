// upper, lower, trim, ltrim and rtrim: texts change, most other values come back unchanged.
#pragma once

#include <string_view>

#include "sql/core/types/value.hpp"

namespace quorl::core {

// A Text by the full Unicode case mapping (one character may become several); any other value unchanged.
Value exec_upper(const Value& v);
Value exec_lower(const Value& v);

// Without `chars` (null): a Text loses Unicode white space at the start (ltrim), the end (rtrim) or both
// (trim); any other value comes back unchanged. With `chars`: NULL gives NULL, a blob comes back unchanged,
// other values are trimmed as their text form of the characters of `chars`' text form (a NULL `chars`
// is the empty set).
Value exec_ltrim(const Value& v, const Value* chars);
Value exec_rtrim(const Value& v, const Value* chars);
Value exec_trim(const Value& v, const Value* chars);

// Whether the character `ch` (its bytes) is one of the characters of the text `set`.
bool char_set_contains(std::string_view set, std::string_view ch);

// The part of `text` left when whole characters that occur in `set` are removed from the start (left),
// the end (right) or both.
std::string_view trim_char_set(std::string_view text, std::string_view set, bool left, bool right);

}  // namespace quorl::core
