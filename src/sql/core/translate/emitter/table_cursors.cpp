/*
 * Picks a joined table's cursors from its kind and its access path; because the keys carry the
 * table's reference number, a table joined to itself gets separate cursors, and find_cursor_ids
 * can recover the ids once open_loop_cursors has registered them.
 */
#include "sql/core/translate/emitter/table_cursors.hpp"

#include "sql/core/translate/plan/table_references.hpp"

namespace quorl::core {

using vdbe::CursorKey;
using vdbe::CursorType;

namespace {

// A table without rowids is a B-tree keyed by its primary key: its cursor reads and seeks it as an index.
CursorType table_cursor_type(const std::shared_ptr<BTreeTable>& bt) {
  if (bt->has_rowid) return CursorType::btree_table(bt);
  return CursorType::btree_index(Index::without_rowid_primary_key(*bt));
}

}  // namespace

TableCursors open_loop_cursors(const JoinedTable& t, vdbe::ProgramBuilder& b, OperationMode mode) {
  TableCursors out;
  const auto& index = t.op.index();
  auto bt = t.table.btree_table();
  if (index) {
    if (bt) {
      // With an index on (a, b), a SELECT of a alone leaves out.table empty, while any other mode
      // registers both cursors. An ephemeral index never drops the table cursor, even when it
      // covers the columns.
      const bool skip_table = mode == OperationMode::SELECT && !index->ephemeral && index_is_covering(t, *index);
      if (!skip_table) out.table = b.alloc_cursor_id_keyed(CursorKey::table(t.internal_id), table_cursor_type(bt));
      out.index = b.alloc_cursor_id_keyed(CursorKey::index_of(t.internal_id, index), CursorType::btree_index(index));
    } else if (auto vt = t.table.virtual_table()) {
      out.table = b.alloc_cursor_id_keyed(CursorKey::table(t.internal_id), CursorType::virtual_table_of(vt));
    } else if (t.table.subquery()) {
      // The index that keeps a subquery's rows.
      out.index = b.alloc_cursor_id_keyed(CursorKey::index_of(t.internal_id, index), CursorType::btree_index(index));
    }
    return out;
  }
  if (bt) {
    out.table = b.alloc_cursor_id_keyed(CursorKey::table(t.internal_id), table_cursor_type(bt));
  } else if (auto vt = t.table.virtual_table()) {
    out.table = b.alloc_cursor_id_keyed(CursorKey::table(t.internal_id), CursorType::virtual_table_of(vt));
  }
  // A subquery without an index leaves both ids empty: its rows come from a coroutine's registers.
  return out;
}

TableCursors find_cursor_ids(const JoinedTable& t, const vdbe::ProgramBuilder& b) {
  TableCursors out;
  // Empty after a covering-index SELECT or for a subquery, so callers must test it before use.
  out.table = b.find_cursor_id(CursorKey::table(t.internal_id));
  if (const auto& index = t.op.index()) out.index = b.resolve_cursor_id(CursorKey::index_of(t.internal_id, index));
  return out;
}

}  // namespace quorl::core
