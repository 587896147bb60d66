// EmitContext: the code-generation state of one statement, or of one SELECT emitted on its own (a compound
// arm, a subquery): the labels of every table's loop, the end labels, the registers of the result row,
// the aggregates, OFFSET and LIMIT, the ORDER BY sorter, the GROUP BY and LEFT JOIN state, and the
// expression environment. Emitters share it by exclusive reference; it lives for one emission.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "sql/core/translate/emitter/group_by_meta.hpp"
#include "sql/core/translate/expr/expr_env.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

using vdbe::ProgramBuilder;

struct LimitCtx {
  std::size_t reg_limit = 0;
  bool initialize_here = true;  // false: an enclosing emitter made the register and loads it
};

struct SorterMeta {
  std::size_t cursor_id = 0;
  std::size_t reg_sorter_data = 0;
  bool keeps_first = false;  // the sorter keeps only the rows a LIMIT lets through
};

// The values of an IN list a seek walks: an ephemeral index of the distinct values, read in the order of
// the sought index column, one seek per value.
struct InListLoop {
  std::size_t cursor = 0;
  BranchOffset top;   // where the next value is read and sought
  BranchOffset next;  // where the loop moves to the next value (a seek that found nothing goes there)
  bool backwards = false;
};

// Where a range of an index ends, for a statement that estimates the range's entries once it stands on
// the first: the end test's key (registers key_reg.., `width` of them; none when the range runs to the
// index's end in its direction), the direction, and whether entries equal to the key are still inside.
struct RangeEnd {
  std::size_t key_reg = 0;
  std::size_t width = 0;
  bool backwards = false;
  bool past_equal = false;
};

struct TableLoopLabels {
  BranchOffset start;     // first instruction of the loop body
  BranchOffset next_row;  // where the loop advances
  BranchOffset exit;      // first instruction after the loop
  std::optional<InListLoop> in_list;
  std::optional<RangeEnd> range_end;  // a seek of one range of a schema index
};

struct LeftJoinMeta {
  std::size_t reg_match_flag = 0;
  BranchOffset label_set_match;
  BranchOffset label_check_match;
};

struct EmitContext {
  EmitContext(ProgramBuilder& b, const Schema& schema, const ExtensionLookup* extensions, std::size_t table_count,
              std::size_t result_column_count);
  ~EmitContext();
  EmitContext(EmitContext&&) noexcept;

  std::optional<std::size_t> reg_agg_start;
  std::optional<std::size_t> reg_nonagg_flag;
  // The bare columns of an aggregate query (bare_columns.hpp); without GROUP BY they are captured into
  // consecutive registers from reg_bare_columns_start, with GROUP BY into the group's column block.
  std::vector<Expr> bare_columns;
  std::optional<std::size_t> reg_bare_columns_start;
  std::optional<std::size_t> reg_result_cols_start;
  std::optional<std::size_t> reg_offset;
  std::optional<std::size_t> reg_limit_offset_sum;
  std::optional<LimitCtx> limit_ctx;
  std::optional<SorterMeta> meta_sort;
  std::vector<std::size_t> result_column_sorter_positions;
  std::optional<std::vector<std::size_t>> result_columns_to_skip;
  std::unique_ptr<GroupByMeta> meta_group_by;
  std::vector<TableLoopLabels> loop_labels;
  std::vector<std::optional<LeftJoinMeta>> meta_left_joins;
  std::optional<BranchOffset> label_main_loop_end;
  std::optional<BranchOffset> label_query_end;
  bool order_by_consumed = false;
  ExprEnv resolver;
};

EngineError label_main_loop_end_not_set();
EngineError reg_result_cols_start_not_set();

}  // namespace quorl::core
