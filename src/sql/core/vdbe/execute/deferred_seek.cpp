#include "sql/core/vdbe/execute/deferred_seek.hpp"

#include "sql/core/vdbe/execute/common.hpp"

namespace quorl::core::vdbe::exec {

EngineStatus finish_deferred_seek(const Program& program, ProgramState& state, std::size_t cursor_id) {
  const auto [index_id, table_id] = *state.pending_seeks[cursor_id];
  state.pending_seeks[cursor_id].reset();
  BTreeCursor& index = btree(state, index_id);
  BTreeSlot& table = state.cursor(table_id).as_btree();
  table.null_row = false;
  MERIDRA_TRY(std::optional<std::int64_t> rowid, index.rowid());
  if (rowid) {
    MERIDRA_CHECK(table.cursor->seek(*rowid, SeekOperator::GE, true));
    return meridra::common::Unit{};
  }
  // An index of a table without row ids: the entry's values after the index columns are the table's key.
  const CursorType& type = cursor_type(program, index_id);
  if (type.kind != CursorType::Kind::BTreeIndex || !type.index || !index.has_record()) return meridra::common::Unit{};
  MERIDRA_TRY(const ImmutableRecord* rec, index.record());
  const std::size_t n = type.index->columns.size();
  if (rec->size() <= n) return meridra::common::Unit{};
  std::vector<ValueRef> key(rec->values().begin() + static_cast<std::ptrdiff_t>(n), rec->values().end());
  MERIDRA_CHECK(table.cursor->seek(std::span<const ValueRef>(key), SeekOperator::GE, true));
  return meridra::common::Unit{};
}

}  // namespace quorl::core::vdbe::exec
