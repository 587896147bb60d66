/*
 * Emits the bytecode that fills a new index in two loops sharing one sorter cursor. The first
 * scans the table and hands each row's key record to the sorter; the second takes the records back
 * in key order and appends them to the index b-tree. These functions only add instructions to the
 * builder, so the scan, the writes and a halt on a duplicate key happen when the program runs. The
 * cursors must be allocated on the same builder before the fill is emitted.
 */
#include "sql/core/translate/ddl/index_fill.hpp"

#include "sql/core/translate/write/index_key.hpp"

namespace quorl::core {
namespace {

namespace insn = vdbe::insn;
using vdbe::BranchOffset;

// Reads every row of the table and puts its index key into the sorter.
void emit_sort_table_keys(vdbe::ProgramBuilder& b, const BTreeTable& table, const Index& index,
                          const IndexFillCursors& cursors, std::size_t db) {
  const std::size_t k = index.columns.size();
  vdbe::SortOrderList orders;
  vdbe::CollationList collations;
  // The sorter gets each index column's direction and collation, since the append loop relies on
  // its order being the index's own.
  for (const IndexColumn& c : index.columns) {
    orders.push_back(c.order == SortOrder::Desc ? vdbe::SortDirection::Desc : vdbe::SortDirection::Asc);
    collations.push_back(c.collation);
  }
  // The sorter is opened for k columns although each record carries k + 1 fields: an index on (a,
  // b) stores three fields and is ordered by the first two.
  b.emit_insn(insn::SorterOpen{.cursor_id = cursors.sorter, .columns = k, .order = orders, .collations = collations});
  const std::size_t pseudo_content = b.alloc_register();
  b.emit_insn(insn::OpenPseudo{.cursor_id = cursors.pseudo, .content_reg = pseudo_content, .num_fields = k + 1});
  b.emit_insn(insn::OpenRead{.cursor_id = cursors.table, .root_page = table.root_page, .db = db});

  const BranchOffset loop = b.allocate_label();
  const BranchOffset done = b.allocate_label();
  // An empty table jumps straight to done and leaves the sorter empty; SorterSort then jumps to
  // sort_done and the index gets no entries.
  b.emit_insn(insn::Rewind{.cursor_id = cursors.table, .pc_if_empty = done});
  b.resolve_label_checked(loop);
  // Registers are allocated once, while the loop body is emitted, and reused for each row at run
  // time.
  const std::size_t key = emit_index_key_from_cursor(b, table, index, cursors.table);
  const std::size_t record = b.alloc_register();
  b.emit_insn(insn::MakeRecord{.start_reg = key, .count = k + 1, .dest_reg = record, .index_name = index.name});
  b.emit_insn(insn::SorterInsert{.cursor_id = cursors.sorter, .record_reg = record});
  b.emit_insn(insn::Next{.cursor_id = cursors.table, .pc_if_next = loop});
  b.resolve_label_checked(done);
}

// Appends the sorted keys to the new index.
void emit_append_sorted_keys(vdbe::ProgramBuilder& b, const BTreeTable& table, const Index& index,
                             const IndexFillCursors& cursors, std::size_t root_reg, std::size_t db,
                             bool statement_savepoint) {
  const std::size_t k = index.columns.size();
  // The root page comes from a register because this same program creates the b-tree, so its
  // number is known only at run time.
  b.emit_insn(insn::OpenWrite{.cursor_id = cursors.index, .root_page = vdbe::RegisterOrLiteral::reg(root_reg),
                              .name = index.name, .db = db});
  const BranchOffset sort_loop = b.allocate_label();
  const BranchOffset sort_done = b.allocate_label();
  b.emit_insn(insn::SorterSort{.cursor_id = cursors.sorter, .pc_if_empty = sort_done});
  b.resolve_label_checked(sort_loop);
  const std::size_t row = b.alloc_register();
  b.emit_insn(insn::SorterData{.cursor_id = cursors.sorter, .dest_reg = row, .pseudo_cursor = cursors.pseudo});
  if (index.unique) {
    // The keys arrive sorted, so a duplicate meets its twin already in the index.
    const std::size_t probe = b.alloc_registers(k);
    for (std::size_t i = 0; i < k; ++i) b.emit_column(cursors.pseudo, i, probe + i);
    const BranchOffset unique_ok = b.allocate_label();
    // With keys 1, 2, 2 the first two jump to unique_ok and are appended; the third meets the 2
    // already in the index and falls through to Halt.
    b.emit_insn(
        insn::NoConflict{.cursor_id = cursors.index, .target_pc = unique_ok, .record_reg = probe, .num_regs = k});
    const std::string description = index_description(table.name, index);
    // The rollback has to come before Halt, which ends the program.
    if (statement_savepoint) b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::RollbackTo, .name = "_stmt"});
    b.emit_insn(insn::Halt{.err_code = 1555, .description = description, .on_error = vdbe::HaltAction::Abort});
    b.resolve_label_checked(unique_ok);
  }
  // The probe uses the same cursor as the insert, so the cursor is sent to the end again for each
  // row. Appending there keeps the b-tree ordered only because the keys arrive sorted.
  b.emit_insn(insn::SeekEnd{.cursor_id = cursors.index});
  b.emit_insn(insn::IdxInsert{.cursor_id = cursors.index, .record_reg = row, .unpacked_start = std::nullopt,
                              .unpacked_count = std::nullopt, .flags = vdbe::IdxInsertFlags{}});
  b.emit_insn(insn::SorterNext{.cursor_id = cursors.sorter, .pc_if_next = sort_loop});
  b.resolve_label_checked(sort_done);
}

}  // namespace

IndexFillCursors alloc_index_fill_cursors(vdbe::ProgramBuilder& b, const std::shared_ptr<BTreeTable>& table,
                                          const std::shared_ptr<Index>& index) {
  IndexFillCursors cursors;
  cursors.index = b.alloc_cursor_id(vdbe::CursorType::btree_index(index));
  cursors.table = b.alloc_cursor_id(vdbe::CursorType::btree_table(table));
  cursors.sorter = b.alloc_cursor_id(vdbe::CursorType::sorter());
  auto pseudo_table = std::make_shared<PseudoTable>();
  pseudo_table->columns = table->columns;
  cursors.pseudo = b.alloc_cursor_id(vdbe::CursorType::pseudo_table(pseudo_table));
  return cursors;
}

void emit_index_fill(vdbe::ProgramBuilder& b, const BTreeTable& table, const Index& index,
                     const IndexFillCursors& cursors, std::size_t root_reg, std::size_t db, bool statement_savepoint) {
  emit_sort_table_keys(b, table, index, cursors, db);
  emit_append_sorted_keys(b, table, index, cursors, root_reg, db, statement_savepoint);
  b.emit_insn(insn::Close{.cursor_id = cursors.sorter});
  b.emit_insn(insn::Close{.cursor_id = cursors.table});
  b.emit_insn(insn::Close{.cursor_id = cursors.index});
}

}  // namespace quorl::core
