#include "sql/core/vdbe/execute/deferred_seek.hpp"

#include "sql/core/vdbe/execute/common.hpp"

namespace quorl::core::vdbe::exec {

namespace {

// Every entry of an index stands for a row of its table: one that leads to no row is an index that
// disagrees with its table (a file damaged, or written so elsewhere), which a read reports rather than
// answer with a row of NULLs.
EngineError entry_without_row(const Program& program, std::size_t index_id, const std::string& key) {
  const CursorType& type = cursor_type(program, index_id);
  const std::string index = type.index ? type.index->name : std::string("?");
  const std::string table = type.index ? type.index->table_name : std::string("?");
  return EngineError::corrupt("an entry of index " + index + " leads to no row of " + table + " (" + key + ")");
}

}  // namespace

EngineStatus finish_deferred_seek(const Program& program, ProgramState& state, std::size_t cursor_id) {
  const auto [index_id, table_id] = *state.pending_seeks[cursor_id];
  state.pending_seeks[cursor_id].reset();
  BTreeCursor& index = btree(state, index_id);
  BTreeSlot& table = state.cursor(table_id).as_btree();
  // An entry a write of the connection deleted since the index cursor came to it leads nowhere: its row
  // reads as NULLs.
  MERIDRA_TRY(const bool on_entry, index.on_entry());
  table.null_row = !on_entry;
  if (!on_entry) return meridra::common::Unit{};
  MERIDRA_TRY(std::optional<std::int64_t> rowid, index.rowid());
  if (rowid) {
    MERIDRA_TRY(const bool found, table.cursor->seek(*rowid, SeekOperator::GE, true));
    if (!found) return meridra::common::Err{entry_without_row(program, index_id, "rowid " + std::to_string(*rowid))};
    return meridra::common::Unit{};
  }
  // An index of a table without row ids: the entry holds each column of the table's key once, among
  // the indexed columns or after them, at the fields the index names.
  const CursorType& type = cursor_type(program, index_id);
  if (type.kind != CursorType::Kind::BTreeIndex || !type.index) return meridra::common::Unit{};
  MERIDRA_TRY(const ImmutableRecord* rec, index.record());
  const std::vector<std::size_t>& fields = type.index->row_key_fields;
  std::vector<ValueRef> key;
  if (fields.empty()) {
    // Without the fields named, the entry ends with the key whole.
    const std::size_t n = type.index->columns.size();
    if (rec->size() <= n) return meridra::common::Unit{};
    key.assign(rec->values().begin() + static_cast<std::ptrdiff_t>(n), rec->values().end());
  } else {
    for (std::size_t field : fields) {
      if (field >= rec->size()) {
        return meridra::common::Err{EngineError::corrupt("an entry of index " + type.index->name + " has " +
                                                         std::to_string(rec->size()) +
                                                         " fields, too few for the key of " + type.index->table_name)};
      }
      key.push_back(rec->values()[field]);
    }
  }
  MERIDRA_TRY(const bool found, table.cursor->seek(std::span<const ValueRef>(key), SeekOperator::GE, true));
  if (!found) {
    std::string named = "key";
    for (std::size_t j = 0; j < key.size(); ++j) named += (j == 0 ? " " : ", ") + key[j].to_owned().display_text();
    return meridra::common::Err{entry_without_row(program, index_id, named)};
  }
  return meridra::common::Unit{};
}

}  // namespace quorl::core::vdbe::exec
