// LIKE and GLOB patterns translated into regular expressions anchored at both ends, for the
// regular-expression engine behind the pattern functions. Pure text work, no compilation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorl::core {

// Appends one character (its UTF-8 bytes), with a backslash before it when it is one of the
// regular-expression meta characters \ . + * ? ( ) | [ ] { } ^ $ # & - ~.
void escape_regex_char(std::string& out, std::string_view ch);

// ^ .. $ with % as .*, _ as ., everything else literal. With an escape character, the character after it
// is literal (% and _ included) and an escape at the very end is dropped; the escape test comes first,
// so the escape may itself be % or _.
std::string like_to_regex(std::string_view pattern, std::optional<std::string_view> escape = std::nullopt);

// ^ .. $ with * as .*, ? as ., and [..] classes ([^..] negated; a ] right after [ or [^ and a - in first
// position are members). None when a class is not closed.
std::optional<std::string> glob_to_regex(std::string_view pattern);

}  // namespace quorl::core
