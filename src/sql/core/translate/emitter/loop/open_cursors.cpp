/*
 * Emits the open instructions for the cursors of one joined table, choosing by the table's kind,
 * the way the loop reads it and the statement's mode. UPDATE and DELETE open b-trees for writing,
 * other modes for reading. Rows that have no stored b-tree, such as those of a subquery, get no
 * open instruction here.
 */
#include "sql/core/translate/emitter/loop/open_cursors.hpp"

#include "common/invariant.hpp"

namespace quorl::core {
namespace {

using meridra::common::Unit;
using vdbe::CursorKey;
using vdbe::CursorType;
namespace insn = vdbe::insn;

void open_btree(ProgramBuilder& b, std::size_t cursor, std::uint64_t root, const std::string& name, std::size_t db,
                bool write) {
  if (write) {
    b.emit_insn(insn::OpenWrite{
        .cursor_id = cursor, .root_page = vdbe::RegisterOrLiteral::literal(root), .name = name, .db = db});
  } else {
    b.emit_insn(insn::OpenRead{.cursor_id = cursor, .root_page = root, .db = db});
  }
}

// DELETE removes every index entry of a row, so each index of the table other than the one the loop
// reads through gets a write cursor.
void open_other_indexes(ProgramBuilder& b, const JoinedTable& t, const Schema& schema, std::size_t db) {
  const auto& loop_index = t.op.index();
  for (auto& idx : schema.get_indices_of(t.table)) {
    // The caller opens the loop's own index itself. With indexes i1, i2 and i3 and a loop reading
    // through i2, only i1 and i3 are opened here; a loop that uses no index skips none.
    if (loop_index && loop_index->name == idx->name) continue;
    const std::size_t c =
        b.alloc_cursor_id_keyed(CursorKey::index_of(t.internal_id, idx), CursorType::btree_index(idx));
    open_btree(b, c, idx->root_page, idx->name, db, true);
  }
}

}  // namespace

EngineStatus open_cursors(ProgramBuilder& b, const JoinedTable& t, TableCursors cursors, OperationMode mode,
                          const Schema& schema) {
  auto bt = t.table.btree_table();
  const std::size_t db = bt ? bt->db_index : 0;
  const bool write = mode == OperationMode::UPDATE || mode == OperationMode::DELETE;
  if (t.table.virtual_table()) {
    if (cursors.table && t.op.is_scan()) b.emit_insn(insn::VOpen{.cursor_id = *cursors.table});
    return Unit{};
  }
  // A subquery has no root page to open; its rows come from a coroutine or from an index filled at
  // the loop head.
  if (!bt) return Unit{};
  if (t.op.is_scan()) {
    if (write) MERIDRA_INVARIANT(cursors.table.has_value(), "table cursor is always opened in OperationMode::UPDATE");
    // A read may have no table cursor when the index alone serves the scan, while a write needs
    // one to reach the row it changes.
    if (cursors.table) open_btree(b, *cursors.table, bt->root_page, bt->name, db, write);
    if (cursors.index) open_btree(b, *cursors.index, t.op.index()->root_page, t.op.index()->name, db, write);
    if (mode == OperationMode::DELETE) open_other_indexes(b, t, schema, db);
    return Unit{};
  }
  if (write) {
    MERIDRA_INVARIANT(cursors.table.has_value(),
                      "table cursor is always opened in OperationMode::DELETE or OperationMode::UPDATE");
    open_btree(b, *cursors.table, bt->root_page, bt->name, db, true);
    if (mode == OperationMode::DELETE) open_other_indexes(b, t, schema, db);
  } else if (cursors.table) {
    open_btree(b, *cursors.table, bt->root_page, bt->name, db, false);
  }
  // An ephemeral index has no stored root page: the loop head builds it, so only a stored index is
  // opened here. A rowid lookup has no index and passes this by.
  if (auto* seek = std::get_if<AccessOperation::Seek>(&t.op.v); seek && seek->index && !seek->index->ephemeral) {
    MERIDRA_INVARIANT(cursors.index.has_value(), "index cursor is always opened in Seek with index");
    open_btree(b, *cursors.index, seek->index->root_page, seek->index->name, db, write);
  }
  return Unit{};
}

}  // namespace quorl::core
