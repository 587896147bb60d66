/*
 * Moves a module's best-index answer into engine-owned storage, freeing the module's allocations
 * and nulling their pointers so that a later release finds nothing to free.
 */
#include "sql/core/ext/vtab/index_info.hpp"

#include <cstdlib>

#include "common/utf8.hpp"

namespace quorl::core {

IndexInfo IndexInfo::from_ffi(ExtIndexInfo& info) {
  IndexInfo out;
  if (info.constraint_usages) {
    out.constraint_usages.reserve(static_cast<std::size_t>(info.constraint_usage_count));
    for (std::uint64_t i = 0; i < info.constraint_usage_count; ++i) {
      const ExtConstraintUsage& u = info.constraint_usages[i];
      // An absent entry still takes its place, so position i keeps answering to entry i of the
      // module's array: present flags 1, 0 with a first argv_index of 1 give indexes 1 and 0.
      out.constraint_usages.push_back(u.present ? Usage{u.argv_index, u.omit != 0} : Usage{});
    }
    std::free(info.constraint_usages);
    info.constraint_usages = nullptr;
  }
  if (info.idx_str) {
    out.idx_str = meridra::common::to_utf8_lossy(info.idx_str);
    std::free(info.idx_str);
    info.idx_str = nullptr;
  }
  out.idx_num = info.idx_num;
  out.order_by_consumed = info.order_by_consumed != 0;
  out.estimated_cost = info.estimated_cost;
  out.estimated_rows = info.estimated_rows;
  return out;
}

}  // namespace quorl::core
