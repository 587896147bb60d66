// The best-index exchange with a virtual-table module: the constraint and ORDER BY descriptions handed to
// the module's best_idx, and IndexInfo, the engine's own copy of its ExtIndexInfo answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/ext/extension_api.hpp"

namespace quorl::core {

extern "C" {
// One usable or unusable WHERE comparison on a column: operator codes EQ 2, LT 4, LE 8, GT 16, GE 32, NE 68.
struct ExtConstraintInfo {
  std::int32_t column;
  std::uint8_t op;
  std::uint8_t usable;
};
struct ExtOrderByInfo {
  std::int32_t column;
  std::uint8_t desc;
};
}

static_assert(sizeof(ExtConstraintInfo) == 8 && sizeof(ExtOrderByInfo) == 8);

struct IndexInfo {
  struct Usage {
    std::uint32_t argv_index = 0;  // 1-based filter argument; 0: unused
    bool omit = false;
  };
  std::vector<Usage> constraint_usages;
  std::optional<std::string> idx_str;
  std::int32_t idx_num = 0;
  bool order_by_consumed = false;
  double estimated_cost = 0;
  std::int64_t estimated_rows = 0;

  // Copies the answer and releases what the module handed over (the usage array and idx_str, whose
  // invalid UTF-8 becomes U+FFFD). An entry without its present flag reads as unused.
  static IndexInfo from_ffi(ExtIndexInfo& info);
};

}  // namespace quorl::core
