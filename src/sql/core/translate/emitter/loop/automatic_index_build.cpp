#include "sql/core/translate/emitter/loop/automatic_index_build.hpp"

#include "common/invariant.hpp"
#include "sql/core/translate/emitter/loop/written_tables.hpp"

namespace quorl::core {

using meridra::common::Unit;
namespace insn = vdbe::insn;

EngineStatus build_automatic_index(ProgramBuilder& b, const JoinedTable& t, const Index& idx, TableCursors cursors) {
  MERIDRA_INVARIANT(cursors.table.has_value(), "an ephemeral index must have a source table cursor");
  MERIDRA_INVARIANT(cursors.index.has_value(), "an ephemeral index must have an index cursor");
  BranchOffset built = b.allocate_label();
  // Built once per run of the statement, unless the statement may write the table: then again when the
  // loop opens after the table has been written, so that the seeks find the rows the table holds now.
  auto bt = t.table.btree_table();
  if (bt && statement_may_write(b, bt->name)) {
    b.emit_insn(insn::OnceUnchanged{.trees = {TreeRoot{bt->db_index, bt->root_page}},
                                    .target_pc_when_reentered = built});
  } else {
    b.emit_insn(insn::Once{.target_pc_when_reentered = built});
  }
  b.emit_insn(insn::OpenAutoindex{.cursor_id = *cursors.index});
  BranchOffset top = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = *cursors.table, .pc_if_empty = built});
  b.resolve_label_checked(top);
  const std::size_t c = idx.columns.size();
  // Each entry ends with what finds its row in the table again (a column the index lacks, such as one
  // a subquery reads, is read from the table's row): the rowid, or for a table without rowids the key
  // columns the index does not hold already, as the entries of its own indexes end.
  const std::size_t r = bt && bt->has_rowid ? 1 : idx.key_suffix.size();
  const std::size_t regs = b.alloc_registers(c + r);
  for (std::size_t j = 0; j < c; ++j) {
    // An INTEGER PRIMARY KEY column is the rowid; its place in the record holds NULL.
    const std::size_t pos = idx.columns[j].pos_in_table;
    if (bt && bt->has_rowid && pos < bt->columns.size() && bt->columns[pos].is_rowid_alias) {
      b.emit_insn(insn::RowId{.cursor_id = *cursors.table, .dest = regs + j});
    } else {
      b.emit_table_column(*cursors.table, pos, regs + j);
    }
  }
  if (bt && bt->has_rowid) b.emit_insn(insn::RowId{.cursor_id = *cursors.table, .dest = regs + c});
  if (bt && !bt->has_rowid) {
    for (std::size_t j = 0; j < r; ++j) {
      b.emit_table_column(*cursors.table, idx.key_suffix[j].pos_in_table, regs + c + j);
    }
  }
  const std::size_t d = b.alloc_register();
  b.emit_insn(insn::MakeRecord{.start_reg = regs, .count = c + r, .dest_reg = d, .index_name = idx.name});
  b.emit_insn(insn::IdxInsert{.cursor_id = *cursors.index, .record_reg = d, .unpacked_start = regs,
                              .unpacked_count = static_cast<std::uint16_t>(c + r), .flags = vdbe::IdxInsertFlags{}});
  b.emit_insn(insn::Next{.cursor_id = *cursors.table, .pc_if_next = top});
  b.resolve_label_checked(built);
  return Unit{};
}

}  // namespace quorl::core
