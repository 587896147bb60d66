/*
 * Looks up a vector function's names in a static table indexed by kind, so its rows must keep the
 * enum's order.
 */
#include "sql/core/functions/vector_func.hpp"

namespace quorl::core {

const FuncNames& vector_func_names(VectorFuncKind kind) noexcept {
  static constexpr FuncNames kNames[] = {
      {"vector", "Vector"}, {"vector32", "Vector32"}, {"vector64", "Vector64"},
      {"vector_extract", "VectorExtract"}, {"vector_distance_cos", "VectorDistanceCos"},
  };
  return kNames[static_cast<int>(kind)];
}

}  // namespace quorl::core
