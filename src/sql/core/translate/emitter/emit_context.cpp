/*
 * Sets up the state an emission starts from: three fresh labels for each table's loop, an empty
 * left-join slot per table, and the schema and extensions that the expression environment refers
 * to. The schema is kept by address, so it must outlive the context. Optional registers and labels
 * stay unset until an emitter fills them.
 */
#include "sql/core/translate/emitter/emit_context.hpp"

#include "sql/core/translate/emitter/group_by_meta.hpp"

namespace quorl::core {

EmitContext::EmitContext(ProgramBuilder& b, const Schema& schema, const ExtensionLookup* extensions,
                         std::size_t table_count, std::size_t result_column_count) {
  loop_labels.reserve(table_count);
  for (std::size_t i = 0; i < table_count; ++i) {
    BranchOffset start = b.allocate_label();
    BranchOffset next = b.allocate_label();
    BranchOffset exit = b.allocate_label();
    loop_labels.push_back(TableLoopLabels{start, next, exit, std::nullopt, std::nullopt});
  }
  meta_left_joins.resize(table_count);
  result_column_sorter_positions.reserve(result_column_count);
  // Starts as the identity: result column i sits at position i.
  for (std::size_t i = 0; i < result_column_count; ++i) result_column_sorter_positions.push_back(i);
  resolver.schema = &schema;
  resolver.extensions = extensions;
}

EmitContext::~EmitContext() = default;
EmitContext::EmitContext(EmitContext&&) noexcept = default;

EngineError label_main_loop_end_not_set() { return EngineError::internal("label_main_loop_end not set"); }
EngineError reg_result_cols_start_not_set() { return EngineError::internal("reg_result_cols_start not set"); }

}  // namespace quorl::core
