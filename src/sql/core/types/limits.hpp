// The engine's size limits on single values: no text, blob or record may exceed kMaxLength bytes; an
// operation that would build a larger one fails with "string or blob too big" instead of exhausting
// memory.
#pragma once

#include <cstddef>

#include "sql/core/error.hpp"

namespace quorl::core {

inline constexpr std::size_t kMaxLength = 1'000'000'000;

inline EngineError string_or_blob_too_big() {
  return EngineError(EngineError::Kind::InvalidArgument, "string or blob too big");
}

}  // namespace quorl::core
