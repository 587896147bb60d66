// The largest text or blob, in bytes, that the engine builds. Functions and operators whose result can
// grow beyond its input (zeroblob, randomblob, printf, replace, concatenation ...) check against it before
// they allocate, so a query cannot ask the process for an unbounded amount of memory.
#pragma once

#include <cstddef>

#include "sql/core/error.hpp"

namespace quorl::core {

inline constexpr std::size_t kMaxValueLength = 1'000'000'000;

// The error of a result that would exceed kMaxValueLength: Constraint "string or blob too big".
inline EngineError string_or_blob_too_big() { return EngineError(EngineError::Kind::Constraint, "string or blob too big"); }

// OK when a result of `length` bytes is allowed.
inline EngineResult<meridra::common::Unit> check_value_length(std::size_t length) {
  if (length > kMaxValueLength) return meridra::common::Err{string_or_blob_too_big()};
  return meridra::common::Unit{};
}

}  // namespace quorl::core
