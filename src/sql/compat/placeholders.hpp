// The compatibility layer's parameters: "$N" placeholders rewritten into the engine's positional "?"
// with the N-th parameter converted into a wrapper value, once per occurrence and in text order.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "sql/compat/sql_value.hpp"
#include "sql/compat/wrapper/wrapper_value.hpp"

namespace strellum {

struct RewrittenSql {
  std::string sql;
  std::vector<WrapperValue> params;
};

// Quoted texts ('...' with '' inside, "...") are copied unchanged; a "$" followed by digits is a
// placeholder. Errors (messages): "invalid parameter placeholder: ${}" when the digits do not fit 64 bits,
// "parameter ${} is out of range (have {} params)" for 0 or beyond the list.
meridra::common::Result<RewrittenSql, std::string> rewrite_placeholders(std::string_view sql,
                                                                       std::span<const SqlValue> params);

// The wrapper value a parameter binds as: Bool as 0/1, the time kinds and dates as their counts, texts,
// JSON and decimals as text, a UUID as its 36-character text, arrays as the diagnostic form of their
// elements. Never fails.
WrapperValue to_wrapper_value(const SqlValue& value);

}  // namespace strellum
