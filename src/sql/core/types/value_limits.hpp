// The largest text, blob or record, in bytes, that the engine builds. Functions and operators whose
// result can grow beyond its input (zeroblob, randomblob, printf, replace, concatenation, group_concat,
// the JSON writers, MakeRecord ...) check against it before they allocate, so a query cannot ask the
// process for an unbounded amount of memory. Every such failure is the one run-time error below.
#pragma once

#include <cstddef>

#include "sql/core/error.hpp"

namespace quorl::core {

inline constexpr std::size_t kMaxValueLength = 1'000'000'000;

// The error of a result that would exceed kMaxValueLength: Constraint "string or blob too big".
inline EngineError string_or_blob_too_big() {
  return EngineError(EngineError::Kind::Constraint, "string or blob too big");
}

// OK when a result of `length` bytes is allowed: at most `limit`, which is the value length unless a
// caller narrows it (the writers' tests do, to reach the limit without building a gigabyte).
inline EngineResult<meridra::common::Unit> check_value_length(std::size_t length,
                                                             std::size_t limit = kMaxValueLength) {
  if (length > limit) return meridra::common::Err{string_or_blob_too_big()};
  return meridra::common::Unit{};
}

}  // namespace quorl::core
