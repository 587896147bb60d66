// zeroblob, randomblob and random: blobs of a requested size and numbers from the operating system's
// random source.
#pragma once

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

// A blob of max(count, 0) zero bytes. The count: an Integer; a Float truncated (saturating); a Text as CAST
// to INTEGER reads it (its sign and leading digits, saturating); anything else 0. Fails with "string or
// blob too big" above the engine's value length, before allocating.
EngineResult<Value> exec_zeroblob(const Value& count);

// A blob of max(count, 1) random bytes; the count is read as for zeroblob, except that NULL and a blob
// count as 1. Fails as zeroblob does, and with InternalError when the random source fails.
EngineResult<Value> exec_randomblob(const Value& count);

// A random 64-bit signed integer.
EngineResult<Value> exec_random();

}  // namespace quorl::core
