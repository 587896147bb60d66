// Unicode character properties that the text readers need: the White_Space set and the simple
// (one-to-one) case mappings. The tables are generated at build time from Python's Unicode database
// by tools/gen_unicode.py.
#pragma once

#include <string>
#include <string_view>

namespace meridra::common {

bool is_unicode_whitespace(char32_t cp) noexcept;

// Simple case mapping: code points whose full mapping is not a single code point map to themselves.
char32_t to_upper(char32_t cp) noexcept;
char32_t to_lower(char32_t cp) noexcept;

// Whole-text case mapping over UTF-8 (invalid bytes are copied as they are).
std::string to_upper_utf8(std::string_view text);
std::string to_lower_utf8(std::string_view text);

// Full case mapping over UTF-8: one character may become several (German sharp s upper-cases to SS), and a
// capital sigma that ends a word lower-cases to the final small sigma. Invalid bytes are copied.
std::string to_upper_full_utf8(std::string_view text);
std::string to_lower_full_utf8(std::string_view text);

// The text with leading and trailing Unicode white space removed.
std::string_view trim_unicode_whitespace(std::string_view text) noexcept;

// The text without a leading UTF-8 byte-order mark (EF BB BF), which editors put before text files (an
// ESRI .prj saved as "UTF-8 with BOM") and which is no character of the text.
std::string_view skip_byte_order_mark(std::string_view text) noexcept;

}  // namespace meridra::common
