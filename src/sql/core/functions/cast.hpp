// CAST: the one conversion of a value to the storage class that a type name implies. It serves the CAST
// expression and converts the operands of replace, LIKE and REGEXP to text. Never fails.
#pragma once

#include <string_view>

#include "sql/core/types/value.hpp"

namespace quorl::core {

// The target is affinity_from_type_name of `type_name` as passed (the translator upper-cases it). NULL
// stays NULL. To TEXT: the value's text form (a blob's bytes read as UTF-8, invalid bytes replaced). To
// BLOB: the bytes of the text form, except that a blob keeps its bytes unchanged. To INTEGER, REAL and
// NUMERIC: a float truncates (saturating), text and blobs are read by the CAST readers.
Value exec_cast(const Value& value, std::string_view type_name);

// exec_cast(value, "TEXT") without the name lookup.
Value cast_to_text(const Value& value);

}  // namespace quorl::core
