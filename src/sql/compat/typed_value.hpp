// The compatibility layer's reading of a result value: a wrapper value turned into a SqlValue guided by
// its column's declared type (dates, times, timestamps and UUIDs), and the text parsers it uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sql/compat/sql_value.hpp"
#include "sql/compat/wrapper/wrapper_value.hpp"

namespace strellum {

// Prefix tests on the ASCII-upper-cased declared type, in this order: DATETIME or TIMESTAMP, DATE,
// TIME, UUID. Integers become Timestamp, Date (low 32 bits) or Time counts unchanged; texts are parsed,
// and a text that does not parse stays Text; a 16-byte blob in a UUID column becomes Uuid (big-endian).
// Everything else keeps its plain kind. Never fails.
SqlValue typed_value(WrapperValue value, std::optional<std::string_view> declared_type);
// Whether typed_value keeps every value of a column of that declared type in its plain kind (none of the
// prefixes above): a reader of many rows decides it once per column instead of once per value.
bool plain_declared_type(std::optional<std::string_view> declared_type);

// "YYYY-MM-DDTHH:MM:SS[.f]" or with a blank instead of "T": microseconds since 1970-01-01 00:00:00
// (digits below the microsecond dropped).
std::optional<std::int64_t> parse_timestamp_text(std::string_view text);
// "YYYY-MM-DD": days since 1970-01-01.
std::optional<std::int32_t> parse_date_text(std::string_view text);
// "HH:MM:SS[.f]": microseconds since midnight.
std::optional<std::int64_t> parse_time_text(std::string_view text);
// 36 characters, groups of 8-4-4-4-12 hexadecimal digits joined by "-" (the hyphenated form alone; a
// plus sign may stand in place of the first digit, read as 0).
std::optional<Uint128> parse_uuid_text(std::string_view text);

}  // namespace strellum
