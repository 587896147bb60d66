/*
 * Builds zero-filled blobs, random blobs and random integers as SQL values. Both blob functions
 * read their count through one helper, raise it to their own minimum and check the length limit
 * before allocating. Random bytes come from the operating system, and its failure becomes an
 * internal error.
 */
#include "sql/core/functions/blob_random.hpp"

#include <cstdint>
#include <optional>

#include "common/numbers.hpp"
#include "common/os_random.hpp"
#include "common/saturating_cast.hpp"
#include "sql/core/types/text_to_number.hpp"
#include "sql/core/types/value_limits.hpp"

namespace quorl::core {

namespace {

// Gives none for NULL and blobs, so that each caller can put in its own default, 0 or 1.
std::optional<std::int64_t> blob_size(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Integer: return v.as_integer();
    case ValueKind::Float: return meridra::common::saturating_cast<std::int64_t>(v.as_float());
    // A text is the integer CAST reads from it: ' 3' and '3.0' are 3.
    case ValueKind::Text: return text_to_integer_value(v.text_bytes()).as_integer();
    default: return std::nullopt;
  }
}

EngineError random_source_failed() { return EngineError::internal("the operating system's random source failed"); }

}  // namespace

EngineResult<Value> exec_zeroblob(const Value& count) {
  // The clamp must come before the cast to unsigned, where -1 would become 18446744073709551615.
  const std::int64_t n = std::max<std::int64_t>(blob_size(count).value_or(0), 0);
  MERIDRA_CHECK(check_value_length(static_cast<std::uint64_t>(n)));
  return Value::blob(Blob(static_cast<std::size_t>(n), 0));
}

EngineResult<Value> exec_randomblob(const Value& count) {
  const std::int64_t n = std::max<std::int64_t>(blob_size(count).value_or(1), 1);
  MERIDRA_CHECK(check_value_length(static_cast<std::uint64_t>(n)));
  Blob bytes(static_cast<std::size_t>(n), 0);
  if (!meridra::common::fill_os_random(bytes)) return meridra::common::Err{random_source_failed()};
  return Value::blob(std::move(bytes));
}

EngineResult<Value> exec_random() {
  std::uint8_t bytes[8];
  if (!meridra::common::fill_os_random(bytes)) return meridra::common::Err{random_source_failed()};
  std::uint64_t u = 0;
  // Reads the bytes as little-endian: bytes[7] ends up on top, so its high bit decides the sign.
  for (int i = 7; i >= 0; --i) u = (u << 8) | bytes[i];
  return Value::integer(static_cast<std::int64_t>(u));
}

}  // namespace quorl::core
