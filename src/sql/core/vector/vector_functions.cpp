/*
 * SQL entry points that turn an argument run into a blob, a text or a number. Each checks its
 * argument count first, then leaves parsing and arithmetic to the vector type helpers, whose
 * errors come back unchanged. No state is kept between calls.
 */
#include "sql/core/vector/vector_functions.hpp"

#include "sql/core/types/numeric.hpp"
#include "sql/core/vector/vector_types.hpp"

namespace quorl::core {

namespace {

meridra::common::Err<EngineError> conversion_error(const char* message) {
  return meridra::common::Err{EngineError(EngineError::Kind::ConversionError, message)};
}

}  // namespace

EngineResult<Value> exec_vector32(std::span<const Value> args) {
  if (args.size() != 1) return conversion_error("vector32 requires exactly one argument");
  MERIDRA_TRY(VectorValue v, parse_vector_arg(args[0], RequestedVectorType::Float32));
  return Value::blob(std::move(v.data));
}

// The result needs its closing type byte: two doubles are 16 bytes, and without the byte that even
// length would read back as four 32-bit floats.
EngineResult<Value> exec_vector64(std::span<const Value> args) {
  if (args.size() != 1) return conversion_error("vector64 requires exactly one argument");
  MERIDRA_TRY(VectorValue v, parse_vector_arg(args[0], RequestedVectorType::Float64));
  return vector_to_blob(v);
}

EngineResult<Value> exec_vector_extract(std::span<const Value> args) {
  if (args.size() != 1) return conversion_error("vector_extract requires exactly one argument");
  if (!args[0].is_blob()) return conversion_error("Expected blob value");
  const Blob& bytes = args[0].as_blob();
  // Must come before the type lookup, which refuses an empty blob; vector32('[]') yields one, so
  // it prints back as "[]".
  if (bytes.empty()) return Value::text("[]");
  MERIDRA_TRY(VectorType type, vector_type_from_blob(bytes));
  return Value::text(vector_to_text(vector_from_blob_bytes(bytes, type)));
}

// A text argument becomes a 32-bit vector here, so pairing it with a stored 64-bit vector of equal
// length fails with "Invalid vector type".
EngineResult<Value> exec_vector_distance_cos(std::span<const Value> args) {
  if (args.size() != 2) return conversion_error("vector_distance_cos requires exactly two arguments");
  MERIDRA_TRY(VectorValue a, parse_vector_arg(args[0], RequestedVectorType::Any));
  MERIDRA_TRY(VectorValue b, parse_vector_arg(args[1], RequestedVectorType::Any));
  MERIDRA_TRY(double d, cosine_distance(a, b));
  // Norms past the range (elements near 1e38 in 32 bits) or NaN elements give no distance: NULL, as every
  // result that is not a number is.
  return Numeric::real(d).to_value();
}

}  // namespace quorl::core
