// VectorFunc: the vector functions (all deterministic) with their SQL names.
#pragma once

#include <cstdint>

#include "sql/core/functions/func_kind.hpp"

namespace quorl::core {

enum class VectorFuncKind : std::uint8_t { Vector, Vector32, Vector64, VectorExtract, VectorDistanceCos };

// "vector", "vector32", "vector64", "vector_extract", "vector_distance_cos"
const FuncNames& vector_func_names(VectorFuncKind kind) noexcept;

class VectorFunc : public FuncKind<VectorFuncKind, &vector_func_names> {
 public:
  using enum VectorFuncKind;
  using FuncKind::FuncKind;
  static constexpr int kCount = static_cast<int>(VectorDistanceCos) + 1;
};

}  // namespace quorl::core
