// Vectors of 32- or 64-bit floats stored in blobs, as the vector functions read and write them. The
// stored form is the elements' little-endian IEEE 754 bytes; a 64-bit vector ends with the type byte 2,
// and a 32-bit one may end with the type byte 1 (read, never written). Elements print as their shortest
// round-trip decimal without an exponent. Failures are ConversionError with the messages below.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

enum class VectorType : std::uint8_t { Float32, Float64 };

struct VectorValue {
  VectorType vector_type;
  std::size_t dims;
  std::vector<std::uint8_t> data;  // the element bytes (a trailing type byte 1 of a stored Float32 kept)
};

// The type a stored blob holds; "Invalid vector value" for the empty blob and for a length that does not
// fit its type byte, "Invalid vector type" for an odd length ending in another byte.
EngineResult<VectorType> vector_type_from_blob(std::span<const std::uint8_t> bytes);

// requires: `type` is vector_type_from_blob of the bytes
VectorValue vector_from_blob_bytes(std::span<const std::uint8_t> bytes, VectorType type);

// What a vector argument asks for: a 32-bit vector, a 64-bit one, or whatever the value holds (a text
// then gives a 32-bit vector).
enum class RequestedVectorType : std::uint8_t { Float32, Float64, Any };

// A blob (checked against the requested type: "Invalid vector type") or a text "[1, 2.5, -3]" (white
// space allowed around the whole and each element; "Invalid vector value" for a malformed text or an
// element that is empty, not a number, infinite or NaN). NULL and numbers: "Invalid vector type".
EngineResult<VectorValue> parse_vector_arg(const Value& v, RequestedVectorType requested);

// A 64-bit vector's stored form: the element bytes and the type byte 2.
Value vector_to_blob(const VectorValue& v);

// "[e1,e2,...]" over the whole elements present, each the shortest decimal that reads back to it
// (1, -2.5, 0.1, -0, NaN, inf).
std::string vector_to_text(const VectorValue& v);

// 1 - cos(angle) between two vectors of the same type and length, accumulated in their precision.
// "Invalid vector dimensions", "Invalid vector type", or "Invalid vector value" (a non-finite element, no
// elements, a zero vector).
EngineResult<double> cosine_distance(const VectorValue& a, const VectorValue& b);

}  // namespace quorl::core
