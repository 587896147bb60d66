// The state of a GROUP BY while its query is emitted: the registers that hold the group's key, its plain
// columns and the previous row's key, the return registers and labels of the output and clear
// subroutines, and, when the rows come back from a sorter, the cursors they are read through. The GROUP
// BY emitter (group_by.hpp) fills it; the emission context of the query holds it.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "sql/core/vdbe/operands.hpp"

namespace quorl::core {

struct GroupByMeta {
  std::size_t reg_output_return = 0;
  std::size_t reg_data_flag = 0;
  std::size_t reg_abort_flag = 0;
  std::size_t reg_compare_start = 0;
  std::size_t reg_group_columns_start = 0;
  std::size_t reg_sorter_data = 0;
  std::size_t reg_keys_start = 0;
  std::size_t reg_clear_return = 0;
  std::size_t sorter_column_count = 0;
  std::size_t non_group_column_count = 0;
  vdbe::BranchOffset label_output_start, label_output_skip, label_after_group_columns, label_output_emit,
      label_group_by_end, label_clear_start, label_sorter_loop, label_sorter_end, label_same_group;
  // Sorter row source: the sorter and pseudo cursors and, per sorter column, the register it is copied to.
  bool from_sorter = false;
  std::size_t sorter_cursor = 0;
  std::size_t pseudo_cursor = 0;
  std::vector<std::optional<std::size_t>> column_map;
};

}  // namespace quorl::core
