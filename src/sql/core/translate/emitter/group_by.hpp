// GROUP BY: rows in group order (read back from a sorter filled by the main loop, or straight from the
// main loop when its access path already delivers that order) are compared key by key with the previous
// row; a change outputs the finished group through the output subroutine and resets the accumulators
// through the clear subroutine; every row steps the aggregates, and the first row of a group records its
// plain columns.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "sql/core/translate/emitter/emit_context.hpp"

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
  BranchOffset label_output_start, label_output_skip, label_after_group_columns, label_output_emit,
      label_group_by_end, label_clear_start, label_sorter_loop, label_sorter_end, label_same_group;
  // Sorter row source: the sorter and pseudo cursors and, per sorter column, the register it is copied to.
  bool from_sorter = false;
  std::size_t sorter_cursor = 0;
  std::size_t pseudo_cursor = 0;
  std::vector<std::optional<std::size_t>> column_map;
};

EngineStatus emit_group_by_setup(ProgramBuilder& b, EmitContext& ctx, const GroupBy& group_by, SelectPlan& plan);
EngineStatus emit_group_by_loop_body(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan);
EngineStatus emit_group_by_step(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan);
EngineStatus emit_group_by_finish(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan);

}  // namespace quorl::core
